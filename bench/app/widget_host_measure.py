#!/usr/bin/env python3
"""Measures `plumeboard-widgets host` on a desktop: run inside
tests/support/gtk_session with the build folder as the argument. Stores a
day's snapshot through `plumeboard-desktop --headless`, starts the host with
its five default widgets, and once all are shown reads the process's peak
resident size, then the CPU time it uses over ten idle seconds. Prints one
line per figure:
  peak_mib <MiB>
  idle_cpu_s <seconds>
or `error <text>` when the host cannot be measured."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the sources
from process_figures import cpu_ns, peak_mib, read_until

IDLE_SECONDS = 10


def snapshot(now):
    day = time.strftime("%Y-%m-%d", time.localtime(now))
    blocks = ",".join(
        '{"id":"%s","noteId":"n-%s","taskId":"t-%s","title":"%s","noteTitle":"Plan","startMinute":%d,'
        '"endMinute":%d,"done":false,"inProgress":false,"inherited":false}' % (i, i, i, title, start, end)
        for i, title, start, end in (("a", "Review", 540, 600), ("b", "Design", 660, 750), ("c", "Plan", 840, 930)))
    return ('{"version":1,"generatedAtMs":%d,"timezone":"Asia/Seoul","dayKey":"%s","dateLabel":"Today","locale":"en",'
            '"counts":{"total":3,"completed":0,"inProgress":0,"scheduledMinutes":240},"blocks":[%s],"unscheduled":[],'
            '"deepLink":"plumeboard://calendar?view=timegrid&day=%s"}' % (int(now * 1000), day, blocks, day))


def main():
    build = sys.argv[1]
    desktop = os.path.join(build, "desktop", "app", "plumeboard-desktop")
    widgets = os.path.join(build, "desktop", "app", "plumeboard-widgets")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, PB_HOME=home, TZ="Asia/Seoul")
        call = json.dumps({"id": 1, "call": "widget_set_snapshot", "args": {"snapshot": "SNAPSHOT"}})
        line = call.replace('"SNAPSHOT"', snapshot(time.time())) + "\n"
        stored = subprocess.run([desktop, "--headless"], input=line, env=env, text=True, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=False)
        if '"id":1,"ok":{"ok":true' not in stored.stdout:
            print("error the snapshot was not stored")
            return 0
        host = subprocess.Popen([widgets, "host"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            text = read_until(host.stdout, lambda t: t.count(b'"shown"') >= 5, 60)
            shown = text.count(b'"shown"')
            if shown < 5:
                print("error the host did not show five widgets")
                return 0
            # Let the first paints and the portal's answer settle.
            time.sleep(1)
            print("peak_mib %.2f" % peak_mib(host.pid))
            before = cpu_ns(host.pid)
            time.sleep(IDLE_SECONDS)
            print("idle_cpu_s %.2f" % ((cpu_ns(host.pid) - before) / 1e9))
        finally:
            host.send_signal(signal.SIGTERM)
            host.wait(timeout=30)
    return 0


if __name__ == "__main__":
    sys.exit(main())
