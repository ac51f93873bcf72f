"""A name lookup that the resolver does not answer, run in a private mount namespace
whose resolv.conf names a nameserver of the test's own that never replies: the connect
returns at once, Disconnect ends it at once, and the lookup left gives up by the
connect's 5 s with the resolver's words."""

import os
import socket
import subprocess
import tempfile
import time
import unittest

from testkit.link_driver import LinkDriver

DRIVER = os.environ["LINK_DRIVER"]
# A loopback address of its own, so that nothing else on the machine listens there.
SILENT_NAMESERVER = "127.0.0.2"


@unittest.skipIf(os.environ.get("LOOKUP_IN_PLACE") == "1",
                 "under ThreadSanitizer the link looks names up in place, and a stop waits for the lookup")
class UnansweredLookup(unittest.TestCase):
    def setUp(self):
        self.nameserver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(self.nameserver.close)
        self.nameserver.bind((SILENT_NAMESERVER, 53))
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        resolv = os.path.join(work.name, "resolv.conf")
        with open(resolv, "w") as out:
            out.write("nameserver %s\noptions timeout:30 attempts:1\n" % SILENT_NAMESERVER)
        subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
        self.addCleanup(subprocess.run, ["umount", "/etc/resolv.conf"], check=True)
        self.driver = LinkDriver([DRIVER])
        self.addCleanup(self.driver.close)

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
        self.assertTrue(any("Temporary failure in name resolution" in line for line in self.driver.console()),
                        self.driver.console())


if __name__ == "__main__":
    unittest.main()
