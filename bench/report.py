#!/usr/bin/env python3
"""Runs the benchmark suite and prints one table: our time, the peer's time, the ratio, the target.

Usage: report.py BUILD_FOLDER [--short]
--short runs every benchmark briefly, only to keep the suite working; it asserts no timing.
A full run exits with status 1 when any target is not met.
"""
import json
import itertools
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import privatexvfb  # noqa: E402  (the scripts' own Xvfb starter)

build = os.path.abspath(sys.argv[1])
short = "--short" in sys.argv
stillonly = "--still" in sys.argv  # the rows of the still programs alone

# (row, ours, peer, how to compare, target)
PAIRS = [
    ("TGA load 1024x1024 24-bit bottom-up", "tga24bottomup/ours", "tga24bottomup/peer", "ratio", 0.5),
    ("  against reading its pixel bytes (read floor)", "tga24bottomup/ours", "tga24bottomup/floor", "ratio", 2.5),
    ("TGA load 1024x1024 24-bit top-down", "tga24topdown/ours", "tga24topdown/peer", "ratio", 0.5),
    ("  against reading its pixel bytes (read floor)", "tga24topdown/ours", "tga24topdown/floor", "ratio", 2.5),
    ("TGA load 1024x1024 32-bit bottom-up", "tga32bottomup/ours", "tga32bottomup/peer", "ratio", 0.5),
    ("  against reading its pixel bytes (read floor)", "tga32bottomup/ours", "tga32bottomup/floor", "ratio", 2.0),
    ("TGA load 1024x1024 32-bit top-down", "tga32topdown/ours", "tga32topdown/peer", "ratio", 0.5),
    ("  against reading its pixel bytes (read floor)", "tga32topdown/ours", "tga32topdown/floor", "ratio", 2.0),
    ("mip chain 1024x1024, computed and uploaded", "mipchain/ours", "mipchain/peer", "ratio", 0.5),
    ("box filter alone vs memcpy of 4 MiB", "boxfilter/ours", "boxfilter/peer", "ratio", 3.0),
    ("640x480 screenshot to BMP", "screenshot/ours", "screenshot/peer", "ratio", 0.5),
    ("listing 10,000 files with a pattern", "listing/ours", "listing/peer", "ratio", 1.0),
    ("saving beside 200,000 files named like temporaries, against an empty folder", "savecrowded/ours",
     "savecrowded/peer", "ratio", 2.0),
    ("drawtext expansion of an 80-character line", "textexpand/ours", "textexpand/peer", "report", None),
]


def runbenchmarks():
    args = [os.path.join(build, "bench", "vantorel-bench"), "--benchmark_format=json"]
    if short:
        args += ["--benchmark_min_time=0.01"]
    else:
        # Repetitions of ours and the peer's interleave, so that a busy moment of the machine
        # falls on both sides alike.
        args += ["--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true",
                 "--benchmark_enable_random_interleaving=true"]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("aggregate_name", "median") != "median":
            continue
        if b.get("error_occurred"):
            raise SystemExit(f"benchmark {name} failed: {b.get('error_message')}")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        results[name] = dict(seconds=b["real_time"] * scale, extra=b)
    return results


