#!/usr/bin/env python3
"""One zorraw conversion in folders of 4, 10,000 and 50,000 entries, against cp of
the same RAW in the same folder: what a batch over a big folder of screenshots pays
for each picture. Runs of the two tools alternate; each writes a new file every
run. Prints the median times and the ratio to cp for each folder.

    bench/batch_bench.py [build-dir] [runs]      (default: build/release, 31)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (4, 10000, 50000)


def fill(folder, entries):
    """The sample and entries - 1 others: half long names, half 8.3 names."""
    for i in range(entries - 1):
        name = f"Screenshot of level {i:05d}.raw" if i % 2 else f"P{i:05d}.RAW"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")


def timed(argv, cwd):
    start = time.perf_counter()
    status = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, status


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 31
    zorraw, zorsample = os.path.join(build, "zorraw"), os.path.join(build, "zorsample")
    cp = "/bin/cp" if os.access("/bin/cp", os.X_OK) else shutil.which("cp")
    if not all(os.access(p, os.X_OK) for p in (zorraw, zorsample)):
        sys.exit(f"build zorraw and zorsample first (looked in {build})")
    print(f"One conversion in a folder of N entries, {runs} runs each, alternated, median wall time:")
    for entries in SIZES:
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([zorsample, work, "1"], check=True, stdout=subprocess.DEVNULL)
            fill(work, entries)
            contenders = {
                "zorraw": ([zorraw, "pic001", "/c"], 1, "PIC001.PCX"),
                "cp": ([cp, "PIC001.RAW", "copy.raw"], 0, "copy.raw"),
            }
            times = {name: [] for name in contenders}
            for run in range(runs + 2):  # the first two warm the caches
                for name, (argv, ok_status, output) in contenders.items():
                    for made in (output, output.lower()):
                        if os.path.exists(os.path.join(work, made)):
                            os.remove(os.path.join(work, made))
                    spent, status = timed(argv, work)
                    if status != ok_status:
                        sys.exit(f"{name} failed with status {status} in the folder of {entries}")
                    if run >= 2:
                        times[name].append(spent)
            median = {name: statistics.median(t) for name, t in times.items()}
        print(f"  {entries:6d} entries: zorraw {median['zorraw'] * 1000:7.2f} ms, cp {median['cp'] * 1000:6.2f} ms, "
              f"ratio {median['zorraw'] / median['cp']:.2f}x (target 1.3x at most)")


if __name__ == "__main__":
    main()
