"""The fixture the end-to-end tests share: one virtual display and one fake machine for
a test class, and for each test a fresh adapter plugged in as /dev/ttyUSB9."""

import time
import unittest

from testkit import x_display
from testkit.fake_machine import FakeMachine
from testkit.monitor_session import MonitorSession
from testkit.virtual_adapter import VirtualAdapter


# Right after "Successfully connected" the program purges the port and then pauses for
# 1 s: a device that sends this long after the line is surely past the purge.
PAST_THE_PURGE = 0.3
CONNECTED = b"useSerial:: Successfully connected to COM1"


class AdapterTestCase(unittest.TestCase):
    DISPLAY_SIZE = (1920, 1080)

    @classmethod
    def setUpClass(cls):
        # X first: the server keeps what it opened of the machine's /dev.
        cls.display = x_display.VirtualDisplay(*cls.DISPLAY_SIZE).__enter__()
        try:
            cls.machine = FakeMachine().__enter__()
        except BaseException:
            cls.display.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.machine.__exit__(None, None, None)
        cls.display.__exit__(None, None, None)

    def setUp(self):
        self.adapter = VirtualAdapter(self.machine.work_dir, self.id().rsplit(".", 1)[-1])
        self.adapter.__enter__()
        self.addCleanup(self.adapter.__exit__, None, None, None)
        self.machine.plug_adapter(self.adapter.port_link)

    def start_connected(self, program, *args, env=None):
        """The monitor started on the adapter with args, past its connect's purge."""
        session = MonitorSession(program, self.display, args=("/dev/ttyUSB9",) + args, env=env)
        self.addCleanup(session.kill)
        self.assertIsNotNone(session.stderr.wait_for(lambda seen: CONNECTED in seen), session.stderr.lines())
        time.sleep(PAST_THE_PURGE)
        return session
