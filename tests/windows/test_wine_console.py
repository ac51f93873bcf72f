"""serial-monitor.exe started from a console under Wine, as from a Command Prompt: the
streams it was not given show in that console, and those redirected go where they were
sent. console-host.exe plays the Command Prompt. Runs inside a private mount namespace
(wine_sandbox.py keeps Wine off the machine's serial devices).
"""

import os
import subprocess
import unittest

from testkit import x_display
from testkit import wine_sandbox

PROGRAM = os.environ["SERIAL_MONITOR_EXE"]
REGISTER_PORTS = os.environ["REGISTER_PORTS_EXE"]
CONSOLE_HOST = os.environ["CONSOLE_HOST_EXE"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
WAIT_SECONDS = 90

# Not in the console's code page: it must arrive as characters.
PORT = "USB-Serielles Gerät (COM1)"
LISTING = [f"Adding device with friendly name: {PORT}", f"Available port: {PORT}", "com_ports_list size: 1"]
OUTPUT_FILE = "serial-monitor-output.txt"


class WineConsoleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # X first: the server keeps what it opened of the machine's /dev.
        cls.display = x_display.VirtualDisplay().__enter__()
        cls.addClassCleanup(cls.display.__exit__, None, None, None)
        cls.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        cls.addClassCleanup(cls.sandbox.__exit__, None, None, None)
        cls.env = dict(cls.sandbox.env, DISPLAY=cls.display.name)
        subprocess.run(cls.sandbox.command(REGISTER_PORTS, PORT), env=cls.env, stdin=subprocess.DEVNULL,
                       check=True, timeout=WAIT_SECONDS)

    def from_console(self, *host_args):
        """(exit status, the console's lines) once the listing's last line was written."""
        result = subprocess.run(self.sandbox.command(CONSOLE_HOST, LISTING[-1], *host_args, PROGRAM),
                                env=self.env, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                                timeout=WAIT_SECONDS)
        status, *lines = result.stdout.decode().splitlines()
        return int(status), [line for line in lines if line]

    def test_lines_that_are_not_redirected_show_in_the_console(self):
        self.assertEqual(self.from_console(), (0, LISTING))

    def test_redirected_output_goes_to_its_file_and_not_to_the_console(self):
        output = os.path.join(PREFIX, "drive_c", OUTPUT_FILE)
        self.addCleanup(lambda: os.path.exists(output) and os.remove(output))
        self.assertEqual(self.from_console("--stdout", "C:\\" + OUTPUT_FILE), (0, []))
        with open(output, "rb") as written:
            self.assertEqual(written.read().decode(), "".join(line + "\r\n" for line in LISTING))


if __name__ == "__main__":
    unittest.main()
