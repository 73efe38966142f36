#!/usr/bin/env python3
"""Runs the toolkit demo in a pseudo-terminal and measures the CPU it takes while
nothing happens (at its main window, in an open message box, and holding still in
the middle of a window drag), the time from a key or a click to the first bytes of
the screen's answer, and the bytes a few actions send to the terminal. Prints a
table; the targets are under 2% of one core while waiting and under 20 ms from
input to output.

    bench/toolkit_idle_bench.py [build-dir] [seconds]      (default: build/release, 3)
"""
import fcntl
import os
import signal
import statistics
import struct
import sys
import termios
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS, COLUMNS = 25, 80
ENV = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
ENV.pop("ZORPC_HOST", None)  # the demo must take the terminal
ENV.pop("ZORPC_MOUSE", None)
SAMPLES = 20
QUIET = 0.15  # seconds without output after which the screen counts as settled

# Cells of the demo, from 1: its window is at column 10, row 4.
HELLO = (14, 7)    # inside the bordered Hello button, offset (3, 2), 10 x 3
QUIT = (40, 6)     # the plain Quit button, offset (28, 2), 8 wide
FIELD = (22, 11)   # the text field, offset (10, 7)
TOP_BORDER = (12, 4)


def press(column, row):
    return f"\x1b[<0;{column};{row}M".encode()


def release(column, row):
    return f"\x1b[<0;{column};{row}m".encode()


def drag_to(column, row):
    return f"\x1b[<32;{column};{row}M".encode()


class Demo:
    """The demo on a pseudo-terminal whose output a thread reads all the time, so
    that the program never waits on a full terminal; each chunk keeps its arrival time."""

    def __init__(self, path):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        pid = os.fork()
        if pid == 0:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for stream in (0, 1, 2):
                os.dup2(slave, stream)
            if slave > 2:
                os.close(slave)
            try:
                os.execve(path, [path], ENV)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid, self.fd = pid, master
        self.chunks = []  # (arrival time, bytes)
        self.ended = False
        self.arrived = threading.Condition()
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the terminal is gone once the program ends
                chunk = b""
            with self.arrived:
                if not chunk:
                    self.ended = True
                    self.arrived.notify_all()
                    return
                self.chunks.append((time.perf_counter(), chunk))
                self.arrived.notify_all()

    def send(self, data):
        os.write(self.fd, data)

    def mark(self):
        with self.arrived:
            return len(self.chunks)

    def output_since(self, mark):
        with self.arrived:
            return b"".join(c for _, c in self.chunks[mark:])

    def first_output_after(self, mark, timeout=1.0):
        """Arrival time of the first chunk after mark, or None."""
        deadline = time.perf_counter() + timeout
        with self.arrived:
            while len(self.chunks) <= mark and not self.ended:
                left = deadline - time.perf_counter()
                if left <= 0:
                    return None
                self.arrived.wait(left)
            return self.chunks[mark][0] if len(self.chunks) > mark else None

    def settle(self, quiet=QUIET, timeout=5.0):
        """Waits until no output has come for quiet seconds, counted from the call at
        the earliest, so that an answer still on its way is waited for."""
        start = time.perf_counter()
        deadline = start + timeout
        while time.perf_counter() < deadline:
            with self.arrived:
                last = max(self.chunks[-1][0] if self.chunks else 0.0, start)
            if time.perf_counter() - last >= quiet:
                return
            time.sleep(quiet / 3)
        sys.exit("the demo never stopped writing to the terminal")

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15; the split starts at field 3.
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_percent(self, seconds):
        """CPU use over seconds, in percent of one core."""
        cpu, start = self.cpu_seconds(), time.perf_counter()
        time.sleep(seconds)
        return (self.cpu_seconds() - cpu) / (time.perf_counter() - start) * 100

    def finish(self):
        """Quits by the Quit button; the exit status, or None if it had to be killed."""
        self.send(press(*QUIT))
        time.sleep(0.05)
        self.send(release(*QUIT))
        deadline = time.perf_counter() + 3
        while time.perf_counter() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                self.reader.join(1)
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.02)
        self.stop()
        return None

    def stop(self):
        """Ends the demo if it still runs (a measurement gave up half way)."""
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.pid = None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def latency(demo, data):
    """Seconds from writing data to the first output after it, on a settled screen."""
    demo.settle()
    mark = demo.mark()
    sent = time.perf_counter()
    demo.send(data)
    arrived = demo.first_output_after(mark)
    if arrived is None:
        sys.exit(f"no output answered {data!r}")
    return arrived - sent


