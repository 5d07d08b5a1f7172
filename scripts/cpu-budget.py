#!/usr/bin/env python3
"""The whole program's CPU use per thread, from /proc, under Xvfb, with the machine running
at real speed in a window at 1x, at 2x, in full screen, and powered off. Not a test: the
measurement behind the budget goals (our own threads together under 5 % of one core at 1x
and 2x, under 1 % powered off). It runs the rig's build of the program
(build/brimwick_rig_program: the program plus the test-control socket, tests/rig/README.md)
and sends the menu commands through the socket before measuring; the socket is then idle.

Usage: cpu-budget.py <brimwick_rig_program> <ROM> [seconds [screen WxH]]
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

# Thread names as /proc has them (15 characters); the rest are the libraries' (GL driver, audio).
OWN = ("brimwick", "AppleThread", "AppleVideoThrea", "DIKeyboardThrea", "DIMouse Thread")
ID_POWER_ON, ID_2X, ID_FULL_SCREEN = 32776, 32788, 32787


def threads(pid):
    """tid -> (name, CPU ticks, voluntary context switches) of every thread of pid."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/stat") as f:
                stat = f.read()
            with open(f"{base}/{tid}/status") as f:
                status = f.read()
        except OSError:
            continue  # ended while read
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime
        ctx = next((int(l.split()[1]) for l in status.splitlines() if l.startswith("voluntary_ctxt")), 0)
        out[tid] = (name, ticks, ctx)
    return out


def measure(label, exe, folder, env, secs, commands):
    path = os.path.join(folder, "ctl.sock")
    env = dict(env, BRIMWICK_TESTCTL=path)
    proc = subprocess.Popen([exe], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    for _ in range(200):
        try:
            sock.connect(path)
            break
        except OSError:
            time.sleep(0.05)
    for cmd in commands:
        sock.sendall(f"command {cmd}\n".encode())
        sock.recv(256)
        time.sleep(0.5)
    time.sleep(2)
    a = threads(proc.pid)
    time.sleep(secs)
    b = threads(proc.pid)
    sock.close()
    proc.terminate()
    proc.wait()
    hz = os.sysconf("SC_CLK_TCK")
    own = other = 0.0
    print(f"== {label}: % of one core over {secs} s")
    for tid, (name, ticks, ctx) in sorted(b.items(), key=lambda kv: -kv[1][1]):
        t0, c0 = (a[tid][1], a[tid][2]) if tid in a else (0, 0)
        pc = 100.0 * (ticks - t0) / hz / secs
        wakes = (ctx - c0) / secs
        if name.startswith(OWN):
            own += pc
        else:
            other += pc
        if pc >= 0.05:
            print(f"  {name:16} {pc:6.2f} %  {wakes:7.0f} sleeps/s")
    print(f"  our threads      {own:6.2f} %\n  other threads    {other:6.2f} %", flush=True)


def main():
    exe, rom = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    secs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    size = sys.argv[4] if len(sys.argv) > 4 else "1280x1024"
    if not shutil.which("Xvfb"):
        print("Xvfb is not installed")
        return 77
    display = f":{90 + os.getpid() % 100}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        base = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        runs = [("window 1x", [ID_POWER_ON]), ("window 2x", [ID_POWER_ON, ID_2X]),
                ("full screen", [ID_POWER_ON, ID_FULL_SCREEN]), ("powered off", [])]
        for label, commands in runs:
            # A fresh folder each time: no "status.dat" of an earlier run.
            with tempfile.TemporaryDirectory() as folder:
                shutil.copy(rom, os.path.join(folder, "apple2e.rom"))
                measure(label, exe, folder, base, secs, commands)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
