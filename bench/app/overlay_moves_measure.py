#!/usr/bin/env python3
"""Measures what a pointer move costs `plumeboard-desktop` where the overlay's
tab is out, as a user moves: run inside tests/support/gtk_session with the
build folder as the argument. Moves the pointer MOVES times by one pixel
with relative XTest motion, about 4 ms apart as a mouse does, and reads the
CPU time the program's threads used meanwhile (the kernel's process clock,
and utime + stime of /proc/PID/stat in clock ticks beside it):
  - over the tab: the program on its demo page (three tasks), the pointer
    pushed to the left edge and then onto the tab that came out;
  - elsewhere, the tab held out by a badge: the program with a hand-off
    attention (the tab stays out), the pointer over the bare desktop;
  - the floor: a plain GTK window given the same moves over it (floor),
    and one that asks for pointer motion and does nothing with it
    (floor_motion: what GTK costs a program for each motion event).
Prints, per measure, `NAME_us <microseconds a move>` and
`NAME_ticks <clock ticks over all the moves>` for NAME in tab, elsewhere,
floor and floor_motion, or `error <text>` when one cannot be measured."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the sources
from process_figures import cpu_ns, read_until, viewable, wait_for

MOVES = 2000
TAB = "Plumeboard 오늘 진행"
TICKS = os.sysconf("SC_CLK_TCK")
ATTENTION = ("await window.__PB__.invoke('mac_notch_set_attention', "
             "{attention: {count: 3, newestId: 'bench-handoff'}});\nreturn 1;\n")


def stat_ticks(pid):
    """utime + stime of the process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def tab_mapped():
    return viewable(TAB)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=False)


def moved(pid):
    """The program's CPU over MOVES one-pixel moves to and fro where the
    pointer is: (microseconds a move, clock ticks)."""
    moves = []
    for i in range(MOVES):
        moves += ["mousemove_relative", "--", "1" if i % 2 == 0 else "-1", "0", "sleep", "0.004"]
    before, ticks = cpu_ns(pid), stat_ticks(pid)
    xdotool(*moves)
    # The last frame's motion is handled a frame after the last move.
    time.sleep(0.1)
    return (cpu_ns(pid) - before) / 1e3 / MOVES, stat_ticks(pid) - ticks


def stop(process):
    if process is None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def tab_out():
    """The pointer pushed to the left edge until the tab is out."""
    for _ in range(100):
        # The X server reports only real motion: move in from 20 pixels.
        xdotool("mousemove", 20, 450, "mousemove_relative", "--", -18, 0)
        if wait_for(tab_mapped, 0.3):
            return True
    return tab_mapped()


def program(command, env, ready):
    app = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if ready not in read_until(app.stdout, lambda text: ready in text, 120):
        stop(app)
        return None
    return app


def measure(build, home, figures):
    desktop = os.path.join(build, "desktop", "app", "plumeboard-desktop")
    bench_desktop = os.path.join(build, "bench", "gtk", "pb-bench-desktop")
    plain = os.path.join(build, "bench", "app", "pb-bench-plain-window")
    env = dict(os.environ, PB_HOME=home)

    # Over the tab: pushed to the edge, then onto the tab (x 8, its middle).
    app = program([desktop, "--demo-page"], env, b"demo page ready")
    if app is None:
        return "the demo page did not get ready"
    try:
        if not tab_out():
            return "the tab never came out"
        xdotool("mousemove_relative", "--", 6, 0)
        time.sleep(0.5)
        if not tab_mapped():
            return "the tab went in under the pointer"
        figures["tab"] = moved(app.pid)
    finally:
        stop(app)

    # Elsewhere with the tab held out by a badge: the bare desktop at the
    # screen's bottom right, beside the main window (1280 x 820 at the top
    # left of the 1440 x 900 screen).
    with tempfile.NamedTemporaryFile("w", suffix=".js", dir=home, delete=False) as script:
        script.write(ATTENTION)
    app = program([bench_desktop, "--script", script.name], env, b"page script: 1")
    if app is None:
        return "the attention never reached the page"
    try:
        if not wait_for(tab_mapped, 10):
            return "the badge did not bring the tab out"
        xdotool("mousemove", 1420, 880)
        time.sleep(0.5)
        if not tab_mapped():
            return "the badge did not hold the tab out"
        figures["elsewhere"] = moved(app.pid)
    finally:
        stop(app)

    # The floors: the same moves over a plain GTK window.
    for name, still in (("floor", ["--still"]), ("floor_motion", [])):
        window = program([plain] + still + ["1300", "800", "120", "80"], env, b"plain window mapped")
        if window is None:
            return "the plain window did not map"
        try:
            xdotool("mousemove", 1360, 840)
            time.sleep(0.5)
            figures[name] = moved(window.pid)
        finally:
            stop(window)
    return None


def main():
    build = sys.argv[1]
    services = os.path.join(build, "tests", "platform", "shell", "gtk", "pb_demo_bus_services")
    with tempfile.TemporaryDirectory() as home:
        bus = subprocess.Popen([services], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            if b"ready" not in read_until(bus.stdout, lambda text: b"ready" in text, 30):
                print("error the bus services did not start")
                return 0
            figures = {}
            error = measure(build, home, figures)
            for name, (us, ticks) in figures.items():
                print("%s_us %.2f" % (name, us))
                print("%s_ticks %d" % (name, ticks))
            if error:
                print("error %s" % error)
        finally:
            bus.stdin.close()
            try:
                bus.wait(timeout=10)
            except subprocess.TimeoutExpired:
                bus.kill()
                bus.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