def click(demo, column, row):
    demo.send(press(column, row))
    time.sleep(0.03)
    demo.send(release(column, row))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    path = os.path.join(build, "tests", "toolkit_demo")
    if not os.access(path, os.X_OK):
        sys.exit(f"build toolkit_demo first (looked in {build}/tests)")

    demo = Demo(path)
    try:
        cpu, sent, keys, clicks = measure(demo, seconds)
    finally:
        demo.stop()
    report(cpu, sent, keys, clicks, seconds)


def measure(demo, seconds):
    if demo.first_output_after(0, timeout=5) is None:
        sys.exit("the demo showed nothing")
    demo.settle()
    cpu, sent = {}, {}  # sent: bytes to the terminal for one action

    cpu["main window"] = demo.cpu_percent(seconds)

    demo.send(press(*HELLO))
    demo.settle()
    mark = demo.mark()
    demo.send(release(*HELLO))
    demo.settle()
    sent["opening the box"] = len(demo.output_since(mark))
    if b"Message" not in demo.output_since(mark):
        sys.exit("clicking Hello opened no message box")
    cpu["message box"] = demo.cpu_percent(seconds)
    demo.send(b"\r")
    demo.settle()

    demo.send(press(*TOP_BORDER))
    demo.settle()
    mark = demo.mark()
    demo.send(drag_to(TOP_BORDER[0] + 1, TOP_BORDER[1]))
    demo.settle()
    sent["a drag step"] = len(demo.output_since(mark))
    if not sent["a drag step"]:
        sys.exit("the drag moved nothing")
    cpu["holding a drag"] = demo.cpu_percent(seconds)
    demo.send(drag_to(*TOP_BORDER))  # back where it was, so the cells below stay right
    demo.settle()
    demo.send(release(*TOP_BORDER))
    demo.settle()

    # Alternately a letter and a backspace, so the field never fills up.
    click(demo, *FIELD)
    demo.settle()
    mark = demo.mark()
    keys = [latency(demo, b"x" if i % 2 == 0 else b"\x7f") for i in range(SAMPLES)]
    demo.settle()
    sent["a key in the field"] = len(demo.output_since(mark)) / SAMPLES
    # A press on Hello draws the button pressed; Enter later closes the box it opens.
    clicks = []
    for _ in range(SAMPLES // 2):
        clicks.append(latency(demo, press(*HELLO)))
        demo.send(release(*HELLO))
        demo.settle()
        demo.send(b"\r")
    demo.settle()

    status = demo.finish()
    if status != 0:
        sys.exit(f"the demo did not end by its Quit button (status {status})")
    return cpu, sent, keys, clicks


def report(cpu, sent, keys, clicks, seconds):
    tick = 100 / (os.sysconf("SC_CLK_TCK") * seconds)
    print(f"toolkit_demo in a {COLUMNS}x{ROWS} pseudo-terminal, {seconds:g} s a state "
          f"(CPU counted in clock ticks: one is {tick:.2f}%):")
    print(f"  {'state':<20} {'CPU (% of a core)':>18}")
    for state, percent in cpu.items():
        print(f"  {state:<20} {percent:18.2f}")
    print(f"  {'input':<20} {'median ms':>10} {'max ms':>8}")
    for name, times in (("a key in the field", keys), ("a press on a button", clicks)):
        print(f"  {name:<20} {statistics.median(times) * 1000:10.2f} {max(times) * 1000:8.2f}   ({len(times)} samples)")
    print(f"  {'action':<20} {'bytes sent':>10}")
    for name, count in sent.items():
        print(f"  {name:<20} {count:10.0f}")
    worst_cpu = max(cpu.values())
    worst_latency = max(keys + clicks) * 1000
    print(f"at most {worst_cpu:.2f}% of a core while waiting (target under 2%), "
          f"at most {worst_latency:.2f} ms from input to output (target under 20 ms)")


if __name__ == "__main__":
    main()
