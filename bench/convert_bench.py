#!/usr/bin/env python3
"""Times zorraw converting RAW screenshots to PCX, as whole processes, against its
peers on the same RAW: cp copying it to a new file (the floor for any tool that
reads the RAW and writes a file), a plain buffered C loop (plain_convert.c, built
here with cc -O2: per-line planes, fwrite, no SIMD), and on the game scene
ImageMagick and netpbm.

Content kinds: a photo-like (noisy) picture, a gradient, a flat UI screen, a game
scene from zorsample, and 50 photo-like pictures stacked in one RAW. The tools take
turns run by run (the order rotating each round), so that a machine busy with other
work slows them alike; each run writes a new file. Prints median wall times, their
ratios, the spread of the runs, and zorraw's peak memory; asserts nothing.

    bench/convert_bench.py [build-dir] [runs] [--baseline OTHER-ZORRAW]
                                                (default: build/release, 31)

--baseline adds another zorraw build (an older one, say) to every round.
"""
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 640, 480
STACKED = 50


def find(tool):
    # Prefer the packaged binary over any wrapper script earlier on PATH.
    packaged = os.path.join("/usr/bin", tool)
    return packaged if os.access(packaged, os.X_OK) else shutil.which(tool)


def photo_like(seed):
    """Smooth shapes under sensor-like noise: neighbouring samples nearly always differ."""
    rnd = random.Random(seed)
    out = bytearray(WIDTH * HEIGHT * 3)
    i = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            base = 128 + 90 * math.sin(x / 47.0 + y / 31.0) + 30 * math.cos(x / 13.0 - y / 29.0)
            for c in range(3):
                out[i] = max(0, min(255, int(base + c * 20 + rnd.gauss(0, 6))))
                i += 1
    return bytes(out)


