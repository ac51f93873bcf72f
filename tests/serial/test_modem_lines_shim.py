"""The modem-line shim on a socat pty: the lines it keeps, the calls it logs with their
monotonic times, and the requests it leaves to the system."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from testkit.processes import end_process, start_child

SHIM = os.environ["MODEM_SHIM"]
PROBE = os.environ["MODEM_PROBE"]
ENOTTY = 25
LINE = re.compile(r"^(\d+)\.(\d{9}) (\d+) (\S+) (\S+) DTR=([01]) RTS=([01])$")


class ModemLinesShim(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.port = os.path.join(self.dir.name, "port")
        self.log = os.path.join(self.dir.name, "lines.log")
        self.socat = start_child(
            ["socat", "pty,raw,echo=0,link=" + self.port, "pty,raw,echo=0,link=" + self.dir.name + "/device"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(self.port) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertTrue(os.path.exists(self.port), "socat made no pty")

    def tearDown(self):
        end_process(self.socat)
        self.dir.cleanup()

    def probe(self, path, *steps, shim=True):
        env = dict(os.environ, MODEM_SHIM_LOG=self.log)
        if shim:
            env["LD_PRELOAD"] = SHIM
            # The probe of a sanitized build: its runtime comes after the shim.
            env["ASAN_OPTIONS"] = "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")
        run = subprocess.run([PROBE, path, *steps], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.splitlines()

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return [LINE.match(line).groups() for line in log.read().splitlines()]

    def test_a_pty_has_no_modem_lines_of_its_own(self):
        self.assertEqual(self.probe(self.port, "get", "bis:dtr", shim=False),
                         ["get failed %d" % ENOTTY, "bis:dtr failed %d" % ENOTTY])

    def test_the_lines_are_kept_and_each_call_is_logged_with_its_time(self):
        start = time.monotonic_ns()
        readings = self.probe(self.port, "get", "bic:dtr", "get", "sleep:100", "bis:dtr", "bic:rts", "get",
                              "set:dtr", "get", "reopen", "get")
        end = time.monotonic_ns()
        self.assertEqual(readings, ["DTR=1 RTS=1", "DTR=0 RTS=1", "DTR=1 RTS=0", "DTR=1 RTS=0", "DTR=1 RTS=1"])

        lines = self.logged()
        self.assertEqual([(call, dtr, rts) for _, _, _, _, call, dtr, rts in lines],
                         [("TIOCMBIC", "0", "1"), ("TIOCMBIS", "1", "1"), ("TIOCMBIC", "1", "0"),
                          ("TIOCMSET", "1", "0"), ("close", "1", "0"), ("close", "1", "1")])
        device = os.path.realpath(self.port)
        self.assertEqual({line[3] for line in lines}, {device})
        times = [int(seconds) * 10**9 + int(nanos) for seconds, nanos, *_ in lines]
        self.assertEqual(times, sorted(times))
        self.assertTrue(start <= times[0] and times[-1] <= end, "on this process's monotonic clock")
        self.assertGreaterEqual(times[1] - times[0], 100 * 10**6, "the pulse between the two calls")

    def test_other_descriptors_are_left_to_the_system(self):
        self.assertEqual(self.probe("/dev/null", "get", "bis:rts"),
                         ["get failed %d" % ENOTTY, "bis:rts failed %d" % ENOTTY])
        self.assertEqual(self.logged(), [])


if __name__ == "__main__":
    unittest.main()
