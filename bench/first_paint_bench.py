"""From exec to the first paint of the window: the program beside CuteCom.

Run by scripts/peer-bench.sh --first-paint inside a private mount namespace (the fake machine's
/sys and /dev: the only serial port there is a socat pty, and no contestant opens it).
Each contestant is started on Xvfb (Mesa's software GL) under openbox, in turns, and
ended once its window has been painted; no port is given, so the program makes its
first-frame pause and port listing.

How the time is taken: the moment before the fork, on the monotonic clock, to the
server's time stamp (ms of the same clock) of the first DAMAGE report on a window whose
_NET_WM_PID is the contestant's. Every window made on the root gets a damage object as
soon as its CreateNotify comes, long before anything can draw in it (a window must be
mapped, through the window manager, before it shows). Neither program gives its window
a background, so the server paints nothing there of its own: the first report is the
program's own first image.

Each contestant keeps one home across its starts (its settings, Mesa's shader cache),
as a user's does; the first start is the one with an empty cache, given apart, and the
median is of the starts after it.
"""

import argparse
import os
import select
import shlex
import shutil
import statistics
import subprocess
import tempfile
import time

from desktop_bench import milliseconds_after
from testkit import x_display
from testkit.fake_machine import FakeMachine
from testkit.processes import end_process, start_child

from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.ext import damage  # noqa: E402

PAINT_TIMEOUT = 20.0
GAP_SECONDS = 0.5  # between one contestant's end and the next's start


class PaintWatch:
    """Damage reports on every window made on the root, kept by window."""

    def __init__(self, display_name):
        self._connection = xdisplay.Display(display_name)
        self._connection.damage_query_version()
        self._pid_atom = self._connection.intern_atom("_NET_WM_PID")
        self._connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._connection.sync()

    def first_paint(self, pid, timeout=PAINT_TIMEOUT):
        """The server time stamp of the first damage report on a window of pid."""
        stamps = {}  # window id -> the first report's time stamp
        # Made since the start: a new window may have the id of an ended one, whose last
        # reports may still wait here.
        made = set()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window_id in stamps:
                if self._owner(window_id) == pid:
                    return stamps[window_id]
            select.select([self._connection.fileno()], [], [], 0.05)
            while self._connection.pending_events():
                event = self._connection.next_event()
                if event.type == X.CreateNotify:
                    made.add(event.window.id)
                    self._watch(event.window.id)
                elif hasattr(event, "damage") and event.drawable.id in made and event.drawable.id not in stamps:
                    stamps[event.drawable.id] = event.timestamp
        raise RuntimeError(f"no window of process {pid} was painted")

    def _watch(self, window_id):
        window = self._connection.create_resource_object("window", window_id)
        try:
            if window.get_attributes().win_class == X.InputOnly:  # nothing draws there
                return
        except Exception:  # the window may be gone
            return
        window.damage_create(damage.DamageReportRawRectangles)
        self._connection.flush()

    def _owner(self, window_id):
        try:
            window = self._connection.create_resource_object("window", window_id)
            value = window.get_full_property(self._pid_atom, X.AnyPropertyType)
        except Exception:  # the window may be gone
            return None
        return value.value[0] if value is not None and len(value.value) else None

    def close(self):
        self._connection.close()


def contestants(options):
    made = {
        "monitor": [options.program, *shlex.split(options.monitor_args)],
        "monitor2": [options.monitor2 or options.program, *shlex.split(options.monitor2_args)],
        "cutecom": ["cutecom"],
    }
    names = [name for name in options.contestants.split(",") if name]
    if set(names) - set(made):
        raise SystemExit(f"contestants are among: {', '.join(made)}")
    return [(name, made[name]) for name in names]


def run(made, starts):
    homes = {name: tempfile.mkdtemp(prefix=f"first-paint-{name}-") for name, _ in made}
    try:
        return starts_on_a_desktop(made, starts, homes)
    finally:
        for home in homes.values():
            shutil.rmtree(home, ignore_errors=True)


def starts_on_a_desktop(made, starts, homes):
    seconds = {name: [] for name, _ in made}
    with x_display.VirtualDisplay() as display, FakeMachine():
        manager = start_child(["openbox", "--sm-disable"], env=display.env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        watch = PaintWatch(display.name)
        try:
            for _ in range(starts):
                for name, args in made:
                    seconds[name].append(one_start(display, watch, args, homes[name]))
                    time.sleep(GAP_SECONDS)
        finally:
            watch.close()
            end_process(manager)
    return seconds


def one_start(display, watch, args, home):
    env = display.env(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                      XDG_CACHE_HOME=os.path.join(home, ".cache"))
    started = time.monotonic()
    process = start_child(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return milliseconds_after(watch.first_paint(process.pid), started) / 1000.0
    finally:
        end_process(process)


def report(seconds):
    for name, figures in seconds.items():
        warm = figures[1:] or figures
        shown = " ".join(f"{value:.3f}" for value in figures)
        print(f"{name:<9} exec to first paint: median {statistics.median(warm):.3f} s after the first start, "
              f"first start (empty shader cache) {figures[0]:.3f} s; every start: {shown}")


def main():
    parser = argparse.ArgumentParser(description="Exec to first paint, the program beside CuteCom.")
    parser.add_argument("--runs", type=int, default=6, help="starts of each contestant, the first one cold")
    parser.add_argument("--contestants", default="monitor,cutecom")
    parser.add_argument("--monitor-args", default="")
    parser.add_argument("--monitor2", help="a second program (default: the first)")
    parser.add_argument("--monitor2-args", default="")
    parser.add_argument("program")
    options = parser.parse_args()
    report(run(contestants(options), options.runs))


if __name__ == "__main__":
    main()