def gradient():
    out = bytearray(WIDTH * HEIGHT * 3)
    i = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            out[i:i + 3] = bytes((x * 255 // (WIDTH - 1), y * 255 // (HEIGHT - 1), (x + y) * 255 // (WIDTH + HEIGHT - 2)))
            i += 3
    return bytes(out)


def flat_ui():
    """A desktop, a title bar, a window with lines of text-like strokes, a status bar."""
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            if y < 24:
                c = (0, 0, 128)
            elif y >= 456:
                c = (192, 192, 192)
            elif 100 < x < 540 and 100 < y < 380:
                c = (0, 0, 0) if y % 16 < 2 and 120 < x < 500 and (x // 9) % 5 else (255, 255, 255)
            else:
                c = (0, 128, 128)
            row += bytes(c)
        rows.append(bytes(row))
    return b"".join(rows)


def stacked(picture):
    """STACKED pictures in one RAW, each the picture shifted by a different amount."""
    size = len(picture)
    parts = []
    for k in range(STACKED):
        shift = (k * 7919 * 3) % size
        parts.append(picture[shift:] + picture[:shift])
    return b"".join(parts)


def alternated(contenders, cwd, runs):
    """Median and spread of each contender's wall time, the contenders taking turns.

    Each contender is (argv, output file, expected status); its output is removed
    before each run, untimed."""
    names = list(contenders)
    times = {name: [] for name in names}
    devnull = os.open(os.devnull, os.O_WRONLY)
    here = os.getcwd()
    os.chdir(cwd)  # posix_spawn starts each in this process's directory
    try:
        for rnd in range(runs + 2):  # the first two rounds warm the caches, untimed
            order = names[rnd % len(names):] + names[:rnd % len(names)]
            for name in order:
                argv, output, status = contenders[name]
                if output:
                    try:
                        os.remove(output)
                    except FileNotFoundError:
                        pass
                start = time.perf_counter()
                pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
                _, code = os.waitpid(pid, 0)
                elapsed = time.perf_counter() - start
                if os.waitstatus_to_exitcode(code) != status:
                    sys.exit(f"{name} failed with status {os.waitstatus_to_exitcode(code)}")
                if rnd >= 2:
                    times[name].append(elapsed)
    finally:
        os.chdir(here)
        os.close(devnull)
    result = {}
    for name in names:
        q = statistics.quantiles(times[name], n=4)
        med = statistics.median(times[name])
        result[name] = (med, (q[2] - q[0]) / med)
    return result


def peak_memory_kib(argv, cwd):
    """Peak resident memory of a command, as GNU time reports it.

    A process forked from this interpreter would inherit its size in the count, so
    the small time program starts the command instead."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def report(title, result, per=1, unit="ms"):
    print(title, flush=True)
    for name, (med, spread) in result.items():
        print(f"  {name:<18} {med * 1000 / per:8.2f} {unit}   (quartiles {spread * 100:4.1f} % of the median apart)")
    zor = result["zorraw"][0]
    line = f"  zorraw: {zor / result['cp'][0]:.2f}x cp, {zor / result['plain loop'][0]:.2f}x the plain loop"
    if "zorraw (baseline)" in result:
        line += f"; the baseline {result['zorraw (baseline)'][0] / result['cp'][0]:.2f}x cp, " \
                f"{result['zorraw (baseline)'][0] / result['plain loop'][0]:.2f}x the plain loop"
    print(line)


def main():
    args = sys.argv[1:]
    baseline = None
    if "--baseline" in args:
        at = args.index("--baseline")
        baseline = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    build = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "release"))
    runs = int(args[1]) if len(args) > 1 else 31
    zorraw = os.path.join(build, "zorraw")
    zorsample = os.path.join(build, "zorsample")
    convert, rawtoppm, ppmtopcx, cp, cc = find("convert"), find("rawtoppm"), find("ppmtopcx"), find("cp"), find("cc")
    if not all(os.access(p, os.X_OK) for p in (zorraw, zorsample)):
        sys.exit(f"build zorraw and zorsample first (looked in {build})")
    if baseline and not os.access(baseline, os.X_OK):
        sys.exit(f"no baseline zorraw at {baseline}")
    if not (convert and rawtoppm and ppmtopcx and cp and cc and os.access("/usr/bin/time", os.X_OK)):
        sys.exit("needs ImageMagick's convert, netpbm's rawtoppm and ppmtopcx, a C compiler and GNU time")

    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "plain_convert")
        subprocess.run([cc, "-O2", "-o", plain, os.path.join(ROOT, "bench", "plain_convert.c")], check=True)
        subprocess.run([zorsample, work, "1"], check=True, stdout=subprocess.DEVNULL)
        photo = photo_like(1998)
        contents = {"PHOTO": photo, "GRADIENT": gradient(), "FLATUI": flat_ui(), "STACKED": stacked(photo)}
        for name, data in contents.items():
            with open(os.path.join(work, name + ".RAW"), "wb") as f:
                f.write(data)

        def contenders(stem, peers):
            raw = stem + ".RAW"
            tools = {"zorraw": ([zorraw, stem, "/c"], stem.lower() + ".pcx", 1)}
            if baseline:
                tools["zorraw (baseline)"] = ([baseline, stem, "/c"], stem.lower() + ".pcx", 1)
            tools["plain loop"] = ([plain, raw, "plain.pcx"], "plain.pcx", 0)
            tools["cp"] = ([cp, raw, "copy.raw"], "copy.raw", 0)
            if peers:
                tools["ImageMagick"] = ([convert, "-size", "640x480", "-depth", "8", f"rgb:{raw}", "im.pcx"], "im.pcx", 0)
                tools["netpbm"] = (["/bin/sh", "-c", f"{rawtoppm} 640 480 {raw} | {ppmtopcx} -24bit > pbm.pcx"], "pbm.pcx", 0)
            return tools

        # zorraw and the plain loop must agree byte for byte before either is timed.
        for stem in ("PHOTO", "GRADIENT", "FLATUI", "PIC001", "STACKED"):
            for name, (argv, output, status) in contenders(stem, False).items():
                if name != "cp" and subprocess.run(argv, cwd=work, stdout=subprocess.DEVNULL).returncode != status:
                    sys.exit(f"{name} failed on {stem}")
            with open(os.path.join(work, stem.lower() + ".pcx"), "rb") as a, open(os.path.join(work, "plain.pcx"), "rb") as b:
                if a.read() != b.read():
                    sys.exit(f"zorraw and the plain loop write different PCX files for {stem}")

        print(f"{runs} runs of each tool, taking turns; median wall times of whole processes", flush=True)
        kinds = [("photo-like (noisy)", "PHOTO", False), ("gradient", "GRADIENT", False),
                 ("flat UI", "FLATUI", False), ("game scene (zorsample)", "PIC001", True)]
        results = {}
        for title, stem, peers in kinds:
            results[stem] = alternated(contenders(stem, peers), work, runs)
            report(f"One 640x480 screenshot, {title}:", results[stem])
        scene = results["PIC001"]
        print(f"  zorraw is {scene['ImageMagick'][0] / scene['zorraw'][0]:.2f}x as fast as ImageMagick, "
              f"{scene['netpbm'][0] / scene['zorraw'][0]:.2f}x as fast as netpbm")
        stack = alternated(contenders("STACKED", False), work, max(5, runs // 3))
        report(f"{STACKED} photo-like pictures stacked in one RAW, {max(5, runs // 3)} runs, per picture:", stack,
               per=STACKED, unit="ms a picture")
        peak = max(peak_memory_kib([zorraw, "PHOTO", "/c"], work) for _ in range(3))
        print(f"zorraw's peak memory: {peak / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
