#!/usr/bin/env python3
"""The soak, run inside tests/support/gtk_session by scripts/soak: the
program on its demo page with the widget host beside it (one home for both,
so the host shows what the program stores) and the demo session's tray host
and notification server. The page stores a widget snapshot every 2 s, sends
the edge overlay's snapshot every second and makes five page calls beside it
(bench/gtk/soak_page.js); the pointer moves at the screen's top edge every
3 s with relative XTest motion. The program's heap (RssAnon: its anonymous
resident pages, which the file pages the kernel takes back and gives again
do not move) is sampled every 5 s. Prints the heap over the first minute, the
middle and the end, and the bench line: its growth over the second half, as
the least-squares slope of the second half's samples times its length,
against 0.25 MiB. A sanitizer build (whose allocator keeps freed blocks in
its quarantine, so its heap says nothing of the program's) prints its
sizes without the bench line, for its reports, which include its leak
check as it ends on SIGTERM at the end. Exit status 0 when the program ran
the whole time and ended with status 0, without a report.
    soak.py BUILD_DIR MINUTES"""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIMIT_MIB = 0.25
SAMPLE_S = 5.0
REPORT_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: ")


def heap_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def wait_for(path, text, proc, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(path, errors="replace") as f:
                if text in f.read():
                    return True
        except OSError:
            pass
        if proc.poll() is not None:
            return False
        time.sleep(0.1)
    return False


def is_sanitizer_build(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), errors="replace") as f:
            return "-fsanitize=address" in f.read()
    except OSError:
        return False


def slope_kib_per_s(samples):
    """The least-squares slope of (seconds, KiB) samples; None for fewer than two."""
    if len(samples) < 2:
        return None
    n = float(len(samples))
    mt = sum(t for t, _ in samples) / n
    mk = sum(k for _, k in samples) / n
    var = sum((t - mt) ** 2 for t, _ in samples)
    if var == 0:
        return None
    return sum((t - mt) * (k - mk) for t, k in samples) / var


def median_near(samples, t, window_s=60.0):
    """The median heap over the minute that ends at t."""
    near = [kib for (s, kib) in samples if t - window_s <= s <= t]
    return statistics.median(near) if near else None


def stop_all(procs):
    """Ends what was started, last first: closes the input of those that
    end with it, terminates the others."""
    for p in reversed(procs):
        if p.poll() is None:
            if p.stdin:
                p.stdin.close()
            else:
                p.terminate()
    for p in procs:
        try:
            p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()


def describe_end(code):
    if code is None:
        return "running"
    if code < 0:
        return "killed by signal %d (%s)" % (-code, signal.Signals(-code).name)
    return "ended with status %d" % code


