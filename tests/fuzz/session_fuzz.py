#!/usr/bin/env python3
"""Seeded session fuzzer of zorrawm: the built program in a pseudo-terminal, as a
job-control shell starts it, is sent random keys, bytes, SGR mouse events,
escape-sequence fragments, resizes and stop/continue signals. After each run:
no crash or sanitizer report, the program answers q within a second, no ZR*.TMP
left, the log well formed, the terminal as before (stty -a).

  session_fuzz.py --zorrawm PATH --zorsample PATH [--seconds N | --runs N] [--seed S]

The event lists in corpus/session_fuzz/*.events (faults found before) are played
first. Run i uses the seed S + i; a failing run is replayed with --seed <its seed> --runs 1
(the events are the same; their timing is as close as the machine allows)."""
import argparse
import ast
import fcntl
import glob
import os
import random
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

ROWS, COLUMNS = 25, 80
LOG_LINE = re.compile(r"^[ \d]\d:\d\d:\d\d\.\d\d - ")


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


class NotStarted(Exception):
    pass


class Session:
    """zorrawm in its own process group in the foreground of a terminal whose
    session leader waits for it, as a shell would: stops then really stop."""

    def __init__(self, exe, cwd, env):
        self.master, self.slave = os.openpty()
        set_size(self.slave, ROWS, COLUMNS)
        self.before = stty(self.slave)
        report_r, report_w = os.pipe()
        leader = os.fork()
        if leader == 0:
            try:
                os.close(self.master)
                os.close(report_r)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
                pid = os.fork()
                if pid == 0:
                    os.setpgid(0, 0)
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    signal.signal(signal.SIGHUP, signal.SIG_DFL)
                    for stream in (0, 1, 2):
                        os.dup2(self.slave, stream)
                    os.closerange(3, 1024)
                    try:
                        os.chdir(cwd)
                        os.execve(exe, [exe], env)
                    finally:
                        os._exit(127)
                os.setpgid(pid, pid)
                os.tcsetpgrp(self.slave, pid)
                os.write(report_w, b"%d\n" % pid)
                _, status = os.waitpid(pid, 0)
                os.write(report_w, b"%d\n" % os.waitstatus_to_exitcode(status))
            finally:
                os._exit(0)
        os.close(report_w)
        self.leader, self.report = leader, report_r
        pid = self._report_line(10)
        if pid is None:
            os.waitpid(leader, 0)
            for fd in (self.master, self.slave, self.report):
                os.close(fd)
            raise NotStarted("the session's leader ended or hung before it reported the program's pid")
        self.pid = int(pid)
        self.output = bytearray()
        self.done = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _report_line(self, timeout=None):
        data = b""
        end = None if timeout is None else time.monotonic() + timeout
        while not data.endswith(b"\n"):
            wait = None if end is None else max(0, end - time.monotonic())
            if not select.select([self.report], [], [], wait)[0]:
                return None
            chunk = os.read(self.report, 1)
            if not chunk:
                return None
            data += chunk
        return data.strip()

    def _read(self):
        while not self.done:
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                self.output += chunk
                del self.output[:-200000]

    def wait_for_window(self, timeout):
        """Until the program has taken the terminal: bytes typed before it has are
        the line discipline's (a Ctrl-S there stops its output until a Ctrl-Q, as
        for any program)."""
        end = time.monotonic() + timeout
        while b"\x1b[?1049h" not in self.output and time.monotonic() < end:
            time.sleep(0.01)

    def send(self, data):
        try:
            os.write(self.master, data)
        except OSError:
            pass

    def signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except ProcessLookupError:
            pass

    def wait_exit(self, timeout):
        """The program's exit code, or None while it still runs."""
        line = self._report_line(timeout)
        return None if line is None else int(line)

    def kill(self):
        for sig in (signal.SIGCONT, signal.SIGKILL):
            self.signal(sig)
        self.wait_exit(5)

    def close(self):
        self.done = True
        self.reader.join()
        os.waitpid(self.leader, 0)
        for fd in (self.master, self.slave, self.report):
            os.close(fd)


