#!/usr/bin/env python3
"""Runs zorrawm in a pseudo-terminal, in a temporary directory of sample
screenshots, and measures the CPU it takes and how often it wakes while nothing
happens (at its main window, in the open Load dialog, in a message box), the time from a click or a key
to the first bytes of the screen's answer, and the time the Load dialog takes to
open on a directory of 10,000 files with long names. Beside it, where they are
installed, the wake-ups of `dialog --msgbox`, `dialog --fselect` and `mc`, idle
in the same terminal. Prints a table; the targets are under 2% of one core and no
wake-up while waiting (none is due: no hooked timer, no pending Escape), under
20 ms from input to output and under 150 ms for the dialog over 10,000 files.

    bench/zorrawm_idle_bench.py [build-dir] [seconds]      (default: build/release, 3)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from pty_program import COLUMNS, ROWS, PtyProgram, click, latency, press, release

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLICKS = 10
KEYS = 20
LARGE_DIRECTORY = 10_000
LARGE_OPENINGS = 5

# Cells of zorrawm, from 1.
LOAD = (15, 22)      # the Load button, columns 11-20, rows 21-23
CONVERT = (47, 22)   # the Convert button, columns 42-52
NAME_FIELD = (25, 7)  # the dialog's name field, its window at column 20, row 5


class Zorrawm(PtyProgram):
    def __init__(self, path, cwd):
        super().__init__(path, "zorrawm", cwd)
        if self.first_output_after(0, timeout=5) is None:
            self.stop()
            sys.exit("zorrawm showed nothing")
        self.settle()

    def open_load_dialog(self, timeout=1.0):
        """Clicks Load and waits for the dialog: seconds from the press to the
        first output, from the release to the first output and from the release to
        the last output before the screen settles."""
        pressed = latency(self, press(*LOAD))
        self.settle()
        mark = self.mark()
        sent = time.perf_counter()
        self.send(release(*LOAD))
        first = self.first_output_after(mark, timeout)
        if first is None:
            sys.exit("releasing Load drew nothing")
        # Listing a large directory may leave a gap longer than the quiet time
        # between the button's redraw and the dialog, so the dialog is waited for.
        deadline = sent + max(timeout, 30)
        while b"Load RAW" not in self.output_since(mark):
            if time.perf_counter() > deadline:
                sys.exit("releasing Load opened no Load dialog")
            time.sleep(0.005)
        self.settle()
        return pressed, first - sent, self.last_output_after(mark) - sent

    def finish(self):
        """Quits by the key q at the main window; the exit status, or None if it had
        to be killed."""
        self.send(b"q")
        status = self.wait_exit()
        if status is None:
            self.stop()
        return status


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    path, zorsample = os.path.join(build, "zorrawm"), os.path.join(build, "zorsample")
    if not all(os.access(p, os.X_OK) for p in (path, zorsample)):
        sys.exit(f"build zorrawm and zorsample first (looked in {build})")

    with tempfile.TemporaryDirectory() as work:
        subprocess.run([zorsample, work, "3"], check=True, stdout=subprocess.DEVNULL)
        program = Zorrawm(path, work)
        try:
            cpu, times = measure(program, seconds)
        finally:
            program.stop()

        large = os.path.join(work, "many")
        os.mkdir(large)
        for i in range(LARGE_DIRECTORY):
            open(os.path.join(large, f"Zorvanis screenshot of the long night {i:05d}.raw"), "w").close()
        program = Zorrawm(path, large)
        try:
            measure_large(program, seconds, cpu, times)
        finally:
            program.stop()
        peers = measure_peers(work, seconds)
    report(cpu, times, seconds, peers)


def measure(program, seconds):
    cpu = {}
    times = {name: [] for name in ("a press on Load", "a release on Load", "a key in the name field",
                                   "Escape in the dialog", "open: 3 files")}

    cpu["main window"] = program.cpu_percents(seconds)

    for attempt in range(CLICKS):
        pressed, first, drawn = program.open_load_dialog()
        times["a press on Load"].append(pressed)
        times["a release on Load"].append(first)
        times["open: 3 files"].append(drawn)
        if attempt == 0 and b"pic001.raw" not in program.output_since(0).lower():
            sys.exit("the Load dialog lists no sample file")
        if attempt < CLICKS - 1:
            times["Escape in the dialog"].append(latency(program, b"\x1b"))
            program.settle()

    cpu["Load dialog"] = program.cpu_percents(seconds)

    # Alternately a letter and a backspace, so the field never fills up.
    click(program, *NAME_FIELD)
    program.settle()
    for i in range(KEYS):
        times["a key in the name field"].append(latency(program, b"x" if i % 2 == 0 else b"\x7f"))
    times["Escape in the dialog"].append(latency(program, b"\x1b"))
    program.settle()

    # Convert before any Load: the dialog takes the typed name, and writing the PCX
    # without a picture fails with a message box.
    mark = program.mark()
    click(program, *CONVERT)
    program.settle()
    if b"Convert to PCX" not in program.output_since(mark):
        sys.exit("clicking Convert opened no dialog")
    click(program, *NAME_FIELD)
    program.settle()
    program.send(b"out.pcx")
    program.settle()
    mark = program.mark()
    program.send(b"\r")
    program.settle()
    if b"Convert Error" not in program.output_since(mark):
        sys.exit("converting without a RAW file showed no Convert Error box")
    cpu["message box"] = program.cpu_percents(seconds)
    program.send(b"\r")
    program.settle()

    status = program.finish()
    if status != 1:
        sys.exit(f"zorrawm did not end by the key q with status 1 (status {status})")
    return cpu, times


def measure_large(program, seconds, cpu, times):
    first, drawn = [], []
    for attempt in range(LARGE_OPENINGS):
        _, release_to_output, release_to_quiet = program.open_load_dialog(timeout=30)
        first.append(release_to_output)
        drawn.append(release_to_quiet)
        if attempt < LARGE_OPENINGS - 1:
            program.send(b"\x1b")
            program.settle()
    cpu[f"Load dialog, {LARGE_DIRECTORY:,} files"] = program.cpu_percents(seconds)
    program.send(b"\x1b")
    program.settle()
    times[f"open: {LARGE_DIRECTORY:,} files"] = drawn
    times[f"release, {LARGE_DIRECTORY:,} files"] = first
    status = program.finish()
    if status != 1:
        sys.exit(f"zorrawm did not end by the key q with status 1 (status {status})")


# Programs that wait for the user as zorrawm does, where installed: their command
# and what shows that they have drawn.
PEERS = (
    ("dialog --msgbox", ["dialog", "--msgbox", "Nothing to convert.", "6", "40"], b"Nothing to convert."),
    ("dialog --fselect", ["dialog", "--fselect", "./", "14", "60"], b"Files"),
    ("mc", ["mc", "--nosubshell"], b"UP--DIR"),
)


def measure_peers(work, seconds):
    """CPU and wake-ups of each peer installed, idle for seconds after it has drawn."""
    found = {}
    for name, command, drawn in PEERS:
        path = shutil.which(command[0])
        if path is None:
            continue
        # Its settings in a home of its own, so that none of the user's are read or written.
        home = os.path.join(work, "home-" + command[0])
        os.makedirs(home, exist_ok=True)
        program = PtyProgram(path, name, work, command[1:], env={"HOME": home})
        try:
            deadline = time.perf_counter() + 10
            while drawn not in program.output_since(0):
                if time.perf_counter() > deadline:
                    sys.exit(f"{name} drew nothing")
                time.sleep(0.01)
            program.settle()
            found[name] = program.cpu_percents(seconds)
        finally:
            program.stop()
    return found


def report(cpu, times, seconds, peers):
    tick = 100 / (os.sysconf("SC_CLK_TCK") * seconds)
    print(f"zorrawm in a {COLUMNS}x{ROWS} pseudo-terminal, {seconds:g} s a state "
          f"(CPU counted in clock ticks, one is {tick:.2f}%, and by the scheduler in ns):")
    print(f"  {'state':<34} {'ticks (% of a core)':>20} {'scheduler (%)':>14} {'wake-ups/s':>11}")
    for state, (ticks, scheduled, wakeups) in cpu.items():
        shown = f"{scheduled:14.3f}" if scheduled is not None else f"{'n/a':>14}"
        woken = f"{wakeups:11.1f}" if wakeups is not None else f"{'n/a':>11}"
        print(f"  {state:<34} {ticks:20.2f} {shown} {woken}")
    for name, (ticks, scheduled, wakeups) in peers.items():
        shown = f"{scheduled:14.3f}" if scheduled is not None else f"{'n/a':>14}"
        woken = f"{wakeups:11.1f}" if wakeups is not None else f"{'n/a':>11}"
        print(f"  {name + ', idle':<34} {ticks:20.2f} {shown} {woken}")

    def row(name, label):
        values = times[name]
        print(f"  {label:<34} {statistics.median(values) * 1000:10.2f} {max(values) * 1000:8.2f}"
              f"   ({len(values)} samples)")

    print(f"  {'input to first output':<34} {'median ms':>10} {'max ms':>8}")
    inputs = ("a press on Load", "a release on Load", "a key in the name field", "Escape in the dialog")
    for name in inputs:
        row(name, name)
    row(f"release, {LARGE_DIRECTORY:,} files", f"a release on Load, {LARGE_DIRECTORY:,} files")
    print(f"  {'release on Load to a quiet dialog':<34} {'median ms':>10} {'max ms':>8}")
    for files in ("3", f"{LARGE_DIRECTORY:,}"):
        row(f"open: {files} files", f"{files} files")

    worst_ticks = max(ticks for ticks, _, _ in cpu.values())
    scheduled = [s for _, s, _ in cpu.values() if s is not None]
    worst_scheduled = f" ({max(scheduled):.3f}% by the scheduler)" if scheduled else ""
    wakeups = [w for _, _, w in cpu.values() if w is not None]
    worst_wakeups = f"{max(wakeups):.1f}" if wakeups else "n/a"
    # A lone Escape is held back until no sequence can follow it, so it is told apart.
    worst_latency = max(max(times[name]) for name in inputs[:3]) * 1000
    escape = max(times["Escape in the dialog"]) * 1000
    large = statistics.median(times[f"open: {LARGE_DIRECTORY:,} files"]) * 1000
    peer_wakeups = [w for _, _, w in peers.values() if w is not None]
    beside = f", {max(peer_wakeups):.1f} for {', '.join(peers)}" if peer_wakeups else ""
    print(f"at most {worst_ticks:.2f}% of a core while waiting{worst_scheduled} (target under 2%) and "
          f"{worst_wakeups} wake-ups a second (target 0{beside}); "
          f"at most {worst_latency:.2f} ms from a click or a typed key to output and {escape:.2f} ms "
          f"from a lone Escape (target under 20 ms); the dialog over {LARGE_DIRECTORY:,} files "
          f"in {large:.1f} ms (median; target under 150 ms)")

if __name__ == "__main__":
    main()
