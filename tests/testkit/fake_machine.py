"""A machine with one USB serial adapter, made inside a private mount namespace.

A small sysfs tree, bound over /sys, shows ttyUSB9 as an FTDI adapter; a fresh /dev
holds what the program and X need and a ttyUSB9 that leads to the port pty of a socat
pair, through the link that every socat of the adapter makes at the same path.
Nothing here leaves the namespace: its mounts vanish with it.
"""

import os
import subprocess
import tempfile

from testkit import private_dev

ADAPTER_NAME = "ttyUSB9"
ADAPTER_PRODUCT = "FT232R USB UART"


def _umount(path):
    subprocess.run(["umount", "-R", "-l", path], capture_output=True)


def _write(path, text):
    with open(path, "w") as attribute:
        attribute.write(text)


def _device(sys_root, path, subsystem=None, attributes=None):
    """A directory under devices/, as the kernel lays it out."""
    directory = os.path.join(sys_root, "devices", path)
    os.makedirs(directory, exist_ok=True)
    if subsystem:
        bus = os.path.join(sys_root, "bus", subsystem)
        os.makedirs(bus, exist_ok=True)
        os.symlink(os.path.relpath(bus, directory), os.path.join(directory, "subsystem"))
    for name, value in (attributes or {}).items():
        _write(os.path.join(directory, name), value)
    return directory


def _tty(sys_root, name, parent, attributes=None):
    """A class/tty entry; parent is the device it hangs off, or None for a virtual tty."""
    parent_dir = os.path.join(sys_root, "devices", parent or "virtual")
    directory = os.path.join(parent_dir, "tty", name)
    os.makedirs(directory)
    if parent:
        os.symlink(os.path.relpath(parent_dir, directory), os.path.join(directory, "device"))
    for attribute, value in (attributes or {}).items():
        _write(os.path.join(directory, attribute), value)
    class_dir = os.path.join(sys_root, "class", "tty")
    os.symlink(os.path.relpath(directory, class_dir), os.path.join(class_dir, name))


def build_sysfs(sys_root):
    """ttyUSB9 behind an FT232R; a virtual console and an empty UART slot beside it."""
    os.makedirs(os.path.join(sys_root, "class", "tty"))
    hub = "pci0000:00/0000:00:14.0/usb1"
    _device(sys_root, hub, "usb", {"product": "xHCI Host Controller\n"})
    _device(sys_root, hub + "/1-1", "usb", {
        "product": ADAPTER_PRODUCT + "\n", "manufacturer": "FTDI\n",
        "idVendor": "0403\n", "idProduct": "6001\n"})
    _device(sys_root, hub + "/1-1/1-1:1.0", "usb", {"bInterfaceClass": "ff\n"})
    adapter = hub + "/1-1/1-1:1.0/" + ADAPTER_NAME
    _device(sys_root, adapter, "usb-serial")
    _tty(sys_root, ADAPTER_NAME, adapter, {"dev": "188:9\n"})
    _tty(sys_root, "tty0", None, {"dev": "4:0\n"})
    _device(sys_root, "platform/serial8250", "platform")
    _tty(sys_root, "ttyS3", "platform/serial8250", {"type": "0\n", "dev": "4:67\n"})


class FakeMachine:
    """The namespace's /sys and /dev. Call only inside a private mount namespace."""

    def __init__(self):
        self._work = None

    def __enter__(self):
        # Everything lives on a tmpfs of its own, so cleaning up never walks into a
        # bound host directory.
        self._work = tempfile.mkdtemp(prefix="serial-monitor-e2e-")
        try:
            private_dev.mount("-t", "tmpfs", "-o", "mode=755", "e2e-work", self._work)
            sys_root = os.path.join(self._work, "sys")
            build_sysfs(sys_root)
            private_dev.mount("--bind", sys_root, "/sys")
            self._replace_dev()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # The namespace ends with the test's process; these only tidy up early.
        if self._work is not None:
            _umount(self._work)
            try:
                os.rmdir(self._work)
            except OSError:
                pass
            self._work = None

    @property
    def work_dir(self):
        return self._work

    def _replace_dev(self):
        private_dev.replace_dev(self._work)

    def plug_adapter(self, port_link):
        """/dev/ttyUSB9 leads to port_link, the adapter's link to its port pty: while
        no socat makes that link the node leads nowhere, as an unplugged adapter's."""
        node = os.path.join("/dev", ADAPTER_NAME)
        staged = node + ".new"
        os.symlink(port_link, staged)
        os.replace(staged, node)