KEYS = [b"\t", b"\r", b"\x1b", b" ", b"Q", b"\x7f", b"\x08", b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D",
        b"\x1b[H", b"\x1b[F", b"\x1b[5~", b"\x1b[6~", b"\x1b[2~", b"\x1b[3~", b"\x1bOP", b"\x1bOQ", b"\x1b[15~",
        b"\x1b[1;5C", b"\x1b[1;2A", b"\x1b[Z", b"\x1bx", b"\x1bl", b"\x1bc", b"\x1bd", b"\x1be", b"\x0e", b"\x10"]
FRAGMENTS = [b"\x1b", b"\x1b[", b"\x1b[<", b"\x1b[<0;", b"\x1b[<0;5", b"\x1b[1;", b"\x1bO", b"\x1b[?", b"\x1b]0;",
             b"\x1bP", b"\x1b[200~", b"\x1b[201~", b"\x1b[M", b"\x1b[I", b"\x1b[O", b"\x1b[97;5u", b"\x1b[?1u",
             b"\x1b[" + b"9" * 40, b"\x1b[" + b";" * 30 + b"M", b"\x9b", b"\xc3", b"\xe2\x82"]


def mouse(rng, rows, columns):
    x = rng.randint(0, columns + 3)
    y = rng.randint(0, rows + 3)
    button = rng.choice([0, 0, 0, 1, 2, 32, 35, 64, 65, 4, 8, 16])
    if rng.random() < 0.6 and button in (0, 1, 2):
        # A click, or two for a choice in a list.
        click = b"\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm" % (button, x, y, button, x, y)
        return click * (2 if rng.random() < 0.3 else 1)
    return b"\x1b[<%d;%d;%d%s" % (button, x, y, rng.choice([b"M", b"m"]))


def events(rng, names):
    """The run's events: (kind, value, pause in seconds after it)."""
    out = []
    rows, columns = ROWS, COLUMNS
    last_stop = -10
    for i in range(rng.randint(20, 250)):
        r = rng.random()
        if r < 0.22:
            e = ("bytes", mouse(rng, rows, columns))
        elif r < 0.30:
            # A click on Load, Display or Convert of the main window, when in view.
            x, y = rng.choice([(14, 22), (14, 22), (30, 22), (45, 22), (45, 22)])
            e = ("bytes", b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x, y, x, y))
        elif r < 0.55:
            e = ("bytes", rng.choice(KEYS))
        elif r < 0.63:
            e = ("bytes", bytes(rng.choice(b"abcdefghijklmnoprstuvwxyz.0123456789~\\/*?: ") for _ in range(rng.randint(1, 12))))
        elif r < 0.70:
            name = rng.choice(names)
            e = ("bytes", "".join(c.upper() if rng.random() < 0.5 else c for c in name).encode() + b"\r")
        elif r < 0.78:
            e = ("bytes", rng.choice(FRAGMENTS) + (rng.choice(KEYS) if rng.random() < 0.5 else b""))
        elif r < 0.85:
            # Ctrl-\\ only now and then: it ends the run (see play).
            e = ("bytes", bytes(b if b != 0x1C or rng.random() < 0.1 else 0x1D
                                for b in (rng.randrange(256) for _ in range(rng.randint(1, 8)))))
        elif r < 0.91:
            rows, columns = rng.choice([(ROWS, COLUMNS), (rng.randint(1, 60), rng.randint(1, 200)),
                                        (rng.randint(20, 30), rng.randint(70, 90))])
            e = ("resize", (rows, columns))
        elif r < 0.95 and i - last_stop >= 10:
            # A stop and a continue, apart: bursts are a fault known and mended elsewhere.
            last_stop = i
            e = ("stop", rng.choice(["TSTP", "TSTP", "STOP", "key"]))
        elif r < 0.955:
            e = ("bytes", b"q")  # rarely: the end, from wherever it is
        else:
            e = ("pause", None)
        pause = rng.choice([0, 0, 0.002, 0.01, 0.03, 0.1]) if e[0] != "pause" else rng.choice([0.2, 0.5])
        out.append((e[0], e[1], pause))
    return out


