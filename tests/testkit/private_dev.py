"""A fresh /dev for a private mount namespace: no serial device in it at all.

Only the nodes that the C library, Mesa, X clients and ptys need are bound in from
the host; ptys come from a devpts instance of the namespace's own (a bound ptmx node
would still look for its ptys beside the host's ptmx). Call only inside a private
mount namespace: the mounts vanish with it.
"""

import os
import subprocess

_DEV_NODES = ("null", "zero", "full", "random", "urandom", "tty")
_DEV_DIRS = ("shm",)
_DEV_LINKS = {"ptmx": "pts/ptmx", "fd": "/proc/self/fd", "stdin": "/proc/self/fd/0",
              "stdout": "/proc/self/fd/1", "stderr": "/proc/self/fd/2"}


def mount(*args):
    result = subprocess.run(["mount", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"mount {' '.join(args)}: {result.stderr.strip()}")


def replace_dev(work_dir, empty_files=()):
    """Moves a new /dev, built in work_dir, over /dev; empty_files are made in it as
    mount points for nodes bound in later."""
    staging = os.path.join(work_dir, "dev")
    os.mkdir(staging)
    mount("-t", "tmpfs", "-o", "mode=755", "private-dev", staging)
    for node in _DEV_NODES:
        open(os.path.join(staging, node), "w").close()
        mount("--bind", os.path.join("/dev", node), os.path.join(staging, node))
    for directory in _DEV_DIRS:
        os.mkdir(os.path.join(staging, directory))
        mount("--bind", os.path.join("/dev", directory), os.path.join(staging, directory))
    os.mkdir(os.path.join(staging, "pts"))
    mount("-t", "devpts", "-o", "newinstance,ptmxmode=0666,mode=0620", "private-devpts",
          os.path.join(staging, "pts"))
    for name, target in _DEV_LINKS.items():
        os.symlink(target, os.path.join(staging, name))
    for name in empty_files:
        open(os.path.join(staging, name), "w").close()
    mount("--move", staging, "/dev")
    _private_lock_dir()


def _private_lock_dir():
    """UUCP locks name a device by its node's base name, and every namespace's devpts
    numbers from 0: a lock that another test's tool leaves for its own pts/3 would
    refuse this namespace's pts/3. The namespace gets a lock directory of its own."""
    for lock_dir in sorted({os.path.realpath("/var/lock"), os.path.realpath("/run/lock")}):
        if os.path.isdir(lock_dir):
            mount("-t", "tmpfs", "-o", "mode=1777", "private-lock", lock_dir)
