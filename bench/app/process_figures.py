"""What the measure scripts of bench/app read of a running process."""

import os
import select
import subprocess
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


def viewable(title):
    """Whether the X window named `title` is mapped and viewable."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, check=False).stdout
    for line in tree.splitlines():
        if '"%s":' % title in line:
            info = subprocess.run(["xwininfo", "-id", line.split()[0]], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, check=False).stdout
            return "IsViewable" in info
    return False


def wait_for(done, seconds):
    """Polls `done` until it holds or `seconds` pass; its last answer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if done():
            return True
        time.sleep(0.05)
    return done()
