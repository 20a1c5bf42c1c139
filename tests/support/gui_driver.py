"""Driving a Windows program's window under Wine the way a user does: its own
Xvfb display, real X pointer and keyboard events from xdotool, screenshots with
ImageMagick's import.

Each driver starts a display of its own, so tests that move the pointer never
disturb each other; the program runs through wine-run.sh (normally with
--fresh, so it has a prefix of its own as well).
"""
import os
import select
import subprocess
import tempfile
import time


class Display:
    """An Xvfb display for one test, stopped on exit."""

    def __init__(self, width=1280, height=1024):
        # Xvfb picks a free display number itself and writes it to the pipe once
        # it accepts connections: tests that start displays at the same moment
        # never end up sharing one.
        self.log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                         "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                                        stdout=self.log, stderr=self.log, pass_fds=(write_end,))
        os.close(write_end)
        answer = b""
        deadline = time.time() + 10
        try:
            while not answer.endswith(b"\n") and time.time() < deadline:
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.time()))
                if not ready:
                    break
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                answer += chunk
        finally:
            os.close(read_end)
        if not answer.strip().isdigit():
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + answer.strip().decode()
        self.env = dict(os.environ, DISPLAY=self.name)

    def close(self):
        self.process.terminate()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", int(x), int(y))
        time.sleep(0.05)
        self.xdotool("click", "1")

    def drag(self, start, end, steps=8):
        x0, y0 = start
        x1, y1 = end
        self.xdotool("mousemove", "--sync", int(x0), int(y0))
        self.xdotool("mousedown", "1")
        for i in range(1, steps + 1):
            time.sleep(0.03)
            self.xdotool("mousemove", "--sync", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
        time.sleep(0.05)
        self.xdotool("mouseup", "1")

    def type_text(self, text):
        self.xdotool("type", "--delay", "60", text)

    def screenshot(self, path, rect):
        """Saves the screen's rectangle (left, top, right, bottom) as a PNG."""
        left, top, right, bottom = rect
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-display", self.name, "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", path], check=True)


class LineFile:
    """The lines a test program writes to a file, read as they come."""

    def __init__(self, path):
        self.path = path
        self.lines = []

    def refresh(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                self.lines = [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            self.lines = []
        return self.lines

    def wait_for(self, predicate, timeout, what):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in self.refresh():
                if predicate(line):
                    return line
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; lines so far: %r" % (what, self.lines))


def windows_path(unix_path):
    """The path Wine shows for a host path (drive Z: is the host's root)."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def start_program(wine_run, program, args, display, fresh=None, lang=None, dpi=None):
    command = [wine_run]
    if fresh:
        command += ["--fresh", fresh]
    if lang:
        command += ["--lang", lang]
    if dpi:
        command += ["--dpi", str(dpi)]
    command += [program] + list(args)
    return subprocess.Popen(command, env=display.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
