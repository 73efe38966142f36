#!/usr/bin/env python3
"""Converts a sample screenshot with zorraw and, in the same run, with ImageMagick and
netpbm, as whole processes, and copies the same RAW to a new file with cp, the floor
for any tool that reads the RAW and writes a file; each writes a new file every run.
Prints the median times, their ratios and peak memory. Times come from hyperfine, peak memory from GNU time.

    bench/convert_bench.py [build-dir] [runs]      (default: build/release, 21)
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find(tool):
    # Prefer the packaged binary over any wrapper script earlier on PATH.
    packaged = os.path.join("/usr/bin", tool)
    return packaged if os.access(packaged, os.X_OK) else shutil.which(tool)


def median_times(commands, cwd, runs, prepares):
    """Median wall time of each command, timed by hyperfine without a shell in between;
    each command's untimed preparation runs before each of its runs."""
    prepare_args = [arg for p in prepares for arg in ("--prepare", shlex.join(p))]
    with tempfile.NamedTemporaryFile("r", suffix=".json") as report:
        subprocess.run(["hyperfine", "-N", "-i", "--style", "none", "--warmup", "3", "--runs", str(runs),
                        "--export-json", report.name] + prepare_args + [shlex.join(c) for c in commands],
                       cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        return [result["median"] for result in json.load(report)["results"]]


def peak_memory_kib(argv, cwd):
    """Peak resident memory of a command and its children, as GNU time reports it.

    A process forked from this interpreter would inherit its size in the count, so
    the small time program starts the command instead."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    zorraw = os.path.join(build, "zorraw")
    zorsample = os.path.join(build, "zorsample")
    convert, rawtoppm, ppmtopcx, cp = find("convert"), find("rawtoppm"), find("ppmtopcx"), find("cp")
    if not all(os.access(p, os.X_OK) for p in (zorraw, zorsample)):
        sys.exit(f"build zorraw and zorsample first (looked in {build})")
    if not (convert and rawtoppm and ppmtopcx and cp and shutil.which("hyperfine") and os.access("/usr/bin/time", os.X_OK)):
        sys.exit("needs ImageMagick's convert, netpbm's rawtoppm and ppmtopcx, hyperfine and GNU time")

    with tempfile.TemporaryDirectory() as work:
        subprocess.run([zorsample, work, "1"], check=True, stdout=subprocess.DEVNULL)
        contenders = {
            "zorraw": ([zorraw, "pic001", "/c"], 1),
            "ImageMagick": ([convert, "-size", "640x480", "-depth", "8", "rgb:PIC001.RAW", "im.pcx"], 0),
            "netpbm": (["/bin/sh", "-c", f"{rawtoppm} 640 480 PIC001.RAW | {ppmtopcx} -24bit > pbm.pcx"], 0),
            "cp": ([cp, "PIC001.RAW", "copy.raw"], 0),
        }
        outputs = {"zorraw": "pic001.pcx", "ImageMagick": "im.pcx", "netpbm": "pbm.pcx", "cp": "copy.raw"}
        for name, (argv, ok_status) in contenders.items():
            status = subprocess.run(argv, cwd=work, stdout=subprocess.DEVNULL).returncode
            if status != ok_status:
                sys.exit(f"{name} failed with status {status}")
        # Every run of each writes a new file: replacing an old one costs more, and
        # would cost each a different amount.
        prepares = [["rm", "-f", outputs[name]] for name in contenders]
        median = dict(zip(contenders, median_times([argv for argv, _ in contenders.values()], work, runs, prepares)))
        peaks = {name: max(peak_memory_kib(argv, work) for _ in range(3)) for name, (argv, _) in contenders.items()}
        pcx_size = os.path.getsize(os.path.join(work, "pic001.pcx"))

    print(f"Converting one 640x480 screenshot, {runs} runs each, median wall time:")
    for name in contenders:
        print(f"  {name:<12} {median[name] * 1000:8.2f} ms   peak memory {peaks[name] / 1024:6.2f} MiB")
    print(f"  zorraw's PCX: {pcx_size} bytes")
    speedup_im = median["ImageMagick"] / median["zorraw"]
    speedup_pbm = median["netpbm"] / median["zorraw"]
    print(f"zorraw is {speedup_im:.2f}x as fast as ImageMagick (target 4x), "
          f"{speedup_pbm:.2f}x as fast as netpbm (target 3x); "
          f"peak memory {peaks['zorraw'] / 1024:.2f} MiB (target under 4 MiB)")
    print(f"zorraw takes {median['zorraw'] / median['cp']:.2f}x the time of cp copying the same RAW (target 1.2x at most)")


if __name__ == "__main__":
    main()
