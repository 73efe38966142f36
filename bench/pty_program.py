"""A program of the project run in a pseudo-terminal for the benchmarks: its output
read all the time with arrival times, input written to it, its CPU and wake-ups
read from /proc, and the SGR mouse reports a terminal sends."""
import fcntl
import glob
import os
import signal
import struct
import sys
import termios
import threading
import time

ROWS, COLUMNS = 25, 80
# The programs must take the terminal, with the emulated PC as it is by default.
ENV = {name: value for name, value in os.environ.items() if not name.startswith("ZORPC_")}
ENV.update(TERM="xterm-256color", COLORTERM="truecolor")
QUIET = 0.15  # seconds without output after which the screen counts as settled


def press(column, row):
    return f"\x1b[<0;{column};{row}M".encode()


def release(column, row):
    return f"\x1b[<0;{column};{row}m".encode()


def drag_to(column, row):
    return f"\x1b[<32;{column};{row}M".encode()


class PtyProgram:
    """The program on a pseudo-terminal whose output a thread reads all the time, so
    that the program never waits on a full terminal; each chunk keeps its arrival time."""

    def __init__(self, path, name, cwd=None, args=(), env=None):
        self.name = name  # for messages
        environment = {**ENV, **(env or {})}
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
                if cwd:
                    os.chdir(cwd)
                os.execve(path, [path, *args], environment)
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

    def last_output_after(self, mark):
        """Arrival time of the last chunk after mark, or None."""
        with self.arrived:
            return self.chunks[-1][0] if len(self.chunks) > mark else None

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
        sys.exit(f"{self.name} never stopped writing to the terminal")

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15; the split starts at field 3.
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def scheduled(self):
        """Time on a CPU of all the program's threads, counted by the scheduler in
        nanoseconds rather than in clock ticks, and the times they were put on a
        CPU (each wake-up is one); None without schedstat."""
        total, runs = 0, 0
        try:
            for path in glob.glob(f"/proc/{self.pid}/task/*/schedstat"):
                with open(path) as f:
                    fields = f.read().split()
                total += int(fields[0])
                runs += int(fields[2])
        except (OSError, ValueError, IndexError):
            return None
        return (total, runs) if total else None

    def cpu_percent(self, seconds):
        """CPU use over seconds, in percent of one core."""
        return self.cpu_percents(seconds)[0]

    def cpu_percents(self, seconds):
        """CPU use over seconds in percent of one core, by clock ticks and by the
        scheduler's count, and wake-ups a second (both None without schedstat)."""
        cpu, run, start = self.cpu_seconds(), self.scheduled(), time.perf_counter()
        time.sleep(seconds)
        cpu_after, run_after = self.cpu_seconds(), self.scheduled()
        elapsed = time.perf_counter() - start
        by_scheduler = wakeups = None
        if run is not None and run_after is not None:
            by_scheduler = (run_after[0] - run[0]) / 1e9 / elapsed * 100
            wakeups = (run_after[1] - run[1]) / elapsed
        return (cpu_after - cpu) / elapsed * 100, by_scheduler, wakeups

    def wait_exit(self, timeout=3.0):
        """The exit status once the program ends within timeout, or None."""
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                self.reader.join(1)
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.02)
        return None

    def stop(self):
        """Ends the program if it still runs (a measurement gave up half way)."""
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.pid = None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def latency(program, data):
    """Seconds from writing data to the first output after it, on a settled screen."""
    program.settle()
    mark = program.mark()
    sent = time.perf_counter()
    program.send(data)
    arrived = program.first_output_after(mark)
    if arrived is None:
        sys.exit(f"no output answered {data!r}")
    return arrived - sent


def click(program, column, row):
    program.send(press(column, row))
    time.sleep(0.03)
    program.send(release(column, row))
