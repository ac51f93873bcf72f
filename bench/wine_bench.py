"""What serial-monitor.exe costs under Wine while it waits: connected to a silent COM port,
and not connected.

Run by scripts/wine-bench.sh inside a private mount namespace. Wine runs only in the
sandbox of tests/testkit/wine_sandbox.py: a /dev with no serial device, COM1 mapped to a
socat pty and registered as a Ports device, as in the Wine end-to-end test. The program
runs on Xvfb; each case is measured three times, the medians beside the targets. CPU and
wake-ups are taken as in desktop_bench.py, of every thread of the program's process.
"""

import argparse
import os
import tempfile
import time

import desktop_bench  # noqa: E402
from testkit import wine_sandbox
from testkit import x_display
from desktop_bench import MEASURE_SECONDS, SETTLE_SECONDS, Connection, Interval, at_most  # noqa: E402
from testkit.monitor_session import MonitorSession

PORT = "Virtual Serial Port (COM1)"

SECTIONS = [
    (f"not connected, {MEASURE_SECONDS:.0f} s", "unconnected", [
        ("CPU, cores", "", None),
        ("wake-ups/s", "", None)]),
    (f"connected, silent port, {MEASURE_SECONDS:.0f} s", "idle", [
        ("CPU, cores", "", None),
        ("wake-ups/s", "<= 50", at_most(50))]),
]


def launcher(program):
    """The program under Wine, as one command for the session to start."""
    path = os.path.join(tempfile.mkdtemp(prefix="wine-bench-"), "serial-monitor")
    with open(path, "w") as script:
        script.write(f'#!/bin/sh\nexec {wine_sandbox.WINE} "{program}"\n')
    os.chmod(path, 0o755)
    return path


def silent(pid):
    with Interval(pid) as interval:
        time.sleep(MEASURE_SECONDS)
    figures = interval.figures()
    return {"CPU, cores": figures["CPU, cores"], "wake-ups/s": figures["wake-ups/s"]}


def measure(program, register_ports, prefix, runs):
    with x_display.VirtualDisplay() as display:
        # Every Wine process of the session has the display, also Wine's own desktop.
        os.environ["DISPLAY"] = display.name
        log_dir = os.path.dirname(prefix)
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            # A session of its own: Wine maps the COM ports as its next session starts.
            with wine_sandbox.WineSandbox(prefix, log_dir) as sandbox:
                wine_sandbox.create_prefix(sandbox)
        with wine_sandbox.WineSandbox(prefix, log_dir) as sandbox:
            os.environ.update(sandbox.env)
            sandbox.run(register_ports, PORT, check=True)
            session = MonitorSession(launcher(program), display)
            try:
                connection = Connection(session)
                pid = session.process.pid
                with open(f"/proc/{pid}/comm") as comm:
                    name = comm.read().strip()
                results = []
                for _ in range(runs):
                    time.sleep(SETTLE_SECONDS)
                    figures = {"unconnected": silent(pid)}
                    connection.connect()
                    time.sleep(SETTLE_SECONDS)
                    figures["idle"] = silent(pid)
                    connection.disconnect()
                    results.append(figures)
                return results, name
            finally:
                session.kill()


def main():
    parser = argparse.ArgumentParser(description="serial-monitor.exe's wake-ups under Wine.")
    parser.add_argument("--runs", type=int, default=desktop_bench.RUNS)
    parser.add_argument("--prefix", required=True, help="the Wine prefix, made when missing")
    parser.add_argument("register_ports", help="register-ports.exe of the Windows tests")
    parser.add_argument("program")
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    os.makedirs(prefix, exist_ok=True)
    load_before = desktop_bench.load_average()
    runs, name = measure(options.program, options.register_ports, prefix, options.runs)
    print(f"{options.program}\nunder Wine on Xvfb, COM1 a socat pty in the sandbox of tests/testkit/wine_sandbox.py.")
    print(f"Measured: the process that runs it ({name}), all its threads.")
    print(f"Load average before and after: {load_before} and {desktop_bench.load_average()}.\n")
    desktop_bench.print_table(runs, SECTIONS)


if __name__ == "__main__":
    main()
