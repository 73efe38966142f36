#!/usr/bin/env python3
"""Shows a full screenshot in a terminal with zorraw /d (a key already waiting) and, in
the same run, with the chafa command-line tool showing a PNG of the same picture at
the same size, both as whole processes in a pseudo-terminal; prints the median times
and their ratio.

    bench/display_bench.py [build-dir] [runs]      (default: build/release, 15)
"""
import fcntl
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS, COLUMNS = 40, 100
ENV = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")


def run_in_terminal(argv, cwd, key=b""):
    """Runs argv with a pseudo-terminal as its standard streams; seconds and bytes written."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    os.write(master, key)
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, env=ENV, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    written = 0
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal is gone once the program ends
            break
        if not chunk:
            break
        written += len(chunk)
    proc.wait()
    elapsed = time.perf_counter() - start
    os.close(master)
    return elapsed, written, proc.returncode


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    zorraw, zorsample = os.path.join(build, "zorraw"), os.path.join(build, "zorsample")
    chafa, convert = shutil.which("chafa"), "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")
    if not (os.access(zorraw, os.X_OK) and chafa and convert):
        sys.exit("needs a built zorraw, the chafa tool and ImageMagick's convert")

    with tempfile.TemporaryDirectory() as work:
        subprocess.run([zorsample, work, "1"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([convert, "-size", "640x480", "-depth", "8", "rgb:PIC001.RAW", "pic001.png"], cwd=work, check=True)
        contenders = {
            "zorraw /d": ([zorraw, "pic001", "/d"], b"x", 1),
            "chafa": ([chafa, "--format=symbols", "--symbols=block+space", "--colors=full",
                       f"--size={COLUMNS}x{ROWS}", "pic001.png"], b"", 0),
        }
        times = {name: [] for name in contenders}
        sizes = {}
        for _ in range(runs):  # interleaved, so a busy moment hurts both alike
            for name, (argv, key, ok_status) in contenders.items():
                elapsed, written, status = run_in_terminal(argv, work, key)
                if status != ok_status:
                    sys.exit(f"{name} ended with status {status}")
                times[name].append(elapsed)
                sizes[name] = written

    median = {name: statistics.median(t) for name, t in times.items()}
    print(f"Showing one 640x480 screenshot in a {COLUMNS}x{ROWS} terminal, {runs} runs each, median wall time:")
    for name in contenders:
        print(f"  {name:<10} {median[name] * 1000:8.2f} ms   {sizes[name]:7d} bytes to the terminal")
    print(f"zorraw takes {median['zorraw /d'] / median['chafa']:.2f}x the time of chafa (target: at most 1x)")


if __name__ == "__main__":
    main()
