"""The real program with a console that fails it: a standard descriptor closed at
start, or standard output or standard error piped to a reader that has gone.

The program, its port and its window carry on as usual; each run is told by the
window and the device alone, and by whichever console streams still reach the test.
Runs inside a private mount namespace, as test_end_to_end does.
"""

import os
import unittest

from testkit import x_display
from testkit import layout
from testkit.adapter_case import AdapterTestCase
from testkit import screen_text
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]

ADAPTER = b"/dev/ttyUSB9 - FT232R USB UART (COM1)"
INITIAL_HISTORY = "Serial monitor loaded correctly. \n"
SENT = "ping"
# The port combo's preview text, left of its arrow: (left, top, right, bottom).
PORT_PREVIEW = (209, 10, 530, 38)
# What each stream shows of the run below, where it still reaches the test.
STDOUT_LINES = [b"Adding device with friendly name: " + ADAPTER, b"Available port: " + ADAPTER,
                b"com_ports_list size: 1", b"COM Port0", b"Send button pressed", b"Sending input over serial"]
STDERR_LINES = [b"useSerial:: Successfully connected to COM1"]


def pipe_without_reader():
    """The write end of a pipe whose read end is already closed."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


class BrokenConsoleTest(AdapterTestCase):
    def start(self, **streams):
        self.session = MonitorSession(PROGRAM, self.display, **streams)
        self.addCleanup(self.session.kill)
        for descriptor in streams.get("closed", ()):
            self.assertEqual(os.readlink(f"/proc/{self.session.process.pid}/fd/{descriptor}"), "/dev/null")
        return self.session

    def use_the_port_and_close(self):
        """Connect, send a line, receive one, close: each step seen without the console."""
        session = self.session
        screen_text.wait_for_history(self.session, INITIAL_HISTORY)
        session.open_popup(layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, "the port list open")
        session.click(*layout.PORT_FIRST_ENTRY)
        session.wait_until(lambda: screen_text.columns_shown(session.red_rows(*PORT_PREVIEW)) > 0,
                           "the chosen port in the combo")
        session.click(*layout.CONNECT)
        # The click on Send is taken after the connect: the device gets the line only
        # from a port that is open.
        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the caret in the empty field")
        session.type(SENT)
        session.wait_until(lambda: screen_text.caret_after(session, len(SENT)), f"{SENT!r} typed")
        session.click(*layout.SEND)
        self.assertEqual(self.adapter.receive(len(SENT)), SENT.encode())
        self.adapter.send(b"hello\n")
        screen_text.wait_for_history(self.session, INITIAL_HISTORY + "hello\n")
        self.assertEqual(session.close(), 0)

    def check_console(self, stdout=True, stderr=True):
        for shown, stream, expected in ((stdout, self.session.stdout, STDOUT_LINES),
                                        (stderr, self.session.stderr, STDERR_LINES)):
            if shown:
                self.assertEqual(stream.finish(), (expected, True))

    def test_started_without_standard_input(self):
        self.start(closed=(0,))
        self.use_the_port_and_close()
        self.check_console()

    def test_started_without_standard_output(self):
        self.start(stdout=None, closed=(1,))
        self.use_the_port_and_close()
        self.check_console(stdout=False)

    def test_started_without_standard_error(self):
        self.start(stderr=None, closed=(2,))
        self.use_the_port_and_close()
        self.check_console(stderr=False)

    def test_standard_output_to_a_reader_that_has_gone(self):
        out = pipe_without_reader()
        self.start(stdout=out)
        os.close(out)
        self.use_the_port_and_close()
        self.check_console(stdout=False)

    def test_standard_error_to_a_reader_that_has_gone(self):
        err = pipe_without_reader()
        self.start(stderr=err)
        os.close(err)
        self.use_the_port_and_close()
        self.check_console(stderr=False)


if __name__ == "__main__":
    unittest.main()
