"""What a Windows user gets: the zip's files, their line ends and contents, the program
stripped, and the manifest and version information that Windows reads from the program
and from the installer (read under Wine by pe-resources.exe). Runs inside a private mount
namespace (wine_sandbox.py keeps Wine off the machine's serial devices).
"""

import os
import subprocess
import unittest
import xml.etree.ElementTree as tree
import zipfile

from testkit import wine_sandbox

PROGRAM = os.environ["SERIAL_MONITOR_EXE"]
ZIP = os.environ["SERIAL_MONITOR_ZIP"]
INSTALLER = os.environ["SERIAL_MONITOR_INSTALLER"]
PE_RESOURCES = os.environ["PE_RESOURCES_EXE"]
OBJDUMP = os.environ["OBJDUMP"]
VERSION = os.environ["PROJECT_VERSION"]
LICENSE = os.environ["LICENSE_FILE"]
PREFIX = os.environ["WINE_PREFIX_DIR"]

WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
# A line of each licence, as its own text has it.
NOTICES = (("Dear ImGui", "Copyright (c) 2014-2024 Omar Cornut"),
           ("stb", "ALTERNATIVE B - Public Domain (www.unlicense.org)"),
           ("GLFW, zlib licence", "This software is provided 'as-is', without any express or implied"),
           ("RE2", "Copyright (c) 2009 The RE2 Authors. All rights reserved."),
           ("the MinGW-w64 runtime", "Files: mingw-w64-libraries/winpthreads/*"),
           ("libstdc++'s exception", "GCC RUNTIME LIBRARY EXCEPTION"),
           ("the GPL it amends", "GNU GENERAL PUBLIC LICENSE"))


def copyright_line():
    with open(LICENSE) as licence:
        return next(line.strip() for line in licence if line.startswith("Copyright "))


class ZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ZIP) as archive:
            folder = os.path.basename(ZIP)[:-len(".zip")]
            cls.files = {name[len(folder) + 1:]: archive.read(name) for name in archive.namelist()
                         if not name.endswith("/")}

    def text(self, name):
        data = self.files[name]
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""), f"{name} has a line end without its CR")
        return data.decode()

    def test_the_program_its_licence_a_readme_and_the_notices(self):
        self.assertEqual(sorted(self.files),
                         ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "serial-monitor.exe"])

    def test_the_readme_tells_the_need_the_console_lines_and_the_logs(self):
        readme = self.text("README.txt")
        for what in ("OpenGL 3.0", "Command Prompt", "serial-monitor.exe > monitor.log 2>&1",
                     "Start logging", "Documents\\Serial Monitor\\", "--log FILE", VERSION):
            self.assertIn(what, readme)

    def test_the_notices_hold_each_licence_whole(self):
        notices = self.text("THIRD-PARTY-NOTICES.txt")
        for what, line in NOTICES:
            with self.subTest(what):
                self.assertIn(line, notices)
        self.assertIn(copyright_line(), self.text("LICENSE.txt"))

    def test_the_program_is_stripped(self):
        for where, path in (("the build", PROGRAM), ("the zip", None)):
            with self.subTest(where):
                if path is None:
                    path = os.path.join(os.environ.get("TEST_ARTIFACT_DIR", "."), "zipped-serial-monitor.exe")
                    with open(path, "wb") as copy:
                        copy.write(self.files["serial-monitor.exe"])
                headers = subprocess.run([OBJDUMP, "-h", path], capture_output=True, text=True, check=True).stdout
                symbols = subprocess.run([OBJDUMP, "-t", path], capture_output=True, text=True, check=True).stdout
                self.assertNotIn(".debug", headers)
                self.assertIn("no symbols", symbols)


class ResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        cls.addClassCleanup(cls.sandbox.__exit__, None, None, None)

    def resources(self, path):
        """(version strings, the manifest's root element)."""
        # Into a file, not a pipe: the first Wine process of a session starts services that
        # keep what they inherit open until the wineserver ends.
        report = os.path.join(os.environ.get("TEST_ARTIFACT_DIR", "."), "pe-resources.txt")
        with open(report, "wb") as out:
            self.sandbox.run(PE_RESOURCES, path, stdout=out, check=True, timeout=120)
        with open(report, "rb") as written:
            strings, manifest = written.read().decode().split("<manifest>\n", 1)
        return dict(line.split("=", 1) for line in strings.splitlines()), tree.fromstring(manifest.strip())

    def expected_strings(self, description):
        return {"ProductName": "Serial Monitor", "ProductVersion": VERSION, "FileVersion": VERSION,
                "FileDescription": description, "CompanyName": "Serial Monitor developers",
                "LegalCopyright": copyright_line()}

    def test_the_program_has_its_manifest_and_version_information(self):
        strings, manifest = self.resources(PROGRAM)
        self.assertEqual(strings, self.expected_strings("Serial Monitor"))
        settings = {element.tag.split("}")[1]: element.text for element in manifest.iter()
                    if "WindowsSettings" in element.tag}
        self.assertEqual(settings.get("dpiAwareness"), "PerMonitorV2")
        self.assertEqual(settings.get("activeCodePage"), "UTF-8")
        self.assertIn(WINDOWS_10_AND_11, [system.get("Id") for system in manifest.iter()
                                          if system.tag.endswith("}supportedOS")])
        controls = [a for a in manifest.iter() if a.tag.endswith("}assemblyIdentity")
                    and a.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([a.get("version") for a in controls], ["6.0.0.0"])
        self.assertEqual([level.get("level") for level in manifest.iter(ASM_V3 + "requestedExecutionLevel")],
                         ["asInvoker"])

    def test_the_installer_has_version_information_and_asks_no_rights_of_a_user(self):
        strings, manifest = self.resources(INSTALLER)
        self.assertEqual(strings, self.expected_strings("Serial Monitor installer"))
        # An administrator is asked to confirm; any other user installs for themselves.
        self.assertEqual([level.get("level") for level in manifest.iter(ASM_V3 + "requestedExecutionLevel")],
                         ["highestAvailable"])


if __name__ == "__main__":
    unittest.main()
