"""The link driver of tests/serial/network_link (one command a line in, one '@' answer
a line out, the link's console lines between), run as a child: on this machine, or as a
Windows program under Wine (the command a sandbox gives)."""

import subprocess
import threading

from testkit.processes import end_process, start_child


class LinkDriver:
    def __init__(self, command, env=None):
        self.process = start_child(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, env=env)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            with self.changed:
                self.lines.append(raw.decode(errors="replace").rstrip("\r\n"))
                self.changed.notify_all()

    def _answers(self):
        return [line for line in self.lines if line.startswith("@")]

    def ask(self, command, seconds=60):
        """The answer to command."""
        with self.changed:
            before = len(self._answers())
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()
        with self.changed:
            self.changed.wait_for(lambda: len(self._answers()) > before, seconds)
            answers = self._answers()
        if len(answers) <= before:
            raise AssertionError("no answer to %r; lines: %r" % (command, self.lines))
        return answers[before]

    def console(self):
        with self.changed:
            return [line for line in self.lines if not line.startswith("@")]

    def wait_for_line(self, text, seconds=10):
        """Whether a console line holding text came within seconds."""
        with self.changed:
            self.changed.wait_for(lambda: any(text in line for line in self.lines), seconds)
        return any(text in line for line in self.console())

    def close(self):
        self.process.stdin.close()
        end_process(self.process)
        # Its standard output is left to the reader thread: under Wine the pipe may see its
        # end only once the wineserver ends, and a close would wait for that read.
