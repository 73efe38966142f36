#!/usr/bin/env python3
"""The Load dialog of zorrawm over folders of 1,000, 10,000 and 50,000 files (half
long names, half 8.3 names), against `dialog --fselect` on the same folder, both in
a pseudo-terminal. For zorrawm, in each run a new program opens the dialog twice:
the time from the release of Load to the dialog's last output, and the CPU the
program spent on it, for the first opening (the folder not read yet) and for the
second. For dialog: the same from its start, less what it takes in an empty
folder (its start-up). Peak memory of each (VmHWM). Medians; prints the ratios,
of the first opening to dialog. The two programs' runs alternate; the range of
the first openings is given in brackets.

    bench/file_dialog_peer_bench.py [build-dir] [runs]      (default: build/release, 7)
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

from pty_program import PtyProgram
from zorrawm_idle_bench import Zorrawm

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (1000, 10000, 50000)


def fill(folder, count):
    for i in range(count):
        name = f"Screenshot of level {i:05d}.raw" if i % 2 else f"P{i:05d}.RAW"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")


def run_nanoseconds(program):
    """CPU time of all the program's threads so far, in nanoseconds."""
    scheduled = program.scheduled()
    return scheduled[0] if scheduled else int(program.cpu_seconds() * 1e9)


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def zorrawm_opening(zorrawm, folder, runs):
    """Medians of wall and CPU seconds of the first opening of the dialog in a
    program that has not read the folder yet, and of the second opening; the
    peak memory."""
    first, first_cpu, again, again_cpu, peak = [], [], [], [], 0
    for _ in range(runs):
        program = Zorrawm(zorrawm, folder)
        try:
            for walls, cpus in ((first, first_cpu), (again, again_cpu)):
                cpu = run_nanoseconds(program)
                _, _, last = program.open_load_dialog(timeout=30)
                walls.append(last)
                cpus.append((run_nanoseconds(program) - cpu) / 1e9)
                program.send(b"\x1b")
                program.settle()
            peak = max(peak, peak_kib(program.pid))
        finally:
            if program.finish() is None:
                print("zorrawm did not end on q", file=sys.stderr)
    median = statistics.median
    return median(first), median(first_cpu), median(again), median(again_cpu), peak


def peer_showing(dialog, folder, runs):
    """Median wall and CPU seconds of dialog --fselect up to its settled screen."""
    walls, cpus, peak = [], [], 0
    for _ in range(runs):
        start = time.perf_counter()
        program = PtyProgram(dialog, "dialog", folder, ["--fselect", folder + "/", "20", "70"])
        try:
            if program.first_output_after(0, timeout=30) is None:
                sys.exit("dialog showed nothing")
            # Its start may draw before the listing is read: its lists are waited for.
            deadline = time.perf_counter() + 30
            while b"Files" not in program.output_since(0):
                if time.perf_counter() > deadline:
                    sys.exit("dialog showed no file list")
                time.sleep(0.002)
            program.settle()
            walls.append(program.last_output_after(0) - start)
            cpus.append(run_nanoseconds(program) / 1e9)
            peak = max(peak, peak_kib(program.pid))
        finally:
            program.stop()
    return statistics.median(walls), statistics.median(cpus), peak


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    zorrawm = os.path.join(build, "zorrawm")
    if not os.access(zorrawm, os.X_OK):
        sys.exit(f"build zorrawm first (looked in {build})")
    dialog = shutil.which("dialog")
    if not dialog:
        print("dialog is not installed (Debian package dialog): zorrawm alone")
    with tempfile.TemporaryDirectory() as empty:
        base = peer_showing(dialog, empty, runs) if dialog else None
    print(f"The Load dialog over a folder of N files, medians of {runs} runs:")
    median = statistics.median
    for count in SIZES:
        with tempfile.TemporaryDirectory() as folder:
            fill(folder, count)
            os.sync()  # the new files' write-back is not to fall on the first runs
            # One run of each in turn, so that a change in the machine's load
            # falls on both alike.
            ours, theirs = [], []
            for _ in range(runs):
                ours.append(zorrawm_opening(zorrawm, folder, 1))
                if dialog:
                    theirs.append(peer_showing(dialog, folder, 1))
            wall, cpu, again, again_cpu = (median(run[i] for run in ours) for i in range(4))
            peak = max(run[4] for run in ours)
            walls = [run[0] for run in ours]
            line = (f"  {count:6d} files: zorrawm first {wall * 1000:6.1f} ms "
                    f"({min(walls) * 1000:.1f}-{max(walls) * 1000:.1f}, CPU {cpu * 1000:6.1f} ms), "
                    f"again {again * 1000:6.1f} ms (CPU {again_cpu * 1000:6.1f} ms), peak {peak / 1024:5.1f} MiB")
            if dialog:
                peer_wall, peer_cpu = median(run[0] for run in theirs), median(run[1] for run in theirs)
                peer_peak = max(run[2] for run in theirs)
                net_wall, net_cpu = max(peer_wall - base[0], 1e-4), max(peer_cpu - base[1], 1e-4)
                nets = [run[0] - base[0] for run in theirs]
                line += (f"; dialog --fselect net {net_wall * 1000:7.1f} ms "
                         f"({min(nets) * 1000:.1f}-{max(nets) * 1000:.1f}, CPU {net_cpu * 1000:7.1f} ms), "
                         f"peak {peer_peak / 1024:5.1f} MiB; zorrawm/dialog {wall / net_wall:.2f}x "
                         f"(CPU {cpu / net_cpu:.2f}x), first opening")
            print(line)
    print("Targets: 10,000 files <= 30 ms, 50,000 <= 150 ms and <= 10 MiB, no slower than dialog --fselect")


if __name__ == "__main__":
    main()
