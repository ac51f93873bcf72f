"""The guard that keeps Wine off serial devices refuses every /dev but a clean private one.

Runs inside a private mount namespace; starts no Wine.
"""

import os
import tempfile
import unittest

from testkit import private_dev
from testkit import wine_sandbox


class SandboxGuardTest(unittest.TestCase):
    def test_only_a_private_dev_without_serial_devices_passes(self):
        with self.assertRaisesRegex(RuntimeError, "not the private tmpfs"):
            wine_sandbox.check_no_serial_device()

        work = tempfile.mkdtemp(prefix="sandbox-guard-")
        private_dev.mount("-t", "tmpfs", "-o", "mode=755", "sandbox-guard", work)
        private_dev.replace_dev(work)
        wine_sandbox.check_no_serial_device()

        # A node of a USB serial adapter (major 188) is made, never opened.
        os.mkdir("/dev/serial")
        os.mknod("/dev/serial/ttyUSB250", 0o600 | 0o020000, os.makedev(188, 250))
        with self.assertRaisesRegex(RuntimeError, "ttyUSB250 is a device"):
            wine_sandbox.check_no_serial_device()


if __name__ == "__main__":
    unittest.main()
