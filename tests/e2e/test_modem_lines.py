"""DTR, RTS and "Reset device" of the real program on /dev/ttyUSB9, end to end. A pty
has no modem lines, so the program runs with the modem-line shim preloaded
(tests/support/modem_lines_shim.c), which keeps them per descriptor and logs every
call with its monotonic time: the states at start, a change from the history's menu,
and the reset pulse.
"""

import os
import re
import sys
import time
import unittest

from testkit import history_menu
from testkit.adapter_case import AdapterTestCase
from testkit.monitor_session import WAIT_SECONDS, MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
SHIM = os.environ["MODEM_SHIM"]
CONNECTED = b"useSerial:: Successfully connected to COM1"
RESET_LINE = b"useSerial:: Resetting the device: DTR off and RTS on for 100 ms"
LINE = re.compile(r"^(\d+)\.(\d{9}) (\d+) (\S+) (\S+) DTR=([01]) RTS=([01])$")
PULSE_MS = 100
# What the pulse may last beyond its 100 ms on a loaded machine.
PULSE_SLACK_MS = 400
# Connect pauses the window for a second after its line.
PAST_CONNECT_PAUSE = 1.2


class ModemLinesTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.shim_log = os.path.join(self.machine.work_dir, self.id().rsplit(".", 1)[-1] + "-lines.log")
        # The shim comes before a sanitized program's runtime.
        env = {"LD_PRELOAD": SHIM, "MODEM_SHIM_LOG": self.shim_log,
               "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")}
        self.session = MonitorSession(PROGRAM, self.display, args=["/dev/ttyUSB9", "--dtr", "off"], env=env)
        self.addCleanup(self.session.kill)
        self.assertIsNotNone(self.session.stderr.wait_for(lambda lines: CONNECTED in lines),
                             f"not connected: {self.session.stderr.lines()}")
        time.sleep(PAST_CONNECT_PAUSE)

    def calls(self):
        """(seconds, call, DTR, RTS) of each call on the adapter's port, in order."""
        device = os.path.realpath(self.adapter.port_link)
        with open(self.shim_log) as log:
            parsed = [LINE.match(line).groups() for line in log.read().splitlines()]
        return [(int(seconds) + int(nanos) / 1e9, call, int(dtr), int(rts))
                for seconds, nanos, _, path, call, dtr, rts in parsed if path == device]

    def wait_for_calls(self, count):
        deadline = time.monotonic() + WAIT_SECONDS
        while len(self.calls()) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.calls()

    def states(self, calls):
        return [(call, dtr, rts) for _, call, dtr, rts in calls]

    def test_dtr_off_at_start_then_on_from_the_menu_then_the_reset_pulse(self):
        # At open, right after it: RTS stays raised, DTR is lowered.
        start = self.states(self.wait_for_calls(2))
        self.assertEqual(start, [("TIOCMBIS", 1, 1), ("TIOCMBIC", 0, 1)])

        history_menu.choose(self.session, "DTR")
        self.assertEqual(self.states(self.wait_for_calls(3)[2:]), [("TIOCMBIS", 1, 1)])

        history_menu.choose(self.session, "Reset device")
        self.assertIsNotNone(self.session.stdout.wait_for(lambda lines: RESET_LINE in lines))
        pulse = self.wait_for_calls(6)[3:]
        self.assertEqual(self.states(pulse), [("TIOCMBIS", 1, 1), ("TIOCMBIC", 0, 1), ("TIOCMBIS", 1, 1)])
        held_ms = 1000 * (pulse[2][0] - pulse[1][0])
        print(f"\nreset pulse: DTR off and RTS on for {held_ms:.1f} ms", file=sys.stderr)
        self.assertGreaterEqual(held_ms, PULSE_MS)
        self.assertLess(held_ms, PULSE_MS + PULSE_SLACK_MS)

        self.assertEqual(self.session.close(), 0)
        self.assertEqual(self.states(self.calls()[6:]), [("close", 1, 1)])
        self.session.stdout.finish()
        self.assertEqual(self.session.stderr.finish(), ([CONNECTED], True), "no failed call")
        self.session.process.stdout.close()
        self.session.process.stderr.close()


if __name__ == "__main__":
    unittest.main()
