"""200,000 B/s for 30 s into three links at once, each its own network_bench process:
one on a local socat pty, one through ser2net as raw TCP (socket://), one through ser2net
as RFC 2217 (rfc2217://). Prints each link's figures (connect time, bytes received and
whether they are exact, CPU, wake-ups while connected and silent) and the CPU of each
network link against the local pty's. Not a test.
    network_bench.py NETWORK_BENCH [SECONDS]"""

import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from testkit.processes import end_process, start_child  # noqa: E402
from testkit.ser2net_server import Ser2netServer, wait_until  # noqa: E402

RATE = 200000
SLICE = 0.01


def pattern(offset, count):
    return bytes((offset + i) & 0xFF for i in range(count))


def feed(fd, total, started):
    """Writes total bytes of the pattern to fd at RATE, from started on."""
    sent = 0
    block = pattern(0, 256) * 64
    while sent < total:
        due = min(total, int((time.monotonic() - started) * RATE))
        while sent < due:
            chunk = block[sent % 256:][:min(due - sent, 8192)]
            try:
                sent += os.write(fd, chunk)
            except BlockingIOError:
                time.sleep(0.001)
        time.sleep(SLICE)


def local_pty(directory):
    port, device = os.path.join(directory, "port"), os.path.join(directory, "device")
    socat = start_child(["socat", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + device],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: os.path.exists(port) and os.path.exists(device), 5, "socat's ptys")
    return socat, port, os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)


def main():
    bench = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    total = RATE * seconds
    with tempfile.TemporaryDirectory() as directory, \
            Ser2netServer(rfc2217=False) as raw, Ser2netServer(rfc2217=True) as rfc:
        socat, port, device = local_pty(directory)
        try:
            ports = [(port, device), (raw.url(), raw.device), (rfc.url(), rfc.device)]
            runs = []
            for name, _ in ports:
                run = start_child([bench, name, str(total), "5"], stdout=subprocess.PIPE)
                # The link's console lines come first.
                while (line := run.stdout.readline()) and line.strip() != b"@ready":
                    pass
                assert line, name + " did not connect"
                runs.append(run)
            started = time.monotonic() + 0.1
            feeders = [threading.Thread(target=feed, args=(fd, total, started)) for _, fd in ports]
            for feeder in feeders:
                feeder.start()
            for feeder in feeders:
                feeder.join()
            figures = [[line for line in run.stdout.read().decode().splitlines() if line.startswith("port=")][0]
                       for run in runs]
            for run in runs:
                run.wait()
        finally:
            os.close(device)
            end_process(socat)
    cpu = [float(line.split("cpu_s=")[1].split()[0]) for line in figures]
    for line in figures:
        print(line)
    print("cpu against the local pty: socket:// %.2fx, rfc2217:// %.2fx" % (cpu[1] / cpu[0], cpu[2] / cpu[0]))


if __name__ == "__main__":
    main()