def play(session, evts):
    """The exit code when the program ended within the events (130 when Ctrl-C
    was among them, and 131 when Ctrl-\\ was, count as a clean end through its
    exit, and are given as 1)."""
    interrupted = quit_key = False
    session.wait_for_window(5)
    for kind, value, pause in evts:
        if kind == "bytes":
            session.send(value)
            interrupted = interrupted or b"\x03" in value
            quit_key = quit_key or b"\x1c" in value
        elif kind == "resize":
            set_size(session.slave, *value)
        elif kind == "stop":
            if value == "key":
                session.send(b"\x1a")
            else:
                session.signal(signal.SIGTSTP if value == "TSTP" else signal.SIGSTOP)
            time.sleep(0.05)
            session.signal(signal.SIGCONT)
            time.sleep(0.05)
        time.sleep(pause)
        code = session.wait_exit(0)
        if code is not None:
            clean = (code == 128 + signal.SIGINT and interrupted) or (code == 128 + signal.SIGQUIT and quit_key)
            return 1 if clean else code
    return None


def quit_program(session):
    """Back to the main window (Escape closes dialogs, boxes and the picture), then
    q; the exit code, or None when q was not answered within a second. A button
    still held is let go first: a press on a frame drags until the release."""
    set_size(session.slave, ROWS, COLUMNS)
    session.send(b"\x1b[<0;40;12m\x1b[<1;40;12m\x1b[<2;40;12m")
    for _ in range(2):
        session.signal(signal.SIGCONT)
        time.sleep(0.3)
        for _ in range(3):
            session.send(b"\x1b")
            time.sleep(0.2)
            code = session.wait_exit(0)
            if code is not None:
                return code
        session.send(b"q")
        code = session.wait_exit(1.0)
        if code is not None:
            return code
    return None


def where(pid):
    """What a program that does not answer is doing: its state and its stack."""
    try:
        state = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0]
    except OSError:
        state = "?"
    text = "process state " + state
    if shutil.which("gdb"):
        bt = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 25"],
                            capture_output=True, text=True, timeout=60).stdout
        text += "\n" + "\n".join(line for line in bt.splitlines() if line.startswith("#"))
    return text


def temp_files(folder):
    found = []
    for dirpath, dirnames, filenames in os.walk(folder):
        for n in filenames:
            if n.upper().startswith("ZR") and n.upper().endswith(".TMP"):
                found.append(os.path.join(dirpath, n))
    return found


def make_folder(folder, zorsample):
    subprocess.run([zorsample, folder, "3"], check=True, stdout=subprocess.DEVNULL)
    pic = os.path.join(folder, "PIC001.RAW")
    for d in ["SUB", "SUB/DEEPER", "Long Folder Name", "DIR.RAW", ".hidden"]:
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    data = open(pic, "rb").read()
    for name, size in [("long picture name.raw", None), ("Two.Dots.raw", 5000), ("sp ace.RAW", 1921),
                       ("\u00fcmlaut.raw", 100), (".hidden.raw", 10), ("a.", 0), ("UPPER.RAW", 3840),
                       ("upper.raw", 1920), ("SUB/SHOT.RAW", None), ("Long Folder Name/inner.raw", 2000),
                       ("EMPTY.RAW", 0)]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data if size is None else data[:size])
    os.symlink("PIC001.RAW", os.path.join(folder, "LINK.RAW"))
    os.symlink("..", os.path.join(folder, "SUB", "up"))
    return ["PIC001.RAW", "pic002.raw", "PIC003.RAW", "SUB\\SHOT.RAW", "LINK.RAW", "TWODOT~1.RAW", "EMPTY.RAW",
            "UPPER.RAW", "nothing.raw", "LONGPI~1.RAW", "..\\PIC001.RAW", "C:\\", "SUB", "A"]


def restore(folder, baseline):
    for dirpath, dirnames, filenames in os.walk(folder):
        for n in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            path = os.path.join(dirpath, n)
            if path not in baseline:
                os.unlink(path)


def check_log(path):
    try:
        lines = open(path, "rb").read().decode("latin-1").split("\r\n")
    except FileNotFoundError:
        return "no log"
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or "Opened Log File" not in lines[0]:
        return "the log does not begin with its opening"
    for line in lines:
        if not LOG_LINE.match(line):
            return "a malformed log line: %r" % line[:120]
    if "Closing log file..." not in lines[-1]:
        return "the log does not end with its closing: %r" % lines[-1][:120]
    return None


