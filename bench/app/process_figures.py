"""What the measure scripts of bench/app read of a running process."""

import os
import select
import time


def cpu_ns(pid):
    """The CPU time of the whole process, every thread it has or had, in
    nanoseconds: the kernel's process CPU clock (the clock id that
    clock_getcpuclockid gives: the pid's complement shifted by three, with
    the scheduler clock's number 2)."""
    return time.clock_gettime_ns(((~pid) << 3) | 2)


def peak_mib(pid):
    """The process's peak resident size in MiB, None when it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def read_until(stream, done, seconds):
    """Reads a process's output until `done(text)` holds, the stream ends or
    `seconds` pass; the text read."""
    text, deadline = b"", time.time() + seconds
    fd = stream.fileno()
    while not done(text) and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            text += chunk
    return text
