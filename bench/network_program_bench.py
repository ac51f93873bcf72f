"""The real program on a port of another machine, as users run it: 200,000 B/s for 30 s
into the program (a Release build on Xvfb, Mesa's software renderer), once on a local
socat pty and once each on the same stream through ser2net, served as raw TCP
(socket://) and as RFC 2217 (rfc2217://). The cases take turns within each run, so that
a change of the machine's load falls on all of them; the medians of the runs stand
beside the target. Not a test.

How each figure is taken:
- CPU: utime + stime of /proc/<pid>/stat (every thread) from the first byte sent until
  the log holds the last one, in cores.
- Logged: the program logs what it receives with its own --log; the log must hold every
  byte sent, exactly, in order.
    network_program_bench.py PROGRAM [--runs N] [--seconds S]"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_bench import cpu_seconds  # noqa: E402
from network_bench import RATE, feed, local_pty, pattern  # noqa: E402
from testkit import x_display  # noqa: E402
from testkit.monitor_session import MonitorSession  # noqa: E402
from testkit.processes import end_process  # noqa: E402
from testkit.ser2net_server import Ser2netServer  # noqa: E402

RUNS = 3
SECONDS = 30
# Past the connect's pause, and for ser2net to open its device once it took the connection.
SETTLE_SECONDS = 1.5
DRAIN_SECONDS = 10.0
CASES = ("local pty", "socket://", "rfc2217://")
TARGET = 1.2


def logged_size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


def measure(program, display, port, device, total, work):
    """The program on port while total bytes come to device at RATE: (CPU in cores, bytes
    logged, whether the log is exactly what was sent)."""
    log = os.path.join(work, "received.log")
    session = MonitorSession(program, display, args=[port, "115200", "--log", log])
    try:
        connected = b"useSerial:: Successfully connected to " + port.encode()
        if session.stderr.wait_for(lambda lines: connected in lines) is None:
            raise RuntimeError("%s: no connect; %r" % (port, session.stderr.lines()))
        time.sleep(SETTLE_SECONDS)
        pid = session.process.pid
        started, cpu_before = time.monotonic(), cpu_seconds(pid)
        feed(device, total, started)
        deadline = time.monotonic() + DRAIN_SECONDS
        while logged_size(log) < total and time.monotonic() < deadline:
            time.sleep(0.01)
        ended, cpu_after = time.monotonic(), cpu_seconds(pid)
        if session.close_and_drain() != 0:
            raise RuntimeError(port + ": the program did not end cleanly")
    finally:
        session.kill()
    with open(log, "rb") as logged:
        data = logged.read()
    os.remove(log)
    return (cpu_after - cpu_before) / (ended - started), len(data), data == pattern(0, total)


def one_run(program, display, seconds):
    total = RATE * seconds
    figures = {}
    with tempfile.TemporaryDirectory() as work:
        socat, port, device = local_pty(work)
        try:
            figures[CASES[0]] = measure(program, display, port, device, total, work)
        finally:
            os.close(device)
            end_process(socat)
        for case, rfc2217 in ((CASES[1], False), (CASES[2], True)):
            with Ser2netServer(rfc2217=rfc2217) as server:
                figures[case] = measure(program, display, server.url(), server.device, total, work)
    return figures


def report(program, runs, seconds):
    total = RATE * seconds
    print(f"{program}\non Xvfb (Mesa software GL), {RATE:,} B/s for {seconds} s ({total:,} bytes) per case.\n")
    print(f"  {'':<28}" + "".join(f"{'run ' + str(n + 1):>10}" for n in range(len(runs))) + f"{'median':>10}")
    local = statistics.median(run[CASES[0]][0] for run in runs)
    for case in CASES:
        cpus = [run[case][0] for run in runs]
        print(f"{case}")
        print(f"  {'CPU, cores':<28}" + "".join(f"{cpu:>10.3f}" for cpu in cpus) + f"{statistics.median(cpus):>10.3f}")
        sizes = [run[case][1] for run in runs]
        print(f"  {'bytes logged':<28}" + "".join(f"{size:>10}" for size in sizes))
        print(f"  {'log exactly what was sent':<28}" + "".join(f"{'yes' if run[case][2] else 'NO':>10}"
                                                            for run in runs))
        if case != CASES[0]:
            ratios = [run[case][0] / run[CASES[0]][0] for run in runs]
            ratio = statistics.median(cpus) / local
            verdict = "meets" if ratio <= TARGET else "misses"
            print(f"  {'CPU / local pty':<28}" + "".join(f"{r:>10.2f}" for r in ratios)
                  + f"{ratio:>10.2f}   target <= {TARGET} (medians' ratio): {verdict}")


def main():
    parser = argparse.ArgumentParser(description="The real program on network ports against a local pty.")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--seconds", type=int, default=SECONDS)
    parser.add_argument("program")
    options = parser.parse_args()
    with x_display.VirtualDisplay() as display:
        runs = [one_run(options.program, display, options.seconds) for _ in range(options.runs)]
    report(options.program, runs, options.seconds)


if __name__ == "__main__":
    main()
