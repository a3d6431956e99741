#!/usr/bin/env python3
"""Measures what following the pointer costs `plumeboard-desktop`: run inside
tests/support/gtk_session with the build folder as the argument. Starts the
program on its demo page, whose today's-tasks section gives the overlay
three tasks, brings the tab out at the left edge once (so the overlay is
known to have something to show) and lets it retract, then moves the
pointer 1000 times by one pixel with relative XTest motion over the bare
desktop (the screen's bottom-right corner), about 4 ms apart as a mouse does, and reads the CPU time the
program's threads used meanwhile. Prints one line:
  cpu_ms <milliseconds>
or `error <text>` when it cannot be measured."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the sources
from process_figures import cpu_ns, read_until, viewable, wait_for

MOVES = 1000
TAB = "Plumeboard 오늘 진행"


def tab_mapped():
    return viewable(TAB)


def read_line(stream, needle, seconds):
    return needle in read_until(stream, lambda text: needle in text, seconds)


def main():
    build = sys.argv[1]
    desktop = os.path.join(build, "desktop", "app", "plumeboard-desktop")
    services = os.path.join(build, "tests", "platform", "shell", "gtk", "pb_demo_bus_services")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, PB_HOME=home)
        bus = subprocess.Popen([services], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        app = None
        try:
            if not read_line(bus.stdout, b"ready", 30):
                print("error the bus services did not start")
                return 0
            app = subprocess.Popen([desktop, "--demo-page"], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
            if not read_line(app.stdout, b"demo page ready", 120):
                print("error the demo page did not get ready")
                return 0
            # The X server reports only real motion: move in from 20 pixels.
            for _ in range(100):
                subprocess.run(["xdotool", "mousemove", "20", "450", "mousemove_relative", "--", "-18", "0"],
                               check=False)
                if wait_for(tab_mapped, 0.3):
                    break
            if not tab_mapped():
                print("error the tab never came out")
                return 0
            # To the screen's bottom-right corner, beside the program's window
            # (1280 x 820 at the top left of the 1440 x 900 screen): the bare
            # desktop.
            subprocess.run(["xdotool", "mousemove_relative", "1400", "430"], check=False)
            if not wait_for(lambda: not tab_mapped(), 10):
                print("error the tab did not retract")
                return 0
            time.sleep(0.5)
            moves = []
            for i in range(MOVES):
                moves += ["mousemove_relative", "--", "1" if i % 2 == 0 else "-1", "0", "sleep", "0.004"]
            before = cpu_ns(app.pid)
            subprocess.run(["xdotool"] + moves, check=False)
            # The last frame's motion is handled a frame after the last move.
            time.sleep(0.1)
            print("cpu_ms %.2f" % ((cpu_ns(app.pid) - before) / 1e6))
        finally:
            if app is not None:
                app.send_signal(signal.SIGTERM)
                try:
                    app.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    app.kill()
                    app.wait()
            bus.stdin.close()
            try:
                bus.wait(timeout=10)
            except subprocess.TimeoutExpired:
                bus.kill()
                bus.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
