#!/usr/bin/env python3
"""Runs the toolkit demo in a pseudo-terminal and measures the CPU it takes while
nothing happens and how often it wakes (at its main window, in an open message box,
and holding still in the middle of a window drag), the time from a key or a click to the first bytes of
the screen's answer, and the bytes a few actions send to the terminal. Prints a
table; the targets are under 2% of one core and at most 2 wake-ups a second while
waiting, and under 20 ms from input to output.

    bench/toolkit_idle_bench.py [build-dir] [seconds]      (default: build/release, 3)
"""
import os
import statistics
import sys
import time

from pty_program import COLUMNS, ROWS, PtyProgram, click, drag_to, latency, press, release

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = 20

# Cells of the demo, from 1: its window is at column 10, row 4.
HELLO = (14, 7)    # inside the bordered Hello button, offset (3, 2), 10 x 3
QUIT = (40, 6)     # the plain Quit button, offset (28, 2), 8 wide
FIELD = (22, 11)   # the text field, offset (10, 7)
TOP_BORDER = (12, 4)


class Demo(PtyProgram):
    def __init__(self, path):
        super().__init__(path, "the demo")

    def finish(self):
        """Quits by the Quit button; the exit status, or None if it had to be killed."""
        self.send(press(*QUIT))
        time.sleep(0.05)
        self.send(release(*QUIT))
        status = self.wait_exit()
        if status is None:
            self.stop()
        return status


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    path = os.path.join(build, "examples", "toolkit_demo")
    if not os.access(path, os.X_OK):
        sys.exit(f"build toolkit_demo first (looked in {build}/examples)")

    demo = Demo(path)
    try:
        cpu, sent, keys, clicks = measure(demo, seconds)
    finally:
        demo.stop()
    report(cpu, sent, keys, clicks, seconds)


def measure(demo, seconds):
    if demo.first_output_after(0, timeout=5) is None:
        sys.exit("the demo showed nothing")
    demo.settle()
    cpu, sent = {}, {}  # sent: bytes to the terminal for one action

    cpu["main window"] = demo.cpu_percents(seconds)

    demo.send(press(*HELLO))
    demo.settle()
    mark = demo.mark()
    demo.send(release(*HELLO))
    demo.settle()
    sent["opening the box"] = len(demo.output_since(mark))
    if b"Message" not in demo.output_since(mark):
        sys.exit("clicking Hello opened no message box")
    cpu["message box"] = demo.cpu_percents(seconds)
    demo.send(b"\r")
    demo.settle()

    demo.send(press(*TOP_BORDER))
    demo.settle()
    mark = demo.mark()
    demo.send(drag_to(TOP_BORDER[0] + 1, TOP_BORDER[1]))
    demo.settle()
    sent["a drag step"] = len(demo.output_since(mark))
    if not sent["a drag step"]:
        sys.exit("the drag moved nothing")
    cpu["holding a drag"] = demo.cpu_percents(seconds)
    demo.send(drag_to(*TOP_BORDER))  # back where it was, so the cells below stay right
    demo.settle()
    demo.send(release(*TOP_BORDER))
    demo.settle()

    # Alternately a letter and a backspace, so the field never fills up.
    click(demo, *FIELD)
    demo.settle()
    mark = demo.mark()
    keys = [latency(demo, b"x" if i % 2 == 0 else b"\x7f") for i in range(SAMPLES)]
    demo.settle()
    sent["a key in the field"] = len(demo.output_since(mark)) / SAMPLES
    # A press on Hello draws the button pressed; Enter later closes the box it opens.
    clicks = []
    for _ in range(SAMPLES // 2):
        clicks.append(latency(demo, press(*HELLO)))
        demo.send(release(*HELLO))
        demo.settle()
        demo.send(b"\r")
    demo.settle()

    status = demo.finish()
    if status != 0:
        sys.exit(f"the demo did not end by its Quit button (status {status})")
    return cpu, sent, keys, clicks


def report(cpu, sent, keys, clicks, seconds):
    tick = 100 / (os.sysconf("SC_CLK_TCK") * seconds)
    print(f"toolkit_demo in a {COLUMNS}x{ROWS} pseudo-terminal, {seconds:g} s a state "
          f"(CPU counted in clock ticks: one is {tick:.2f}%):")
    print(f"  {'state':<20} {'CPU (% of a core)':>18} {'wake-ups/s':>11}")
    for state, (percent, _, wakeups) in cpu.items():
        woken = f"{wakeups:11.1f}" if wakeups is not None else f"{'n/a':>11}"
        print(f"  {state:<20} {percent:18.2f} {woken}")
    print(f"  {'input':<20} {'median ms':>10} {'max ms':>8}")
    for name, times in (("a key in the field", keys), ("a press on a button", clicks)):
        print(f"  {name:<20} {statistics.median(times) * 1000:10.2f} {max(times) * 1000:8.2f}   ({len(times)} samples)")
    print(f"  {'action':<20} {'bytes sent':>10}")
    for name, count in sent.items():
        print(f"  {name:<20} {count:10.0f}")
    worst_cpu = max(percent for percent, _, _ in cpu.values())
    wakeups = [w for _, _, w in cpu.values() if w is not None]
    worst_wakeups = f"{max(wakeups):.1f}" if wakeups else "n/a"
    worst_latency = max(keys + clicks) * 1000
    print(f"at most {worst_cpu:.2f}% of a core and {worst_wakeups} wake-ups a second while waiting "
          f"(targets under 2% and at most 2), "
          f"at most {worst_latency:.2f} ms from input to output (target under 20 ms)")


if __name__ == "__main__":
    main()
