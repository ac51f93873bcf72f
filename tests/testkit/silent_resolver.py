"""A resolver that never answers, for tests run in a private mount namespace: a
nameserver of the test's own on a loopback address that takes queries and replies to
none, named by a resolv.conf bind-mounted over /etc/resolv.conf for the test's length."""

import os
import socket
import subprocess
import tempfile
import time

# A loopback address of its own, so that nothing else on the machine listens there.
SILENT_NAMESERVER = "127.0.0.2"


def use_silent_resolver(test):
    """Sets it up for one test (a unittest.TestCase), undone by the test's cleanups."""
    nameserver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    test.addCleanup(nameserver.close)
    nameserver.bind((SILENT_NAMESERVER, 53))
    work = tempfile.TemporaryDirectory()
    test.addCleanup(work.cleanup)
    resolv = os.path.join(work.name, "resolv.conf")
    with open(resolv, "w") as out:
        out.write("nameserver %s\noptions timeout:30 attempts:1\n" % SILENT_NAMESERVER)
    subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
    test.addCleanup(subprocess.run, ["umount", "/etc/resolv.conf"], check=True)


class UnansweredLookupCases:
    """The cases of a lookup that the silent resolver leaves unanswered, for a
    unittest.TestCase whose setUp calls use_silent_resolver and makes self.driver (a
    LinkDriver); failure_words: how the system's text of the lookup's failure shows."""

    failure_words = ""

    def test_disconnect_ends_a_lookup_under_way(self):
        started = time.monotonic()
        self.assertEqual(self.driver.ask("start socket://board.lab.example:4001 9600"), "@connecting 1")
        self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertFalse(any("Failed to open" in line for line in self.driver.console()), self.driver.console())

    def test_a_lookup_unanswered_gives_up_by_the_connect_time_out(self):
        started = time.monotonic()
        self.assertEqual(self.driver.ask("connect rfc2217://board.lab.example:4001 9600"), "@state 0 0")
        self.assertLess(time.monotonic() - started, 6.0)
        self.assertTrue(any(self.failure_words in line for line in self.driver.console()), self.driver.console())