def main():
    build, minutes = sys.argv[1], float(sys.argv[2])
    duration = minutes * 60.0
    app_dir = os.path.join(build, "desktop", "app")
    # The program as `plumeboard-desktop --demo-page` runs it, with the soak's
    # page script run in the page once it is ready.
    desktop = os.path.join(build, "bench", "gtk", "pb-bench-desktop")
    widgets = os.path.join(app_dir, "plumeboard-widgets")
    services = os.path.join(build, "tests", "platform", "shell", "gtk", "pb_demo_bus_services")
    work = tempfile.mkdtemp(prefix="pb-soak-")
    keep = os.environ.get("PB_SOAK_KEEP", "")
    home = os.path.join(work, "home")
    os.makedirs(home)
    # The sanitizer build reads the tests' suppressions (tests/*.supp), which
    # name functions: the stacks are unwound without frame pointers, as the
    # tests' are (cmake/PbHelpers.cmake).
    env = dict(os.environ, PB_HOME=home,
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp")
               + ":fast_unwind_on_malloc=0:malloc_context_size=24",
               UBSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "ubsan.supp"))
    with open(os.path.join(ROOT, "bench", "gtk", "soak_page.js")) as f:
        page = "const soakMs = %d;\n" % int(duration * 1000) + f.read()
    page_file = os.path.join(work, "soak_page.js")
    with open(page_file, "w") as f:
        f.write(page)

    procs = []
    def start(argv, name, **kw):
        out = open(os.path.join(work, name + ".out"), "w")
        err = open(os.path.join(work, name + ".err"), "w")
        p = subprocess.Popen(argv, stdout=out, stderr=err, env=kw.pop("env", env), **kw)
        procs.append(p)
        return p

    status = 1
    try:
        bus = start([services], "services", stdin=subprocess.PIPE)
        if not wait_for(os.path.join(work, "services.out"), "ready", bus, 30):
            print("soak: the bus services did not start", file=sys.stderr)
            return 1
        host = start([widgets, "host"], "host")
        app = start([desktop, "--script", page_file], "desktop")
        if not wait_for(os.path.join(work, "desktop.out"), "demo page ready", app, 180):
            print("soak: the demo page never got ready (%s)" % describe_end(app.poll()), file=sys.stderr)
            return 1
        # The pointer at the top edge, in the middle, where the overlay sits.
        subprocess.run(["xdotool", "mousemove", "720", "0"], check=False)

        samples = []
        begin = time.monotonic()
        next_sample = begin
        next_move = begin + 3.0
        step = 0
        moves = [(40, 0), (-40, 0), (0, 120), (0, -120)]
        while True:
            now = time.monotonic()
            if now - begin >= duration or app.poll() is not None:
                break
            if now >= next_sample:
                kib = heap_kib(app.pid)
                if kib is not None:
                    samples.append((now - begin, kib))
                next_sample += SAMPLE_S
            if now >= next_move:
                dx, dy = moves[step % len(moves)]
                step += 1
                subprocess.run(["xdotool", "mousemove_relative", "--", str(dx), str(dy)], check=False)
                next_move += 3.0
            time.sleep(max(0.0, min(next_sample, next_move) - time.monotonic()))
        ran = time.monotonic() - begin
        end = app.poll()
        host_end = host.poll()
        # The page answers its counts when the time is up.
        if end is None:
            wait_for(os.path.join(work, "desktop.out"), "page script:", app, 30)
        # Then it is ended as a session ends it; a sanitizer build checks
        # for leaks as it goes.
        stopped = None
        if end is None:
            app.terminate()
            try:
                stopped = app.wait(timeout=120)
            except subprocess.TimeoutExpired:
                app.kill()
                stopped = app.wait()

        with open(os.path.join(work, "desktop.err"), errors="replace") as f:
            err = f.read()
        with open(os.path.join(work, "desktop.out"), errors="replace") as f:
            counts = [l for l in f.read().splitlines() if "page script:" in l]
        half = duration / 2
        sanitized = is_sanitizer_build(build)
        first = median_near(samples, 60.0)
        middle = median_near(samples, half)
        last = median_near(samples, samples[-1][0]) if samples else None
        mib = lambda kib: "n/a" if kib is None else "%.1f MiB" % (kib / 1024.0)
        print("soak: %.1f min run%s; program %s%s; widget host %s" % (
            ran / 60.0, " (sanitizer build)" if sanitized else "", describe_end(end),
            "" if stopped is None else ", then on SIGTERM " + describe_end(stopped), describe_end(host_end)))
        print("soak: heap (RssAnon) over the first minute %s, at %.0f min %s, at %.0f min %s, peak %s" % (
            mib(first), half / 60.0, mib(middle), ran / 60.0, mib(last),
            mib(max(k for _, k in samples) if samples else None)))
        for marks in range(1, int(ran // 300) + 1):
            print("soak:   %3d min %s" % (marks * 5, mib(median_near(samples, marks * 300.0))))
        whole = slope_kib_per_s(samples)
        second = slope_kib_per_s([(t, k) for t, k in samples if t >= half]) if ran >= duration - 1 else None
        rate = lambda s: "n/a" if s is None else "%+.1f KiB/min" % (s * 60.0)
        print("soak: heap slope over the run %s, over the second half %s" % (rate(whole), rate(second)))
        print("soak: page counts %s" % (counts[-1].split("page script: ", 1)[1] if counts else "n/a"))
        name = "soak, %s min" % ("%g" % minutes)
        if sanitized:
            print("soak: no heap line for a sanitizer build (its quarantine holds freed blocks)")
        elif second is None:
            print("%s: ours n/a MiB heap growth over the second half, limit %.2f MiB, ratio n/a (budget <= 1.0)" % (
                name, LIMIT_MIB))
        else:
            growth = second * half / 1024.0
            print("%s: ours %.2f MiB heap growth over the second half, limit %.2f MiB, ratio %.2f (budget <= 1.0)" % (
                name, growth, LIMIT_MIB, max(growth, 0.0) / LIMIT_MIB))
        reports = [l for l in err.splitlines() if any(m in l for m in REPORT_MARKS)]
        print("soak: sanitizer reports: %s" % ("none" if not reports else "; ".join(reports[:5])))
        if reports or end is not None or stopped != 0:
            print("soak: the program's standard error is in %s" % os.path.join(work, "desktop.err"))
            keep = keep or "1"
        with open(os.path.join(work, "samples.tsv"), "w") as f:
            for t, kib in samples:
                f.write("%.1f\t%d\n" % (t, kib))
        status = 0 if (end is None and stopped == 0 and not reports) else 1
        return status
    finally:
        stop_all(procs)
        if keep:
            print("soak: files kept in %s" % work)
        else:
            subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main())
