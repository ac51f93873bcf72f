"""The link on the system's platform against Debian's ser2net serving a socat pty, as raw
TCP (socket://) and as RFC 2217 (rfc2217://): the device's bytes both ways exactly, the
line settings on the served pty, a dropped connection reconnected by itself, and the
errors of a connect that cannot be made."""

import os
import socket
import subprocess
import termios
import time
import unittest

from testkit.link_driver import LinkDriver
from testkit.processes import end_process, start_child
from testkit.ser2net_server import SER2NET, Ser2netServer, free_port, unanswering_listener, wait_until

DRIVER = os.environ["LINK_DRIVER"]
EVERY_BYTE = bytes(range(256)) * 3 + b"\xff\xff\xfe\xfd\xff"


class RestartableServer(Ser2netServer):
    """The fixture's ser2net, ended and started again on the same port and pty."""

    def stop_serving(self):
        end_process(self.ser2net)

    def serve_again(self):
        config = os.path.join(self.dir.name, "ser2net.yaml")
        self.ser2net = start_child(
            [SER2NET, "-d", "-u", "-c", config, "-P", os.path.join(self.dir.name, "ser2net.pid")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class NetworkLink(unittest.TestCase):
    def setUp(self):
        self.driver = LinkDriver([DRIVER])

    def tearDown(self):
        self.driver.close()

    def connect(self, server, baud=115200):
        self.assertEqual(self.driver.ask("connect %s %d" % (server.url(), baud)), "@state 1 0",
                         self.driver.console())
        self.assertIn("useSerial:: Successfully connected to " + server.url(), self.driver.console())

    def test_every_byte_both_ways_exactly(self):
        for rfc2217 in (False, True):
            with self.subTest(rfc2217=rfc2217), Ser2netServer(rfc2217=rfc2217) as server:
                self.connect(server)
                self.assertEqual(self.driver.ask("send " + EVERY_BYTE.hex()), "@sent")
                self.assertEqual(server.read_device(len(EVERY_BYTE)), EVERY_BYTE)
                server.write_device(EVERY_BYTE)
                answer = self.driver.ask("receive %d 5000" % len(EVERY_BYTE))
                self.assertEqual(bytes.fromhex(answer.split(" ", 1)[1]), EVERY_BYTE)
                self.driver.ask("disconnect")

    def test_raw_tcp_says_the_line_settings_act_on_nothing(self):
        with Ser2netServer(rfc2217=False) as server:
            self.connect(server)
            self.assertIn("useSerial:: %s is raw TCP: the baud rate and line settings have nothing to act on"
                          % server.url(), self.driver.console())
            self.assertEqual(server.line_settings()[0], termios.B9600)

    def test_baud_rate_reaches_the_served_pty(self):
        with Ser2netServer(rfc2217=True) as server:
            self.connect(server, 115200)
            wait_until(lambda: server.line_settings()[0] == termios.B115200, 5, "115200 on the pty")
            self.driver.ask("baud 57600")
            wait_until(lambda: server.line_settings()[0] == termios.B57600, 5, "57600 on the pty")

    def test_unconfirmed_modem_lines_do_not_stop_the_link(self):
        # A pty has no modem lines: ser2net never answers DTR/RTS on it.
        with Ser2netServer(rfc2217=True) as server:
            self.connect(server)
            self.driver.ask("lines 0 1")
            self.assertTrue(self.driver.wait_for_line("did not confirm"), self.driver.console())
            server.write_device(b"still here\n")
            self.assertEqual(self.driver.ask("receive 11 5000"), "@received " + b"still here\n".hex())

    def test_a_server_that_never_negotiates_leaves_the_port_connected_without_control(self):
        # A raw TCP server takes no telnet: the offers reach its device as bytes, unanswered.
        with Ser2netServer(rfc2217=False) as server:
            url = server.url().replace("socket://", "rfc2217://")
            self.assertEqual(self.driver.ask("connect %s 9600" % url), "@state 1 0", self.driver.console())
            self.assertTrue(self.driver.wait_for_line(url + " did not take port control in 2 s"),
                            self.driver.console())
            server.write_device(b"plain\n")
            self.assertEqual(self.driver.ask("receive 6 5000"), "@received " + b"plain\n".hex())

    def test_dropped_connection_reconnects_by_itself(self):
        for rfc2217 in (False, True):
            with self.subTest(rfc2217=rfc2217), RestartableServer(rfc2217=rfc2217) as server:
                self.connect(server)
                # A byte through shows that ser2net took the connection: one still in its
                # accept queue would be reset by its end, not closed.
                self.assertEqual(self.driver.ask("send 78"), "@sent")
                self.assertEqual(server.read_device(1), b"x")
                server.stop_serving()
                self.assertEqual(self.driver.ask("await awaiting 10000"), "@state 1 1", self.driver.console())
                self.assertIn("useSerial:: Lost %s: Connection closed by the server (error 65536)" % server.url(),
                              self.driver.console())
                server.serve_again()
                self.assertEqual(self.driver.ask("await reconnected 10000"), "@state 1 0", self.driver.console())
                server.write_device(b"back\n")
                self.assertEqual(self.driver.ask("receive 5 5000"), "@received " + b"back\n".hex())
                self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")

    def test_disconnect_ends_a_reconnect_that_waits_for_its_connect(self):
        with RestartableServer(rfc2217=False) as server:
            self.connect(server)
            server.stop_serving()
            self.assertEqual(self.driver.ask("await awaiting 10000"), "@state 1 1")
            with unanswering_listener(server.port):
                time.sleep(1.0)  # past the next attempt's start
                started = time.monotonic()
                self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")
                self.assertLess(time.monotonic() - started, 1.5)

    def test_connect_to_a_host_that_does_not_answer_returns_at_once_and_disconnect_ends_it(self):
        port = free_port()
        for scheme in ("socket", "rfc2217"):
            with self.subTest(scheme=scheme), unanswering_listener(port):
                started = time.monotonic()
                self.assertEqual(self.driver.ask("start %s://127.0.0.1:%d 9600" % (scheme, port)), "@connecting 1")
                self.assertLess(time.monotonic() - started, 0.5)
                self.assertEqual(self.driver.ask("disconnect"), "@state 0 0")
                self.assertLess(time.monotonic() - started, 1.0)
                console = self.driver.console()
                self.assertIn("useSerial:: Successfully disconnected from %s://127.0.0.1:%d" % (scheme, port), console)
                self.assertFalse(any("Failed to open" in line or "Successfully connected" in line
                                     for line in console), console)

    def test_connect_failures_tell_the_truth(self):
        refused = free_port()
        cases = [
            ("socket://127.0.0.1:%d" % refused, "Connection refused"),
            ("rfc2217://no-such-host.invalid:4000", "error code"),
            ("tcp://127.0.0.1:4000", "the forms understood are rfc2217://HOST:PORT or socket://HOST:PORT"),
            ("socket://127.0.0.1:99999", "the forms understood are"),
        ]
        for url, text in cases:
            with self.subTest(url=url):
                self.assertEqual(self.driver.ask("connect %s 9600" % url), "@state 0 0")
                self.assertTrue(any(text in line for line in self.driver.console()), self.driver.console())


if __name__ == "__main__":
    unittest.main()
