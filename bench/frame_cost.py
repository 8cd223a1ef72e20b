#!/usr/bin/env python3
"""The measuring half of frame_cost.sh (see there).

usage: frame_cost.py BUILD GAME [--renderer soft|gl] [--runs N] [--max-load L] [--wait-max S]
"""

import argparse
import ctypes
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1280, 720)
# Program times of the scene, in seconds after the first presented frame:
# the text takes 95 / 20 s; the click comes well after it has settled.
TEXT = (0.5, 4.5)
WAIT = (7.0, 10.0)
CLICK = 10.0
FADE = (0.1, 1.9)  # after the click
RUN_MS = 15000
TEXT_SPEED = 7  # 50 ms a character
WINDOW_OPACITY = 135  # a black window over the picture leaves 47 % of it


def config_dat():
    # The settings file's leading fields, the rest keep their defaults.
    ints = [0, 0, 0, 5, TEXT_SPEED, 1, 1, 1, 1, -4000, 0, -2000, 0]
    return struct.pack("<13i", *ints) + bytes([1]) + struct.pack("<i", WINDOW_OPACITY)


def wait_for_quiet(max_load, wait_max):
    start = time.monotonic()
    while True:
        load = os.getloadavg()[0]
        if load < max_load:
            return load
        if time.monotonic() - start > wait_max:
            print(f"# machine still busy (load {load:.2f}) after {wait_max} s; measuring anyway", flush=True)
            return load
        time.sleep(5)


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11 = x11
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.dpy = x11.XOpenDisplay(self.display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + self.display)

    def click(self, x, y):
        dpy = ctypes.c_void_p(self.dpy)
        self.xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(dpy, 1, 0, 30)
        self.x11.XFlush(dpy)

    def close(self):
        self.x11.XCloseDisplay(ctypes.c_void_p(self.dpy))
        self.proc.terminate()
        self.proc.wait()


def cpu_ns(pid):
    """Processor time of every live thread of pid, in ns."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


class Sampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.samples, self.done = pid, [], False

    def run(self):
        while not self.done:
            value = cpu_ns(self.pid)
            if value is None:
                break
            self.samples.append((time.monotonic(), value))
            time.sleep(0.02)

    def at(self, t):
        """CPU ns at time t (the last sample not after it)."""
        best = self.samples[0][1]
        for when, value in self.samples:
            if when > t:
                break
            best = value
        return best


def read_presents(path):
    try:
        with open(path) as f:
            return [int(line.split()[1]) / 1e6 for line in f if len(line.split()) == 2]
    except OSError:
        return []


def one_run(build, game, renderer, xvfb):
    home = tempfile.mkdtemp(prefix="frame-cost.")
    try:
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        save = os.path.join(home, "data", "Corvasse", "Velmora")
        os.makedirs(save)
        with open(os.path.join(save, "Config.dat"), "wb") as f:
            f.write(config_dat())
        stats = os.path.join(home, "frames.txt")
        env = dict(os.environ, DISPLAY=xvfb.display, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy")
        cmd = [os.path.join(game, "velmora"), "--warp", "start@ref", "--run-ms", str(RUN_MS), "--frame-stats", stats]
        if renderer:
            cmd += ["--renderer", renderer]
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        sampler = Sampler(proc.pid)
        sampler.start()
        first = None
        while first is None and proc.poll() is None and time.monotonic() - t0 < 30:
            presents = read_presents(stats)
            first = presents[0] if presents else None
            time.sleep(0.005)
        if first is None:
            proc.kill()
            raise RuntimeError("no frame presented: " + proc.stderr.read().decode(errors="replace")[-500:])
        while time.monotonic() < first + CLICK:
            time.sleep(0.01)
        click = time.monotonic()
        xvfb.click(SCREEN[0] // 2, SCREEN[1] // 2 - 60)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        sampler.done = True
        sampler.join()
        presents = read_presents(stats)

        def phase(a, b):
            cpu = (sampler.at(b) - sampler.at(a)) / 1e9
            frames = sum(1 for p in presents if a <= p < b)
            return {"cpu_pct": 100.0 * cpu / (b - a), "fps": frames / (b - a),
                    "cpu_ms_per_frame": 1000.0 * cpu / frames if frames else float("nan")}

        return {
            "text": phase(first + TEXT[0], first + TEXT[1]),
            "wait": phase(first + WAIT[0], first + WAIT[1]),
            "fade": phase(click + FADE[0], click + FADE[1]),
            "first_frame_ms": 1000.0 * (first - t0),
            "peak_rss_mb": usage.ru_maxrss / 1024.0,
            "cpu_total_s": usage.ru_utime + usage.ru_stime,
        }
    finally:
        shutil.rmtree(home, ignore_errors=True)


def floor(build, renderer, xvfb):
    exe = os.path.join(build, "bench", "bench_frame_crossfade")
    if not os.access(exe, os.X_OK):
        return None
    env = dict(os.environ, DISPLAY=xvfb.display)
    name = renderer or "soft"
    out = subprocess.run([exe, f"--benchmark_filter=/{name}/", "--benchmark_min_time=2", "--benchmark_format=json"],
                         env=env, capture_output=True, text=True)
    try:
        runs = json.loads(out.stdout)["benchmarks"]
        return runs[0].get("cpu_ms_per_frame")
    except (ValueError, KeyError, IndexError):
        return None


def main(argv):
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("game")
    p.add_argument("--renderer", choices=["soft", "gl"])
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--max-load", type=float, default=1.0)
    p.add_argument("--wait-max", type=float, default=300)
    a = p.parse_args(argv[1:])
    xvfb = Xvfb()
    try:
        results = []
        for n in range(a.runs):
            load = wait_for_quiet(a.max_load, a.wait_max)
            r = one_run(a.build, a.game, a.renderer, xvfb)
            results.append(r)
            print(f"# run {n + 1} (load {load:.2f}): " + json.dumps(r), flush=True)
        load = wait_for_quiet(a.max_load, a.wait_max)
        floor_ms = floor(a.build, a.renderer, xvfb)
    finally:
        xvfb.close()

    med = lambda f: statistics.median(f(r) for r in results)
    print(f"device: {a.renderer or 'default'}, medians of {len(results)} runs")
    print(f"{'phase':<16}{'cpu % of a core':>16}{'frames/s':>10}{'cpu ms/frame':>14}")
    for key, label in (("text", "text appearing"), ("wait", "click wait"), ("fade", "cross-fade")):
        print(f"{label:<16}{med(lambda r: r[key]['cpu_pct']):>16.2f}{med(lambda r: r[key]['fps']):>10.1f}"
              f"{med(lambda r: r[key]['cpu_ms_per_frame']):>14.3f}")
    print(f"first frame after exec: {med(lambda r: r['first_frame_ms']):.0f} ms")
    print(f"peak RSS: {med(lambda r: r['peak_rss_mb']):.1f} MB")
    if floor_ms is None:
        print("floor (plain cross-fade): bench_frame_crossfade not built or failed")
    else:
        fade = med(lambda r: r["fade"]["cpu_ms_per_frame"])
        print(f"floor (plain cross-fade): {floor_ms:.3f} cpu ms/frame; cross-fade / floor = {fade / floor_ms:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
