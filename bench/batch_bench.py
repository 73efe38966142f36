#!/usr/bin/env python3
"""One zorraw conversion in folders of 1,000 to 200,000 entries, against cp of the
same RAW in the same folder: what a batch over a big folder of screenshots pays
for each picture. The RAW is named in several ways: an 8.3 name, a long name and a
short mixed-case name as spelled, a long name by its alias, a long name in other
letters than the host's, a long name that is not there; and a PCX that replaces
an older one (also one of noise, larger than its RAW), against cp over an older
copy. Runs of the contenders alternate; each writes a new file every run (but
the replacing ones). Prints the median times, the ratio to cp and, where strace
is installed, the system calls and folder reads (getdents64) of one run.

    bench/batch_bench.py [build-dir] [runs] [other-build-dir...]
        (default: build/release, 31; other builds run alternated with the first)

BATCH_SIZES=1000,10000 picks the folder sizes.
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = tuple(int(s) for s in os.environ.get("BATCH_SIZES", "1000,10000,50000,200000").split(","))

# name: zorraw's arguments, its status on success, the files it makes (removed
# before each run; none: an older one is replaced), the RAW cp copies.
CASES = {
    "8.3 name": (["pic001", "/c"], 1, ["pic001.pcx"], "PIC001.RAW"),
    "long name": (["Zorvanis screenshot.raw", "/c"], 1, ["zorvanis screenshot.pcx"], "Zorvanis screenshot.raw"),
    "mixed case": (["Zorvanis.raw", "/c"], 1, ["zorvanis.pcx"], "Zorvanis.raw"),
    "alias": (["ZORVAN~1.RAW", "/c"], 1, ["zorvanis screenshot.pcx"], "Zorvanis screenshot.raw"),
    "other letters": (["ZORVANIS Screenshot.RAW", "/c"], 1, ["zorvanis screenshot.pcx"], "Zorvanis screenshot.raw"),
    "missing long": (["Missing screenshot.raw", "/c"], 0, [], "Zorvanis screenshot.raw"),
    "replacing": (["pic001", "/c"], 1, None, "PIC001.RAW"),
    "replacing big": (["noise", "/c"], 1, None, "NOISE.RAW"),  # a PCX larger than its RAW
}


def fill(folder, entries):
    """The samples and others up to entries: half long names, half 8.3 names."""
    for i in range(entries - 4):
        name = f"Screenshot of level {i:06d}.raw" if i % 2 else f"P{i:06d}.RAW"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")


def timed(argv, cwd):
    start = time.perf_counter()
    status = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, status


def system_calls(argv, cwd):
    """All system calls of one run, and its getdents64 calls; None without strace."""
    strace = shutil.which("strace")
    if not strace:
        return None
    out = os.path.join(cwd, ".strace.txt")
    subprocess.run([strace, "-f", "-c", "-o", out] + argv, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(out) as f:
        text = f.read()
    os.remove(out)
    total = re.search(r"^100\.00\s+\S+\s+(?:\S+\s+)?(\d+)\s+(?:\d+\s+)?total$", text, re.M)
    dents = re.search(r"^\s*\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?getdents64$", text, re.M)
    return int(total.group(1)) if total else 0, int(dents.group(1)) if dents else 0


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 31
    builds = [build] + [os.path.abspath(b) for b in sys.argv[3:]]
    zorsample = os.path.join(build, "zorsample")
    cp = "/bin/cp" if os.access("/bin/cp", os.X_OK) else shutil.which("cp")
    for b in builds:
        if not os.access(os.path.join(b, "zorraw"), os.X_OK):
            sys.exit(f"build zorraw first (looked in {b})")
    if not os.access(zorsample, os.X_OK):
        sys.exit(f"build zorsample first (looked in {build})")
    label = {b: (f"zorraw[{i}]" if len(builds) > 1 else "zorraw") for i, b in enumerate(builds)}
    if len(builds) > 1:
        for b in builds:
            print(f"{label[b]} is {b}")
    print(f"One conversion in a folder of N entries, {runs} runs each, alternated, median wall time "
          "(target 1.3x cp at most; 1.1x for replacing):")
    for entries in SIZES:
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([zorsample, work, "1"], check=True, stdout=subprocess.DEVNULL)
            raw = os.path.join(work, "PIC001.RAW")
            for other in ("Zorvanis screenshot.raw", "Zorvanis.raw"):
                shutil.copyfile(raw, os.path.join(work, other))
            with open(os.path.join(work, "NOISE.RAW"), "wb") as f:
                f.write(random.Random(1).randbytes(640 * 480 * 3))
            fill(work, entries)
            print(f"  {entries} entries:")
            for case, (args, ok_status, made, copied) in CASES.items():
                contenders = {label[b]: ([os.path.join(b, "zorraw")] + args, ok_status, made) for b in builds}
                contenders["cp"] = ([cp, copied, "copy.raw"], 0, None if made is None else ["copy.raw"])
                times = {name: [] for name in contenders}
                for run in range(runs + 2):  # the first two warm the caches
                    for name, (argv, status_wanted, outputs) in contenders.items():
                        for output in outputs or []:
                            if os.path.exists(os.path.join(work, output)):
                                os.remove(os.path.join(work, output))
                        spent, status = timed(argv, work)
                        if status != status_wanted:
                            sys.exit(f"{name} failed with status {status} for the {case} at {entries} entries")
                        if run >= 2:
                            times[name].append(spent)
                median = {name: statistics.median(t) for name, t in times.items()}
                line = f"    {case:14s} cp {median['cp'] * 1000:7.2f} ms"
                for b in builds:
                    calls = system_calls(contenders[label[b]][0], work)
                    for output in made or []:
                        if os.path.exists(os.path.join(work, output)):
                            os.remove(os.path.join(work, output))
                    line += f" | {label[b]} {median[label[b]] * 1000:7.2f} ms, {median[label[b]] / median['cp']:5.2f}x"
                    if calls:
                        line += f", {calls[0]:5d} calls, {calls[1]:4d} getdents64"
                print(line, flush=True)


if __name__ == "__main__":
    main()