def one_run(seed, exe, folder, names, logs, evts=None):
    if evts is None:
        evts = events(random.Random(seed), names)
    for f in os.listdir(logs):
        os.unlink(os.path.join(logs, f))
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZORPC_")}
    env.update(TERM="xterm-256color", COLORTERM="truecolor",
               ASAN_OPTIONS="detect_leaks=1:exitcode=86:log_path=" + os.path.join(logs, "asan"),
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87:log_path=" + os.path.join(logs, "ubsan"))
    try:
        session = Session(exe, folder, env)
    except NotStarted as e:
        return [str(e)], len(evts), b"", evts
    faults = []
    try:
        code = play(session, evts)
        if code is None:
            code = quit_program(session)
            # A Ctrl-C or Ctrl-\ among the events may be acted on only now: typed
            # while a Ctrl-Z among them held the program stopped, it ends it once
            # the quit continues it.
            sent = b"".join(v for k, v, _ in evts if k == "bytes")
            if (code == 128 + signal.SIGINT and b"\x03" in sent) or (code == 128 + signal.SIGQUIT and b"\x1c" in sent):
                code = 1
            if code is None:
                cooked = termios.tcgetattr(session.slave)[3] & termios.ICANON
                faults.append("q not answered within a second%s\n" % (", the terminal cooked" if cooked else "") +
                              where(session.pid))
                session.kill()
        if code not in (None, 1) and not faults:
            faults.append("exit code %d" % code)
        set_size(session.slave, ROWS, COLUMNS)
        after = stty(session.slave)
        if after != session.before:
            faults.append("the terminal is not restored:\n%s\n%s" % (session.before, after))
    finally:
        session.close()
    for f in os.listdir(logs):
        faults.append("sanitizer report:\n" + open(os.path.join(logs, f), errors="replace").read()[-4000:])
    left = temp_files(folder)
    if left:
        faults.append("temporary files left: %s" % left)
    if not any(f.startswith("q not answered") for f in faults):
        problem = check_log(os.path.join(folder, "zorrawm.log"))
        if problem:
            faults.append(problem)
    return faults, len(evts), bytes(session.output[-3000:]), evts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zorrawm", required=True)
    parser.add_argument("--zorsample", required=True)
    parser.add_argument("--seconds", type=float)
    parser.add_argument("--runs", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", help="where reports of failing runs go")
    args = parser.parse_args()
    if args.seconds is None and args.runs is None:
        args.runs = 10
    work = args.work or tempfile.mkdtemp(prefix="zorsession.")
    os.makedirs(work, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="zorfolder.")
    logs = tempfile.mkdtemp(prefix="zorlogs.")
    names = make_folder(folder, os.path.abspath(args.zorsample))
    baseline = set()
    for dirpath, dirnames, filenames in os.walk(folder):
        baseline.update(os.path.join(dirpath, n) for n in filenames + dirnames)
    exe = os.path.abspath(args.zorrawm)
    start = time.monotonic()
    runs = total_events = 0
    failed = 0
    seed = args.seed
    # The regression set first: event lists that once found a fault.
    replays = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "session_fuzz", "*.events")))
    try:
        for path in replays:
            evts = [ast.literal_eval(line) for line in open(path) if line.startswith("(")]
            faults, n, screen, _ = one_run(0, exe, folder, names, logs, evts)
            runs += 1
            total_events += n
            if faults:
                failed += 1
                print("%s: FAULT: %s" % (os.path.basename(path), "; ".join(x.splitlines()[0] for x in faults)), flush=True)
            restore(folder, baseline)
        replayed = runs
        while True:
            if args.runs is not None and runs - replayed >= args.runs:
                break
            if args.seconds is not None and time.monotonic() - start >= args.seconds:
                break
            faults, n, screen, evts = one_run(seed, exe, folder, names, logs)
            runs += 1
            total_events += n
            if faults:
                failed += 1
                report = os.path.join(work, "seed-%d.txt" % seed)
                with open(report, "w") as f:
                    f.write("\n".join(faults) + "\n\nevents:\n")
                    f.write("\n".join(repr(e) for e in evts))
                    f.write("\n\nlast output:\n%r\n" % screen)
                print("seed %d: FAULT (%s): %s" % (seed, report, "; ".join(x.splitlines()[0] for x in faults)),
                      flush=True)
                for x in faults:
                    print(x[:3000], flush=True)
            restore(folder, baseline)
            seed += 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(logs, ignore_errors=True)
        if not args.work and not failed:
            shutil.rmtree(work, ignore_errors=True)
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    print("runs: %d events: %d cpu: %.1f seconds: %.0f failed: %d" %
          (runs, total_events, r.ru_utime + r.ru_stime, time.monotonic() - start, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
