"""The link's Winsock transports under Wine against a ser2net on this machine: the
Windows build of the link driver connects to socket:// and rfc2217:// ports served on
loopback, and every byte goes both ways exactly. Runs inside a private mount namespace
(wine_sandbox.py keeps Wine off the machine's serial devices)."""

import os
import time
import unittest

from testkit import wine_sandbox
from testkit.link_driver import LinkDriver
from testkit.ser2net_server import Ser2netServer, free_port, unanswering_listener
from testkit.silent_resolver import UnansweredLookupCases, use_silent_resolver

DRIVER = os.environ["LINK_DRIVER_EXE"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
EVERY_BYTE = bytes(range(256)) * 3 + b"\xff\xff\xfe\xfd\xff"


class WineNetworkLink(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        cls.addClassCleanup(cls.sandbox.__exit__, None, None, None)

    def setUp(self):
        self.driver = LinkDriver(self.sandbox.command(DRIVER), env=self.sandbox.env)
        self.addCleanup(self.driver.close)

    def test_every_byte_both_ways_over_both_kinds(self):
        for rfc2217 in (False, True):
            with self.subTest(rfc2217=rfc2217), Ser2netServer(rfc2217=rfc2217) as server:
                self.assertEqual(self.driver.ask("connect %s 115200" % server.url()), "@state 1 0",
                                 self.driver.console())
                self.assertEqual(self.driver.ask("send " + EVERY_BYTE.hex()), "@sent")
                self.assertEqual(server.read_device(len(EVERY_BYTE)), EVERY_BYTE)
                server.write_device(EVERY_BYTE)
                answer = self.driver.ask("receive %d 10000" % len(EVERY_BYTE))
                self.assertEqual(bytes.fromhex(answer.split(" ", 1)[1]), EVERY_BYTE)
                self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")

    def test_a_refused_connection_says_so_with_the_systems_text(self):
        self.assertEqual(self.driver.ask("connect socket://127.0.0.1:%d 9600" % free_port()), "@state 0 0")
        self.assertTrue(any("10061" in line for line in self.driver.console()), self.driver.console())

    def test_disconnect_ends_a_connect_that_the_host_does_not_answer(self):
        port = free_port()
        with unanswering_listener(port):
            self.assertEqual(self.driver.ask("start socket://127.0.0.1:%d 9600" % port), "@connecting 1")
            started = time.monotonic()
            self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")
            # Well within the connect's 5 s.
            self.assertLess(time.monotonic() - started, 2.5)
        self.assertFalse(any("Failed to open" in line for line in self.driver.console()), self.driver.console())


class WineUnansweredLookup(UnansweredLookupCases, unittest.TestCase):
    """A name lookup that the resolver does not answer: resolv.conf, seen by Wine's own
    resolver, names a nameserver of the test's own that never replies."""

    failure_words = "error code 11002"

    @classmethod
    def setUpClass(cls):
        cls.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        cls.addClassCleanup(cls.sandbox.__exit__, None, None, None)

    def setUp(self):
        use_silent_resolver(self)
        self.driver = LinkDriver(self.sandbox.command(DRIVER), env=self.sandbox.env)
        self.addCleanup(self.driver.close)


if __name__ == "__main__":
    unittest.main()
