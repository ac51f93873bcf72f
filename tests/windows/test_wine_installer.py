"""The NSIS installer under Wine, silent, for all users and for the current user alone: the
program and its files in the mode's folder, its Start-menu entry, the entry of Settings,
Apps with its values, an install over an earlier one, and the uninstaller taking all of it
away again.

Runs inside a private mount namespace (wine_sandbox.py keeps Wine off the machine's
serial devices).
"""

import glob
import os
import re
import shutil
import subprocess
import time
import unittest

from testkit import wine_sandbox

INSTALLER = os.environ["SERIAL_MONITOR_INSTALLER"]
VERSION = os.environ["PROJECT_VERSION"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Serial Monitor"
FILES = ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "Uninstall.exe", "serial-monitor.exe"]
WAIT_SECONDS = 60


class WineInstallerTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(INSTALLER), f"no installer at {INSTALLER}: cpack in build/windows makes it")
        self.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        self.addCleanup(self.sandbox.__exit__, None, None, None)
        self.drive_c = os.path.join(PREFIX, "drive_c")
        self.remove_what_an_earlier_run_left()

    def remove_what_an_earlier_run_left(self):
        """The prefix is shared: a run that failed half-way may have left an install behind."""
        for root in ("HKLM", "HKCU"):
            self.sandbox.run("reg", "delete", rf"{root}\{UNINSTALL_KEY}", "/f", stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, timeout=WAIT_SECONDS)
        for pattern in (os.path.join("Program Files", "Serial Monitor"),
                        os.path.join("users", "*", "AppData", "Local", "Programs", "Serial Monitor"),
                        os.path.join("**", "Start Menu", "Programs", "Serial Monitor")):
            for path in glob.glob(os.path.join(self.drive_c, pattern), recursive=True):
                shutil.rmtree(path)

    def unix_path(self, windows_path):
        self.assertRegex(windows_path, r"^[Cc]:\\")
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def uninstall_entry(self, root):
        """The values of the uninstall key under root (HKLM or HKCU); {} when there is none."""
        # Into a file, not a pipe: the first Wine process of a session starts services that
        # keep what they inherit open until the wineserver ends.
        report = os.path.join(os.path.dirname(PREFIX), "uninstall-entry.txt")
        with open(report, "wb") as out:
            found = self.sandbox.run("reg", "query", rf"{root}\{UNINSTALL_KEY}", stdout=out,
                                     stderr=subprocess.DEVNULL, timeout=WAIT_SECONDS).returncode == 0
        with open(report, encoding="utf-8", errors="replace") as text:
            values = re.findall(r"^\s+(\S+)\s+(REG_\w+)\s+(.*?)\s*$", text.read(), re.MULTILINE)
        return {name: int(value, 16) if kind == "REG_DWORD" else value
                for name, kind, value in values} if found else {}

    def shortcuts(self):
        return sorted(glob.glob(os.path.join(self.drive_c, "**", "Start Menu", "Programs", "**", "*.lnk"),
                                recursive=True))

    def check_install(self, mode, root, other_root, folder_under, menu_under):
        self.sandbox.run(INSTALLER, "/S", mode, check=True, timeout=WAIT_SECONDS)
        entry = self.uninstall_entry(root)
        self.assertEqual(self.uninstall_entry(other_root), {}, f"an entry under {other_root}")
        folder = self.unix_path(entry.get("InstallLocation", "C:\\"))
        self.assertTrue(folder.startswith(os.path.join(self.drive_c, folder_under)), entry)
        self.assertEqual(sorted(os.listdir(folder)), FILES)

        size = sum(os.path.getsize(os.path.join(folder, name)) for name in FILES)
        self.assertEqual({name: entry.get(name) for name in ("DisplayName", "DisplayVersion", "Publisher")},
                         {"DisplayName": "Serial Monitor", "DisplayVersion": VERSION,
                          "Publisher": "Serial Monitor developers"})
        self.assertLessEqual(abs(entry.get("EstimatedSize", 0) - size / 1024), 2, f"{size} bytes")
        uninstaller = entry.get("UninstallString", "").strip('"')
        self.assertEqual(self.unix_path(uninstaller), os.path.join(folder, "Uninstall.exe"))

        links = self.shortcuts()
        self.assertEqual([os.path.basename(link) for link in links],
                         ["Serial Monitor.lnk", "Uninstall Serial Monitor.lnk"])
        self.assertTrue(all(link.startswith(os.path.join(self.drive_c, menu_under)) for link in links), links)
        return folder, uninstaller

    def menu_folders(self):
        return glob.glob(os.path.join(self.drive_c, "**", "Start Menu", "Programs", "Serial Monitor"),
                         recursive=True)

    def check_uninstall(self, folder, uninstaller, root):
        # As Settings starts it: the uninstaller copies itself away and returns at once, so
        # the test waits for what it leaves.
        self.sandbox.run(uninstaller, "/S", check=True, timeout=WAIT_SECONDS)
        deadline = time.monotonic() + WAIT_SECONDS
        left = lambda: (os.path.exists(folder), self.shortcuts(), self.menu_folders(), self.uninstall_entry(root))
        while any(left()) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(left(), (False, [], [], {}), "the folder, the Start-menu entries and their folder, "
                                                      "the uninstall entry")

    def test_for_all_users_in_program_files(self):
        self.check_install("/AllUsers", "HKLM", "HKCU", "Program Files", "ProgramData")
        # Again, as an update would: the earlier install goes first, and one entry stays.
        folder, uninstaller = self.check_install("/AllUsers", "HKLM", "HKCU", "Program Files", "ProgramData")
        self.check_uninstall(folder, uninstaller, "HKLM")

    def test_for_the_current_user_in_their_own_programs_folder(self):
        folder, uninstaller = self.check_install("/CurrentUser", "HKCU", "HKLM", "users", "users")
        self.assertTrue(folder.endswith(os.path.join("AppData", "Local", "Programs", "Serial Monitor")), folder)
        self.check_uninstall(folder, uninstaller, "HKCU")


if __name__ == "__main__":
    unittest.main()
