#!/usr/bin/env python3
"""The program's heap against untagged notifications, run inside
tests/support/gtk_session: the program on its demo page beside the demo
session's notification server (which never says a notification closed, as a
server that keeps a history may not). The page waits, then posts COUNT
untagged notifications (desktop_notify) in batches of 500, then waits again;
the program's heap (RssAnon) is sampled every second. Prints the heap before
the posts, after them, what the server received and the bench line: the
growth against 2 MiB.
    notify_heap.py BUILD_DIR COUNT"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import describe_end, heap_kib, stop_all, wait_for  # noqa: E402

LIMIT_MIB = 2.0
QUIET_S = 20.0  # before and after the posts

PAGE = """
const pb = window.__PB__;
await new Promise((r) => setTimeout(r, %(quiet_ms)d));
console.log("posting");
let posted = 0, failures = 0;
for (let batch = 0; posted < %(count)d; ++batch) {
  const calls = [];
  for (let i = 0; i < 500 && posted < %(count)d; ++i, ++posted)
    calls.push(pb.invoke("desktop_notify", { title: "\\uac80\\ud1a0 \\uc694\\uccad " + posted,
                                             body: "\\ub178\\ud2b8\\ub97c \\ud655\\uc778\\ud574 \\uc8fc\\uc138\\uc694" })
               .catch(() => { failures += 1; }));
  await Promise.all(calls);
  await new Promise((r) => setTimeout(r, 200));
}
await new Promise((r) => setTimeout(r, %(quiet_ms)d));
return JSON.stringify({ posted, failures });
"""


def main():
    build, count = sys.argv[1], int(sys.argv[2])
    desktop = os.path.join(build, "bench", "gtk", "pb-bench-desktop")
    services = os.path.join(build, "tests", "platform", "shell", "gtk", "pb_demo_bus_services")
    work = tempfile.mkdtemp(prefix="pb-notify-heap-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, PB_HOME=home, PB_WEB_SANDBOX="off")
    page_file = os.path.join(work, "page.js")
    with open(page_file, "w") as f:
        f.write(PAGE % {"count": count, "quiet_ms": int(QUIET_S * 1000)})
    procs = []

    def start(argv, name, **kw):
        p = subprocess.Popen(argv, stdout=open(os.path.join(work, name + ".out"), "w"),
                             stderr=open(os.path.join(work, name + ".err"), "w"), env=env, **kw)
        procs.append(p)
        return p

    try:
        bus = start([services], "services", stdin=subprocess.PIPE)
        if not wait_for(os.path.join(work, "services.out"), "ready", bus, 30):
            print("notify_heap: the bus services did not start", file=sys.stderr)
            return 1
        app = start([desktop, "--script", page_file], "desktop")
        out = os.path.join(work, "desktop.out")
        if not wait_for(out, "demo page ready", app, 180):
            print("notify_heap: the demo page never got ready (%s)" % describe_end(app.poll()), file=sys.stderr)
            return 1
        samples = []
        begin = time.monotonic()
        while app.poll() is None:
            with open(out, errors="replace") as f:
                if "page script:" in f.read():
                    break
            kib = heap_kib(app.pid)
            if kib is not None:
                samples.append((time.monotonic() - begin, kib))
            time.sleep(1.0)
        with open(out, errors="replace") as f:
            answer = [l for l in f.read().splitlines() if "page script:" in l]
        bus.stdin.close()
        bus.wait(timeout=30)
        with open(os.path.join(work, "services.err"), errors="replace") as f:
            received = sum(1 for l in f if "demo bus services: notification" in l)
        # Before: the last 10 s of the first quiet spell; after: the last 10 s.
        before = statistics.median([k for t, k in samples if QUIET_S - 10 <= t <= QUIET_S - 1] or [0])
        after = statistics.median([k for _, k in samples[-10:]] or [0])
        growth = (after - before) / 1024.0
        print("notify_heap: %d untagged notifications; page %s; server received %d" % (
            count, answer[-1].split("page script: ", 1)[1] if answer else "n/a", received))
        print("notify_heap: heap (RssAnon) before %.1f MiB, after %.1f MiB, peak %.1f MiB" % (
            before / 1024.0, after / 1024.0, max(k for _, k in samples) / 1024.0))
        print("notify heap, %d untagged: ours %.2f MiB growth, limit %.2f MiB, ratio %.2f (budget <= 1.0)" % (
            count, growth, LIMIT_MIB, max(growth, 0.0) / LIMIT_MIB))
        return 0 if answer else 1
    finally:
        stop_all(procs)
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main())
