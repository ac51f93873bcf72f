"""The real program beside a peer, on the same desktop and the same port.

Run by scripts/peer-bench.sh inside a private mount namespace, where /dev/ttyUSB9 is a
socat pty posing as an FT232R adapter (the namespace's /dev holds no other serial
device, so no contestant can reach the machine's own UART). Each contestant runs on
Xvfb with software GL under openbox, alone, connected to that port, while the device
sends the same load; its CPU (every thread, /proc/<pid>/stat) and memory (VmHWM, the
most resident memory it reached) are taken from outside, medians of the runs.

Contestants: "monitor" (the program as given, with --monitor-args added), a second
build or the same program with other arguments ("monitor2", --monitor2-args), and
"cutecom" (Debian's CuteCom, the common GUI monitor on Linux), opened on the port with
its own session file and its Open button (Alt+O).
"""

import argparse
import os
import shlex
import statistics
import subprocess
import tempfile
import time

from desktop_bench import Interval, PacedDevice, line_of_length, wait_until_drained
from testkit import x_display
from testkit.fake_machine import FakeMachine
from testkit.monitor_session import WAIT_SECONDS
from testkit.processes import end_process, start_child
from testkit.virtual_adapter import VirtualAdapter

from Xlib import display as xdisplay  # noqa: E402

PORT = "/dev/ttyUSB9"
BAUD = "115200"
MEASURE_SECONDS = 10.0
SETTLE_SECONDS = 2.0
SPORADIC_PERIOD = 0.2
PACED_RATE = 200_000
SLOW_PACED_RATE = 20_000
CASES = ("idle", "sporadic", "paced20k", "paced", "backlog")
BACKLOG_LINES = 1_000_000  # stored before a trickle, for a scrollback's cost

CUTECOM_SESSION = """[CuteCom]
session=bench

[sessions]
1\\BaudRate={baud}
1\\DataBits=8
1\\Device={port}
1\\FlowControl=0
1\\OpenMode=3
1\\Parity=0
1\\StopBits=1
1\\autoReconnect=false
1\\name=bench
1\\showCtrlCharacters=false
1\\showTimestamp=false
size=1
"""


def peak_memory_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Contestant:
    """One program on the display, connected to the port."""

    def __init__(self, name, args, env, ready):
        self.name, self._args, self._env, self._ready = name, args, env, ready
        self.process = None

    def start(self, display):
        self.process = start_child(self._args, env=display.env(**self._env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._ready(display, self.process)

    def stop(self):
        end_process(self.process)


def window_of(display_name, title_part, pid):
    connection = xdisplay.Display(display_name)

    def found():
        pending = [connection.screen().root]
        while pending:
            window = pending.pop()
            try:
                name = window.get_wm_name() or ""
                if title_part in name and window.get_attributes().map_state == 2:
                    return window
                pending.extend(window.query_tree().children)
            except Exception:
                continue
        return None

    window = x_display.wait_for(found, WAIT_SECONDS)
    if window is None:
        raise RuntimeError(f"no window of {title_part!r} (pid {pid}) appeared")
    return connection, window


def monitor(name, program, extra):
    def ready(display, process):
        connection, _ = window_of(display.name, "Serial Monitor", process.pid)
        connection.close()
    return Contestant(name, [program, *extra, PORT, BAUD], {}, ready)


def cutecom(home):
    config = os.path.join(home, ".config", "CuteCom")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "CuteCom5.conf"), "w") as session:
        session.write(CUTECOM_SESSION.format(baud=BAUD, port=PORT))

    def ready(display, process):
        connection, window = window_of(display.name, "CuteCom", process.pid)
        connection.close()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], env=display.env(), check=True)
        subprocess.run(["xdotool", "key", "--window", str(window.id), "alt+o"], env=display.env(), check=True)
    return Contestant("cutecom", ["cutecom", "-s", "bench"], {"HOME": home}, ready)


