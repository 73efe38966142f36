#!/usr/bin/env python3
"""The Load dialog of zorrawm over folders of 1,000 to 100,000 files (half long
names, half 8.3 names), against `dialog --fselect` on the same folder, both in a
pseudo-terminal. For zorrawm, in each run a new program opens the dialog twice:
the time from the release of Load to the dialog's last output, and the CPU the
program spent on it, for the first opening (the folder not read yet) and for the
second. For dialog: the same from its start, less what a run of it in an empty
folder just before takes (its start-up). A screen counts as drawn once nothing
has come for half a second, so that a late redraw is counted in. Peak memory of
each (VmHWM), and the bytes a file it takes above its peak in an empty folder.
Medians of the runs, and of the paired ratios of zorrawm to dialog (first
opening, peak memory). The two programs' runs alternate; the range of the first
openings is given in brackets.

    bench/file_dialog_peer_bench.py [build-dir] [runs]      (default: build/release, 7)
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

from pty_program import PtyProgram, latency, press, release
from zorrawm_idle_bench import LOAD, Zorrawm

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (1000, 10000, 50000, 100000)
LATE = 0.5  # seconds of quiet after which a screen counts as drawn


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


def open_load_dialog(program):
    """Seconds from the release of Load to the dialog's last output."""
    latency(program, press(*LOAD))
    program.settle()
    mark = program.mark()
    sent = time.perf_counter()
    program.send(release(*LOAD))
    deadline = sent + 60
    while b"Load RAW" not in program.output_since(mark):
        if time.perf_counter() > deadline:
            sys.exit("releasing Load opened no Load dialog")
        time.sleep(0.005)
    program.settle(quiet=LATE)
    return program.last_output_after(mark) - sent


def zorrawm_opening(zorrawm, folder):
    """Wall and CPU seconds of the first opening of the dialog in a program that
    has not read the folder yet, and of the second opening; the peak memory in KiB."""
    times = []
    program = Zorrawm(zorrawm, folder)
    try:
        for _ in range(2):
            cpu = run_nanoseconds(program)
            times.append(open_load_dialog(program))
            times.append((run_nanoseconds(program) - cpu) / 1e9)
            program.send(b"\x1b")
            program.settle()
        peak = peak_kib(program.pid)
    finally:
        if program.finish() is None:
            print("zorrawm did not end on q", file=sys.stderr)
    return (*times, peak)


def peer_showing(dialog, folder):
    """Wall and CPU seconds of dialog --fselect up to its settled screen; its peak in KiB."""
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
        program.settle(quiet=LATE)
        return program.last_output_after(0) - start, run_nanoseconds(program) / 1e9, peak_kib(program.pid)
    finally:
        program.stop()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    zorrawm = os.path.join(build, "zorrawm")
    if not os.access(zorrawm, os.X_OK):
        sys.exit(f"build zorrawm first (looked in {build})")
    dialog = shutil.which("dialog")
    if not dialog:
        print("dialog is not installed (Debian package dialog): zorrawm alone")
    median = statistics.median
    with tempfile.TemporaryDirectory() as empty:
        empty_peak = median(zorrawm_opening(zorrawm, empty)[4] for _ in range(3))
        empty_peer_peak = median(peer_showing(dialog, empty)[2] for _ in range(3)) if dialog else 0
        print(f"The Load dialog over a folder of N files, medians of {runs} runs "
              f"(peak in an empty folder: zorrawm {empty_peak / 1024:.1f} MiB"
              + (f", dialog {empty_peer_peak / 1024:.1f} MiB" if dialog else "") + "):")
        for count in SIZES:
            with tempfile.TemporaryDirectory() as folder:
                fill(folder, count)
                os.sync()  # the new files' write-back is not to fall on the first runs
                # One run of each in turn, dialog's start-up next to its run, so
                # that a change in the machine's load falls on all alike.
                ours, theirs = [], []
                for _ in range(runs):
                    ours.append(zorrawm_opening(zorrawm, folder))
                    if dialog:
                        base = peer_showing(dialog, empty)
                        run = peer_showing(dialog, folder)
                        theirs.append((max(run[0] - base[0], 1e-4), max(run[1] - base[1], 1e-4), run[2]))
                wall, cpu, again, again_cpu, peak = (median(run[i] for run in ours) for i in range(5))
                walls = [run[0] for run in ours]
                print(f"  {count:6d} files: zorrawm first {wall * 1000:6.1f} ms "
                      f"({min(walls) * 1000:.1f}-{max(walls) * 1000:.1f}, CPU {cpu * 1000:6.1f} ms), "
                      f"again {again * 1000:6.1f} ms (CPU {again_cpu * 1000:6.1f} ms), "
                      f"peak {peak / 1024:5.1f} MiB ({(peak - empty_peak) * 1024 / count:5.1f} B a file)")
                if dialog:
                    net_wall, net_cpu, peer_peak = (median(run[i] for run in theirs) for i in range(3))
                    nets = [run[0] for run in theirs]
                    time_ratio = median(ours[i][0] / theirs[i][0] for i in range(runs))
                    cpu_ratio = median(ours[i][1] / theirs[i][1] for i in range(runs))
                    memory_ratio = median(ours[i][4] / theirs[i][2] for i in range(runs))
                    print(f"  {'':6s}        dialog --fselect net {net_wall * 1000:6.1f} ms "
                          f"({min(nets) * 1000:.1f}-{max(nets) * 1000:.1f}, CPU {net_cpu * 1000:6.1f} ms), "
                          f"peak {peer_peak / 1024:5.1f} MiB ({(peer_peak - empty_peer_peak) * 1024 / count:5.1f} "
                          f"B a file); zorrawm/dialog: first opening {time_ratio:.2f}x (CPU {cpu_ratio:.2f}x), "
                          f"peak memory {memory_ratio:.2f}x")
    print("Targets: 10,000 files <= 30 ms, 50,000 <= 150 ms; at every size the first opening no slower "
          "than dialog --fselect and the peak memory no more than its")


if __name__ == "__main__":
    main()
