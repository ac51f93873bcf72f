"""The NSIS installer under Wine: a silent install puts the program and its
Start-menu entry in place, and the uninstaller takes them away again.

Runs inside a private mount namespace (wine_sandbox.py keeps Wine off the machine's
serial devices).
"""

import glob
import os
import unittest

import wine_sandbox

INSTALLER = os.environ["SERIAL_MONITOR_INSTALLER"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
# Where the installer puts the program when nobody chooses otherwise.
FOLDER = "C:\\Program Files\\Serial Monitor"


class WineInstallerTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(INSTALLER), f"no installer at {INSTALLER}: cpack in build/windows makes it")
        self.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        self.addCleanup(self.sandbox.__exit__, None, None, None)
        self.drive_c = os.path.join(PREFIX, "drive_c")
        self.installed = os.path.join(self.drive_c, "Program Files", "Serial Monitor")

    def shortcuts(self):
        return glob.glob(os.path.join(self.drive_c, "**", "Start Menu", "Programs", "**", "Serial Monitor.lnk"),
                         recursive=True)

    def test_a_silent_install_and_uninstall(self):
        self.sandbox.run(INSTALLER, "/S", check=True)
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "serial-monitor.exe")))
        self.assertEqual(len(self.shortcuts()), 1, "the Start-menu entry")
        uninstaller = os.path.join(self.installed, "Uninstall.exe")
        self.assertTrue(os.path.isfile(uninstaller))

        # _? keeps the uninstaller in place, so that the run ends when it is done. It takes
        # the rest of the command line unquoted, so the folder goes word by word.
        self.sandbox.run(uninstaller, "/S", *("_?=" + FOLDER).split(" "), check=True)
        self.assertFalse(os.path.exists(os.path.join(self.installed, "serial-monitor.exe")))
        self.assertEqual(self.shortcuts(), [], "the Start-menu entry after the uninstall")


if __name__ == "__main__":
    unittest.main()