class Bench:
    def __init__(self, contestants, runs, cases):
        self._contestants, self._runs, self._cases = contestants, runs, cases

    def run(self):
        results = {c.name: {case: [] for case in self._cases} for c in self._contestants}
        with x_display.VirtualDisplay() as display, FakeMachine() as machine:
            manager = start_child(["openbox", "--sm-disable"], env=display.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
            try:
                with VirtualAdapter(machine.work_dir, "peer") as adapter:
                    machine.plug_adapter(adapter.port_link)
                    port = os.open(adapter.port_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
                    try:
                        for _ in range(self._runs):
                            for contestant in self._contestants:
                                self._measure(display, adapter, port, contestant, results[contestant.name])
                    finally:
                        os.close(port)
            finally:
                end_process(manager)
        return results

    def _measure(self, display, adapter, port, contestant, results):
        contestant.start(display)
        try:
            time.sleep(SETTLE_SECONDS)
            pid = contestant.process.pid
            device = PacedDevice(adapter.device_fd, port)
            for case in self._cases:
                results[case].append(getattr(self, "_" + case)(pid, adapter, device, port))
        finally:
            contestant.stop()

    def _idle(self, pid, adapter, device, port):
        with Interval(pid) as idle:
            time.sleep(MEASURE_SECONDS)
        return {"CPU, cores": idle.figures()["CPU, cores"]}

    def _sporadic(self, pid, adapter, device, port):
        lines = int(MEASURE_SECONDS / SPORADIC_PERIOD)
        with Interval(pid) as sporadic:
            start = time.monotonic()
            for number in range(lines):
                time.sleep(max(0.0, start + number * SPORADIC_PERIOD - time.monotonic()))
                adapter.send(line_of_length(number, 52))
            time.sleep(max(0.0, start + lines * SPORADIC_PERIOD - time.monotonic()))
        return {"CPU, cores": sporadic.figures()["CPU, cores"]}

    def _paced20k(self, pid, adapter, device, port):
        return self._paced(pid, adapter, device, port, SLOW_PACED_RATE)

    def _paced(self, pid, adapter, device, port, rate=PACED_RATE):
        with Interval(pid) as paced:
            sending = device.send(rate, MEASURE_SECONDS)
        wait_until_drained(port, timeout=5.0)
        return {"CPU, cores": paced.figures()["CPU, cores"], "held back, s": sending["held back, s"],
                "peak memory, MiB": peak_memory_mib(pid)}

    def _backlog(self, pid, adapter, device, port):
        """A million lines stored, then the trickle again: what a long scrollback costs."""
        start = time.monotonic()
        device.send(PACED_RATE * 5, BACKLOG_LINES * 49 / (PACED_RATE * 5))
        wait_until_drained(port, timeout=120.0)
        time.sleep(SETTLE_SECONDS)
        figures = self._sporadic(pid, adapter, device, port)
        figures["stored in, s"] = time.monotonic() - start - MEASURE_SECONDS - SETTLE_SECONDS
        figures["peak memory, MiB"] = peak_memory_mib(pid)
        return figures


def report(results):
    for name, cases in results.items():
        print(name)
        for case, runs in cases.items():
            if not runs:
                continue
            keys = runs[0].keys()
            shown = ", ".join(f"{key} {statistics.median(run[key] for run in runs):.4g}" for key in keys)
            print(f"  {case:<9} {shown}")


def main():
    parser = argparse.ArgumentParser(description="The real program beside a peer.")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", default="idle,sporadic,paced")
    parser.add_argument("--contestants", default="monitor,cutecom")
    parser.add_argument("--monitor-args", default="")
    parser.add_argument("--monitor2", help="a second program (default: the first)")
    parser.add_argument("--monitor2-args", default="")
    parser.add_argument("program")
    options = parser.parse_args()
    cases = [case for case in options.cases.split(",") if case]
    if set(cases) - set(CASES):
        parser.error(f"cases are among: {', '.join(CASES)}")
    home = tempfile.mkdtemp(prefix="peer-bench-home-")
    made = {
        "monitor": lambda: monitor("monitor", options.program, shlex.split(options.monitor_args)),
        "monitor2": lambda: monitor("monitor2", options.monitor2 or options.program,
                                    shlex.split(options.monitor2_args)),
        "cutecom": lambda: cutecom(home),
    }
    names = [name for name in options.contestants.split(",") if name]
    if set(names) - set(made):
        parser.error(f"contestants are among: {', '.join(made)}")
    report(Bench([made[name]() for name in names], options.runs, cases).run())


if __name__ == "__main__":
    main()