def runprocess(command, display, frames, warmup):
    """Runs one copy of a program in a fresh folder.

    Returns (seconds to the window, seconds to the first swapped frame, seconds a frame, peak KiB,
    anonymous KiB and file-backed KiB resident at the last frame)."""
    program, args = command[0], command[1:]
    with tempfile.TemporaryDirectory(prefix="vantorel-bench-") as folder:
        shutil.copy(program, folder)
        for data in ("font.bmp", "vtl.bmp"):
            if os.path.exists(os.path.join(build, data)):
                shutil.copy(os.path.join(build, data), folder)
        report = os.path.join(folder, "frames.txt")
        env = dict(os.environ, DISPLAY=display, LD_PRELOAD=os.path.join(build, "bench", "libvantorelframeshim.so"),
                   VANTOREL_FRAMES=str(frames), VANTOREL_WARMUP=str(warmup), VANTOREL_FRAME_REPORT=report)
        started = time.monotonic_ns()
        proc = subprocess.run([os.path.join(folder, os.path.basename(program))] + args, cwd=folder, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        if proc.returncode != 0:
            raise SystemExit(f"{program} exited with {proc.returncode}: {proc.stderr.decode(errors='replace')}")
        fields = dict(item.split("=") for item in open(report).read().split())
        return ((int(fields["window"]) - started) / 1e9, (int(fields["firstswap"]) - started) / 1e9,
                int(fields["framens"]) / 1e9, int(fields["peakkb"]), int(fields["anonkb"]), int(fields["filekb"]))


PROGRAMS = {
    "ours": [os.path.join(build, "vantorel-setup")],
    "bare": [os.path.join(build, "bench", "vantorel-bare")],
    "textured": [os.path.join(build, "bench", "vantorel-bare"), "--textured"],
}


def wholeprocess():
    runs = 2 if short else 21
    loopruns = 2 if short else 7
    frames = 60 if short else 520
    xvfb, display = privatexvfb.start(os.path.join(build, "xvfb.log"))
    try:
        starts = {name: [] for name in PROGRAMS}
        loops = {name: [] for name in PROGRAMS}
        # One run of each program per round, in a shuffled order, so that the machine's load and
        # whatever the X server still does after the previous program fall on all of them alike.
        order = random.Random(1)
        for count, results, frameswanted, warmup in ((runs, starts, 1, 0), (loopruns, loops, frames, 20)):
            for _ in range(count):
                names = list(PROGRAMS)
                order.shuffle(names)
                for name in names:
                    results[name].append(runprocess(PROGRAMS[name], display, frameswanted, warmup))
        figures = {}
        for name in PROGRAMS:
            figures[name] = dict(window=statistics.median(s[0] for s in starts[name]),
                                 start=statistics.median(s[1] for s in starts[name]),
                                 frame=statistics.median(l[2] for l in loops[name]),
                                 peak=statistics.median(l[3] for l in loops[name] + starts[name]),
                                 anon=statistics.median(l[4] for l in loops[name]),
                                 file=statistics.median(l[5] for l in loops[name]))
        return figures
    finally:
        privatexvfb.stop(xvfb)


def cputicks(pid):
    """Processor time of a process and all its threads so far, in clock ticks (user and system)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def swapsdone(path):
    with open(path, "rb") as count:
        return int.from_bytes(count.read(8), sys.byteorder)


# The programs left alone on their screens: the program, the files of the build it needs beside
# it, its window's title.
STILLPROGRAMS = [
    ("setup screen", "vantorel-setup", ["vantorel-setup", "font.bmp", "vtl.bmp"], "Vantorel Setup"),
    ("demo", "vantorel-demo", ["demo/vantorel-demo", "demo/font.bmp", "demo/texture", "demo/texturelow", "demo/sound"],
     "Vantorel Demo"),
]


def idlerun(program, files, title, library, seconds, display):
    """A program left alone on its screen: (share of a core, frames a second) while its window is
    shown, then the same while it is hidden (unmapped, as a minimised window is). Its sound, where
    it opens any, goes to SDL's dummy driver."""
    with tempfile.TemporaryDirectory(prefix="vantorel-bench-") as folder:
        for name in files:
            source = os.path.join(build, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(folder, os.path.basename(name)))
            else:
                shutil.copy(source, folder)
        count = os.path.join(folder, "swaps")
        with open(count, "wb") as out:
            out.write(bytes(8))
        env = dict(os.environ, DISPLAY=display, VANTOREL_SWAP_COUNT=count, SDL_AUDIODRIVER="dummy",
                   LD_PRELOAD=os.path.join(build, "bench", "libvantorelframeshim.so"))
        if library:
            env["LD_LIBRARY_PATH"] = library + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        proc = subprocess.Popen([os.path.join(folder, program)], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 30
            while swapsdone(count) < 30:
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise SystemExit(f"{program} drew no frames: {proc.stderr.read().decode(errors='replace')}")
                time.sleep(0.05)
            tick = os.sysconf("SC_CLK_TCK")

            def measure():
                cpu, frames, start = cputicks(proc.pid), swapsdone(count), time.monotonic()
                time.sleep(seconds)
                elapsed = time.monotonic() - start
                return (cputicks(proc.pid) - cpu) / tick / elapsed, (swapsdone(count) - frames) / elapsed

            shown = measure()
            xenv = dict(os.environ, DISPLAY=display)
            windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=xenv,
                                     capture_output=True, text=True).stdout.split()
            for window in windows:
                subprocess.run(["xdotool", "windowunmap", window], env=xenv, check=True)
            time.sleep(0.5)
            hidden = measure()
            proc.send_signal(signal.SIGTERM)
            # The setup program ends on SIGTERM with its settings saved; the demo saves nothing and dies of it.
            if proc.wait(20) not in ((0,) if program == "vantorel-setup" else (0, -signal.SIGTERM)):
                raise SystemExit(f"{program} ended with {proc.returncode}: {proc.stderr.read().decode(errors='replace')}")
            return shown, hidden
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def idlescreen():
    """Rows for the still setup screen and the still demo on both SDL libraries: processor time and
    frames a second, shown and hidden. Under Xvfb the swap waits for nothing, so the program paces
    itself."""
    seconds = 2 if short else 10
    libraries = [("classic SDL 1.2", "")]
    compat = "/usr/lib/" + subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip() \
        + "/sdl12-compat"
    if os.path.exists(os.path.join(compat, "libSDL-1.2.so.0")):
        libraries.append(("sdl12-compat", compat))
    xvfb, display = privatexvfb.start(os.path.join(build, "xvfb.log"))
    rows = []
    try:
        for (what, program, files, title), (name, library) in itertools.product(STILLPROGRAMS, libraries):
            shown, hidden = idlerun(program, files, title, library, seconds, display)
            rows.append((f"still {what}, shown, {name}: share of a core over {seconds} s (Xvfb, llvmpipe)",
                         f"{shown[0]:.3f}", "-", "-", "report (aim < 0.1)", ""))
            rows.append((f"  frames drawn a second, shown", f"{shown[1]:.1f}", "-", "-", "report (<= 60)", ""))
            rows.append((f"  hidden (unmapped): share of a core", f"{hidden[0]:.3f}", "-", "-", "report (aim near 0)", ""))
            rows.append((f"  frames drawn a second, hidden", f"{hidden[1]:.1f}", "-", "-", "report (0)", ""))
    finally:
        privatexvfb.stop(xvfb)
    return rows


def tgafile(width, height, depth, runlength):
    """A TGA file of width x height at depth bits, top row first: every pixel in the file, or runs
    of 128 pixels, the fewest bytes a run-length file of that size can have."""
    header = bytearray(18)
    header[2] = 10 if runlength else 2
    header[12:16] = width.to_bytes(2, "little") + height.to_bytes(2, "little")
    header[16] = depth
    header[17] = 0x20 | (8 if depth == 32 else 0)
    pixel = bytes(range(1, depth // 8 + 1))
    count = width * height
    if not runlength:
        return bytes(header) + pixel * count
    packet = bytes([0xFF]) + pixel
    body = packet * (count // 128)
    if count % 128:
        body += bytes([0x80 | (count % 128 - 1)]) + pixel
    return bytes(header) + body


def tgapeaks():
    """Peak memory that loading the worst file of each kind adds, with mip levels: the largest
    side the loader takes, and for run-length files the smallest file of that size; and the
    same for a run-length file one side too large, which must be refused at no cost."""
    program = os.path.join(build, "bench", "vantorel-tgapeak")
    side = 4096
    kinds = [(f"uncompressed {side}x{side} 24-bit", side, side, 24, False),
             (f"uncompressed {side}x{side} 32-bit", side, side, 32, False),
             (f"run-length {side}x{side} 24-bit", side, side, 24, True),
             (f"run-length {side}x{side} 32-bit", side, side, 32, True),
             ("run-length 16384x16384 32-bit (refused)", 16384, 16384, 32, True)]
    rows = []
    with tempfile.TemporaryDirectory(prefix="vantorel-bench-") as folder:
        os.mkdir(os.path.join(folder, "texture"))
        for what, width, height, depth, runlength in kinds:
            path = os.path.join(folder, "texture", "worst.tga")
            with open(path, "wb") as out:
                out.write(tgafile(width, height, depth, runlength))
            size = os.path.getsize(path)
            out = subprocess.run([program, "worst.tga", "1"], cwd=folder, check=True, capture_output=True,
                                 text=True).stdout
            fields = dict(item.split("=") for item in out.split())
            added = int(fields["after"]) - int(fields["before"])
            taken = int(fields["width"]) * int(fields["height"])
            slot = taken * 8 // 1024  # level 0 and its mip levels
            rows.append((f"peak memory of a TGA load, {what}, file {size / 1048576:.1f} MiB",
                         f"+{added} KiB", f"{slot} KiB (the slot)", f"{added / slot:.2f}" if slot else "-",
                         "report" if taken else "<= +1024 KiB", "" if taken else verdict(added <= 1024)))
            os.remove(path)
    return rows


def demopeak():
    """Peak memory of the demo, which loads every texture of its folder with mip levels, given
    sixteen 4096x4096 run-length files (640 KiB each): the texture table's total ceiling
    (maxtexturememory) takes four of them and refuses the rest."""
    program = os.path.join(build, "demo", "vantorel-demo")
    xvfb, display = privatexvfb.start(os.path.join(build, "xvfb.log"))
    try:
        with tempfile.TemporaryDirectory(prefix="vantorel-bench-") as folder:
            shutil.copy(program, folder)
            for data in ("font.bmp", "vtl.bmp"):
                if os.path.exists(os.path.join(build, data)):
                    shutil.copy(os.path.join(build, data), folder)
            os.mkdir(os.path.join(folder, "texture"))
            big = tgafile(4096, 4096, 32, True)
            for i in range(16):
                with open(os.path.join(folder, "texture", f"big{i:02}.tga"), "wb") as out:
                    out.write(big)
            report = os.path.join(folder, "frames.txt")
            env = dict(os.environ, DISPLAY=display,
                       LD_PRELOAD=os.path.join(build, "bench", "libvantorelframeshim.so"),
                       VANTOREL_FRAMES="5", VANTOREL_WARMUP="0", VANTOREL_FRAME_REPORT=report)
            proc = subprocess.run([os.path.join(folder, "vantorel-demo")], cwd=folder, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
            if proc.returncode != 0:
                raise SystemExit(f"vantorel-demo exited with {proc.returncode}: {proc.stderr.decode(errors='replace')}")
            fields = dict(item.split("=") for item in open(report).read().split())
            peak = int(fields["peakkb"])
    finally:
        privatexvfb.stop(xvfb)
    ceiling = 512 * 1024  # KiB: the default maxtexturememory
    return [("peak memory of the demo with sixteen 4096x4096 run-length TGA files (10 MiB)", f"{peak} KiB",
             f"{ceiling} KiB (the table's ceiling)", f"{peak / ceiling:.2f}", "report", "")]


def fmt(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3f} ms"
    return f"{seconds * 1e6:.2f} us"


def verdict(met):
    return "met" if met else "NOT MET"


def printtable(rows):
    header = ("what", "ours", "peer", "ratio", "target", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main():
    if stillonly:
        printtable(idlescreen())
        return 0
    results = runbenchmarks()
    rows = []
    for row, ours, peer, how, target in PAIRS:
        a, b = results[ours]["seconds"], results[peer]["seconds"]
        ratio = a / b
        rows.append((row, fmt(a), fmt(b), f"{ratio:.2f}", "report" if target is None else f"<= {target}",
                     "" if target is None else verdict(ratio <= target)))
    text = results["drawtext/ours"]["extra"]
    chars = text.get("characters", 80)
    own, mesa = text.get("allocations", 0), text.get("mesaallocations", 0)
    rows.append((f"drawtext of the {chars:.0f}-character line, expanded and drawn (OSMesa)",
                 f"{fmt(results['drawtext/ours']['seconds'])} ({fmt(results['drawtext/ours']['seconds'] / chars)}/char)",
                 f"{fmt(results['textexpand/peer']['seconds'])} (snprintf alone)", "-",
                 f"no allocation: {own:.2f} a call (Mesa's own: {mesa:.2f})", verdict(own == 0)))
    rows += tgapeaks()
    rows += idlescreen()
    rows += demopeak()
    procs = wholeprocess()
    o, p, t = procs["ours"], procs["bare"], procs["textured"]
    rows.append(("start-up to first swapped frame (Xvfb)", fmt(o["start"]), fmt(p["start"]), f"{o['start'] / p['start']:.2f}",
                 "<= 1.10", verdict(o["start"] / p["start"] <= 1.10)))
    rows.append(("  of it: to the open window", fmt(o["window"]), fmt(p["window"]), f"{o['window'] / p['window']:.2f}",
                 "report", ""))
    rows.append(("  of it: window to first swapped frame", fmt(o["start"] - o["window"]), fmt(p["start"] - p["window"]),
                 f"{(o['start'] - o['window']) / (p['start'] - p['window']):.2f}", "report", ""))
    rows.append(("start-up, against bare + one textured quad", fmt(o["start"]), fmt(t["start"]),
                 f"{o['start'] / t['start']:.2f}", "report", ""))
    rows.append(("one frame of the setup screen, less its wait for the frame rate (Xvfb, Mesa)", fmt(o["frame"]), fmt(p["frame"]), f"{o['frame'] / p['frame']:.2f}",
                 "<= 2.0", verdict(o["frame"] / p["frame"] <= 2.0)))
    rows.append(("one frame, against bare + one textured quad", fmt(o["frame"]), fmt(t["frame"]),
                 f"{o['frame'] / t['frame']:.2f}", "report", ""))
    rows.append(("peak memory", f"{o['peak']:.0f} KiB", f"{p['peak']:.0f} KiB", f"{o['peak'] - p['peak']:+.0f} KiB",
                 "<= +4096 KiB", verdict(o["peak"] - p["peak"] <= 4096)))
    rows.append(("peak memory, against bare + one textured quad", f"{o['peak']:.0f} KiB", f"{t['peak']:.0f} KiB",
                 f"{o['peak'] - t['peak']:+.0f} KiB", "report", ""))
    for kind, what in (("anon", "anonymous"), ("file", "file-backed (code)")):
        for peer, label in ((p, "bare"), (t, "bare + textured quad")):
            rows.append((f"  resident at the last frame, {what}, against {label}", f"{o[kind]:.0f} KiB",
                         f"{peer[kind]:.0f} KiB", f"{o[kind] - peer[kind]:+.0f} KiB", "report", ""))
    printtable(rows)
    if short:
        print("(short run: the figures only show that the suite works)")
        return 0
    missed = [r[0].strip() for r in rows if r[5] == verdict(False)]
    if missed:
        print("targets not met: " + "; ".join(missed), file=sys.stderr)
        return 1
    return 0


sys.exit(main())
