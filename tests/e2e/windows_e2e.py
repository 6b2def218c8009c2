#!/usr/bin/env python3
"""The Windows build end to end under wine, on the X server of DISPLAY, in the prefix WINEPREFIX.

vantorel-setup.exe is driven by real X input (xdotool) and judged by the bytes of hwconfig.cfg
and the pixels of its window, against the Linux build given the same input; vantorel-config.exe
against the Linux vantorel-config; the installer is installed silently into the prefix and the
program run from Program Files by a player who may not write there.

Usage: windows_e2e.py WINDOWS_BUILD LINUX_BUILD    (scripts/windows.sh --test runs it)
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from e2erun import check, click, closewindow, failures, findwindow, key, passed, runtests, xdotool  # noqa: E402

windowsbuild, linuxbuild = sys.argv[1], sys.argv[2]
prefix = os.environ["WINEPREFIX"]
#--------------------------------------------------------------------------- X input
def capture(window, path):
    subprocess.run(["import", "-window", window, path], check=True, timeout=30)
    return Image.open(path).convert("RGB")


#--------------------------------------------------------------------------- the programs
def wine(*arguments, **options):
    return subprocess.run(["wine", *arguments], **options)


def startsetup(system, folder):
    """vantorel-setup of the Windows or Linux build, started in its own folder."""
    if system == "windows":
        command = ["wine", os.path.join(folder, "vantorel-setup.exe")]
    else:
        command = [os.path.join(folder, "vantorel-setup")]
    return subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def ended(process, seconds=30):
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
    return process.returncode


def stopped(process):
    """Ends a program a test started that is still running."""
    if process and process.poll() is None:
        process.kill()
        process.wait()


def changeandleave(window):
    """A change that shows in the file (Fullscreen), then Escape, once the window draws."""
    time.sleep(1)
    key(window, "f")
    key(window, "Escape")


unpacked = None  # the zip's folder, unpacked once


def unpackzip(work):
    global unpacked
    zips = [n for n in os.listdir(windowsbuild) if n.startswith("vantorel-") and n.endswith("-win64.zip")]
    if not check(len(zips) == 1, f"one zip in the build, found {zips}"):
        sys.exit(1)
    subprocess.run(["unzip", "-q", os.path.join(windowsbuild, zips[0]), "-d", os.path.join(work, "zip")], check=True)
    unpacked = os.path.join(work, "zip", zips[0][:-4])
    for name in ("vantorel-setup.exe", "vantorel-config.exe", "SDL.dll", "font.bmp", "vtl.bmp",
                 "demo/vantorel-demo.exe", "demo/SDL.dll", "demo/font.bmp", "demo/texture/glass.tga"):
        check(os.path.isfile(os.path.join(unpacked, name)), f"the zip holds no {name}")


def portablecopy(system, into):
    """The programs and data as a player has them: the unpacked zip, or the Linux build's files."""
    if system == "windows":
        shutil.copytree(unpacked, into)
        return into
    os.makedirs(into)
    for name in ("vantorel-setup", "vantorel-config", "font.bmp", "vtl.bmp"):
        shutil.copy2(os.path.join(linuxbuild, name), os.path.join(into, name))
    return into


def runsetup(system, folder, actions, leave):
    """Starts the program, performs actions (each a function of the window), leaves it by leave."""
    process = startsetup(system, folder)
    window = findwindow()
    if not check(window, f"{system}: no window \"Vantorel Setup\""):
        ended(process, 1)
        return None
    time.sleep(1)
    for action in actions:
        action(window)
    leave(window)
    status = ended(process)
    check(status == 0, f"{system}: ended with status {status}, stderr {process.stderr.read()!r}")
    path = os.path.join(folder, "hwconfig.cfg")
    return open(path, "rb").read() if os.path.exists(path) else None


def number(file, offset, kind="<i"):
    return struct.unpack_from(kind, file, offset)[0]


#--------------------------------------------------------------------------- the demo's screenshot
def testdemoscreenshot(work):
    """The demo of the zip under wine: F12 asks for a screenshot, which holds the frame the window
    shows (wine's OpenGL keeps no copy of it in the front buffer after the swap either)."""
    mark = len(failures)
    folder = os.path.join(work, "demo-screenshot")
    shutil.copytree(os.path.join(unpacked, "demo"), folder)
    process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-demo.exe")], cwd=folder,
                               env=dict(os.environ, SDL_AUDIODRIVER="dummy"),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = findwindow("^Vantorel Demo$")
    if not check(window, "no window \"Vantorel Demo\""):
        ended(process, 1)
        return
    xdotool("mousemove", "--window", window, "600", "470")
    time.sleep(2)
    shown = capture(window, os.path.join(work, "demo-shown.png"))
    # It goes where the player keeps pictures, Pictures\Vantorel Demo, which the screen names.
    pictures = drive(f"users/{os.environ.get('USER', '')}/Pictures/Vantorel Demo")
    shutil.rmtree(pictures, ignore_errors=True)
    key(window, "F12")
    shot = os.path.join(pictures, "scsht000.bmp")
    for _ in range(50):
        if os.path.exists(shot) and os.path.getsize(shot) == 54 + 640 * 480 * 3:
            break
        time.sleep(0.1)
    key(window, "Escape")
    status = ended(process)
    check(status == 0, f"the demo ended with status {status}, stderr {process.stderr.read()!r}")
    check(not [n for n in os.listdir(folder) if n.startswith("scsht")], "the screenshot was saved in the demo's folder")
    if check(os.path.exists(shot), "F12 saved no scsht000.bmp in Pictures\\Vantorel Demo"):
        picture = Image.open(shot).convert("RGB")
        # The help line names the screenshot once it is taken, and the pointer stands at its corner.
        worst = max(max(abs(a - b) for a, b in zip(p, q))
                    for p, q in zip(picture.crop((0, 0, 640, 440)).getdata(), shown.crop((0, 0, 640, 440)).getdata()))
        check(worst <= 1, f"the screenshot differs from the window by up to {worst}")
    shutil.rmtree(pictures, ignore_errors=True)
    passed(mark, "the demo's screenshot under wine holds the frame shown, in the player's Pictures folder")


#--------------------------------------------------------------------------- the setup screen
# Label rows (y of the cell's top) and the colour bars' middle rows, in the 640x480 window.
rows = {"Done": 4, "1": 128, "2": 144, "3": 160, "4": 176, "Fullscreen": 208, "Mouse Unlocked": 240,
        "Sound": 272, "Interface": 304, "Text": 336, "Low Texture Detail": 368}
bars = {"red": 48, "green": 112, "blue": 176}


def pressing(name):
    return lambda window: key(window, name)


def clicking(label, x=12):
    return lambda window: click(window, 80 + 8 if label == "Color" else x, rows.get(label, 336) + 8)


def inbar(bar, value):
    return lambda window: click(window, 288 + int(256 * value), bars[bar])


def byescape(window):
    key(window, "Escape")


def bydone(window):
    click(window, 12, rows["Done"] + 8)


def byclose(window):
    closewindow(window)


def byaltf4(window):
    key(window, "alt+F4")


# Each run: what is done, how the program is left, and the fields it must have written.
runs = [
    ("every key, left by Escape",
     [pressing("3"), pressing("f"), pressing("m"), pressing("s"), pressing("i"), pressing("t"),
      inbar("red", 0.25), pressing("t"), pressing("KP_2")],
     byescape, {4: 800, 8: 600, 16: 1, 24: 0, 32: 0, 36: 0, 40: ("<f", 0.25)}),
    ("every click, left by Done",
     [clicking("2"), clicking("4"), clicking("Fullscreen"), clicking("Mouse Unlocked"), clicking("Sound"),
      clicking("Interface"), clicking("Low Texture Detail"), clicking("Color"), inbar("green", 0.5),
      inbar("blue", 0.75), clicking("Color")],
     bydone, {4: 1280, 8: 960, 16: 1, 24: 0, 32: 0, 36: 0, 44: ("<f", 0.5), 48: ("<f", 0.75), 52: 1}),
    ("a key, left by closing the window", [pressing("1"), pressing("f")], byclose, {4: 640, 8: 480, 16: 1}),
    ("a key, left by Alt+F4", [pressing("2"), pressing("s")], byaltf4, {4: 800, 8: 600, 24: 0}),
]


def testsetupruns(work):
    for index, (what, actions, leave, fields) in enumerate(runs):
        mark = len(failures)
        files = {}
        for system in ("windows", "linux"):
            folder = portablecopy(system, os.path.join(work, f"{system}-run{index}"))
            files[system] = runsetup(system, folder, actions, leave)
        windows, linux = files["windows"], files["linux"]
        if not check(windows is not None and len(windows) == 444, f"{what}: no 444-byte hwconfig.cfg on Windows"):
            continue
        check(number(windows, 0) == 4, f"{what}: version {number(windows, 0)}")
        for offset, want in fields.items():
            kind, value = want if isinstance(want, tuple) else ("<i", want)
            got = number(windows, offset, kind)
            check(abs(got - value) < 0.01 if kind == "<f" else got == value,
                  f"{what}: byte {offset} holds {got}, not {value}")
        check(windows == linux, f"{what}: the Windows file differs from the Linux build's")
        passed(mark, f"{what}")


def testscreens(work):
    """The setup screen at start, the colour editor open: Windows and Linux within 1 per channel."""
    shots = {}
    mark = len(failures)
    for system in ("windows", "linux"):
        folder = portablecopy(system, os.path.join(work, f"{system}-screen"))
        process = startsetup(system, folder)
        window = findwindow()
        if not check(window, f"{system}: no window for the screenshot"):
            ended(process, 1)
            return
        time.sleep(1)
        xdotool("mousemove", "--window", window, 600, 440)
        time.sleep(0.5)
        start = capture(window, os.path.join(work, f"{system}-start.png"))
        key(window, "t")
        xdotool("mousemove", "--window", window, 600, 440)
        time.sleep(0.5)
        editor = capture(window, os.path.join(work, f"{system}-editor.png"))
        key(window, "Escape")
        ended(process)
        shots[system] = (start, editor)
    for index, what in enumerate(("the setup screen", "the colour editor")):
        mark = len(failures)
        a, b = shots["windows"][index], shots["linux"][index]
        if not check(a.size == b.size == (640, 480), f"{what}: window sizes {a.size} and {b.size}"):
            continue
        worst = max(max(abs(p - q) for p, q in zip(x, y)) for x, y in zip(a.getdata(), b.getdata()))
        check(worst <= 1, f"{what}: pixels differ by up to {worst} between the Windows and Linux builds")
        lit = sum(1 for p in a.getdata() if max(p) > 128)
        check(lit > 2000, f"{what}: only {lit} bright pixels: nothing drawn?")
        passed(mark, f"{what} matches the Linux build's, largest difference {worst}")


#--------------------------------------------------------------------------- message boxes
probe = os.path.join(windowsbuild, "tests", "dialogprobe.exe")


def readdialog(seconds, environment=None, runas=()):
    """The message box another program shows, as dialogprobe reads it through the Windows API:
    its title, text, window and OK button; None when none shows within seconds. runas starts the
    probe as the program was started (a player's run)."""
    try:
        r = subprocess.run([*runas, "wine", probe, str(seconds)], capture_output=True, timeout=seconds + 60,
                           env=environment)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        return None
    lines = r.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n").splitlines()
    dialog, last = {}, None
    for line in lines:  # a text of several lines goes on in the lines after its key
        if re.match(r"^\w+=", line):
            last, value = line.split("=", 1)
            dialog[last] = value
        elif last:
            dialog[last] += "\n" + line
    for key in ("window", "button", "retry", "cancel"):
        dialog[key] = tuple(map(int, dialog[key].split())) if key in dialog else None
    return dialog


def iconkind(work, dialog, environment=None):
    """What the box's icon shows on screen: "error" (red), "warning" (orange) or None. The icon
    stands in the left quarter of the box."""
    x, y, w, h = dialog["window"]
    path = os.path.join(work, "dialog.png")
    display = (environment or os.environ)["DISPLAY"]
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", f"{w // 4}x{h}+{x}+{y}", path],
                   check=True, timeout=30)
    pixels = list(Image.open(path).convert("RGB").getdata())
    red = sum(1 for r, g, b in pixels if r > 170 and g < 90 and b < 90)
    orange = sum(1 for r, g, b in pixels if r > 200 and 100 <= g <= 210 and b < 90)
    if red > 100 and red > 3 * orange:
        return "error"
    if orange > 100 and orange > 3 * red:
        return "warning"
    return None


def systemwords(code):
    """Windows' own message for an error code (FormatMessageW, through dialogprobe), without its
    full stop and line end."""
    r = subprocess.run(["wine", probe, "--words", str(code)], capture_output=True, timeout=60)
    return r.stdout.decode("utf-8", errors="replace").rstrip("\r\n. ")


def answerdialog(dialog, environment=None, runas=(), button="button"):
    """Clicks the box's OK button (or another: "retry", "cancel") as a player would; presses Return
    if the box is still there, and only then lets dialogprobe press OK, so that no test waits for
    ever on a box. True when the click answered it."""
    display = (environment or os.environ)["DISPLAY"]
    x, y, w, h = dialog[button]
    run = lambda *a: subprocess.run(["xdotool", *map(str, a)], capture_output=True, timeout=30,
                                    env=dict(os.environ, DISPLAY=display))
    run("mousemove", x + w // 2, y + h // 2)
    time.sleep(0.3)
    run("mousedown", 1)
    time.sleep(0.2)
    run("mouseup", 1)
    if readdialog(2, environment, runas) is None:
        return True
    run("key", "Return")
    if readdialog(2, environment, runas) is not None:
        try:
            subprocess.run([*runas, "wine", probe, "2", "--answer"], capture_output=True, timeout=60, env=environment)
        except subprocess.TimeoutExpired:
            pass
    return False


def noglserver(work):
    """A second X server without GLX, where wine finds no OpenGL pixel format; (process, display)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-noreset", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-extension", "GLX"], pass_fds=[write],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    end = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < end:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def readonlysettings(folder):
    runconfig("windows", folder, ["reset", "hwconfig.cfg"])
    wine("attrib", "+r", "hwconfig.cfg", cwd=folder, capture_output=True)


def nofont(folder):
    os.remove(os.path.join(folder, "font.bmp"))


def oldsettings(folder):
    runconfig("windows", folder, ["set", "width=800", "hwconfig.cfg"])


# Each case: how the folder is prepared, whether the box comes before the window (at start) or
# when the player leaves, its icon, the line on standard error and the box's words (a sentence in
# Windows' own words, without the program's name: a function of the system's message for an
# error code), the status, and whether the settings change.
dialogcases = [
    ("no font.bmp", oldsettings, False, "at start", "warning",
     "vantorel-setup: cannot read font.bmp: No such file or directory; the screen's text and pointer cannot be "
     "shown without it",
     lambda: f"Cannot read font.bmp: {systemwords(2)}; the screen's text and pointer cannot be shown without it.",
     0, True),
    ("no OpenGL", oldsettings, True, "at start", "error",
     "vantorel-setup: cannot open the 640x480 OpenGL window: ", lambda: "Cannot open the 640x480 OpenGL window: ",
     1, False),
]


def testfailedsave(work):
    """A save that fails asks Retry or Cancel: Retry, once the file may be written, saves; Cancel
    ends with status 1 and the file as it was. The box says why in Windows' words and what each
    button does."""
    for answer in ("retry", "cancel"):
        mark = len(failures)
        folder = portablecopy("windows", os.path.join(work, "failedsave-" + answer))
        readonlysettings(folder)
        path = os.path.join(folder, "hwconfig.cfg")
        before = open(path, "rb").read()
        process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-setup.exe")], cwd=folder,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            window = findwindow()
            if check(window, f"{answer}: no window"):
                time.sleep(1)
                key(window, "2")
                key(window, "Escape")
            dialog = readdialog(60)
            if check(dialog, f"{answer}: no box for the failed save"):
                text = dialog.get("text", "")
                want = f"Cannot save hwconfig.cfg: {systemwords(5)}."
                check(dialog.get("title") == "Vantorel Setup" and text.startswith(want + "\n\nRetry saves the settings"),
                      f"{answer}: the box says {text!r}, not {want!r} and what Retry and Cancel do")
                check("Cancel ends without saving" in text and "Permission denied" not in text,
                      f"{answer}: the box says {text!r}")
                check(dialog.get("retry") and dialog.get("cancel") and not dialog.get("button"),
                      f"{answer}: the box's buttons are not Retry and Cancel: {dialog}")
                check(iconkind(work, dialog) == "error", f"{answer}: the box shows no error icon")
                if answer == "retry":
                    wine("attrib", "-r", "hwconfig.cfg", cwd=folder, capture_output=True)
                if dialog.get(answer):
                    check(answerdialog(dialog, button=answer), f"{answer}: a click on {answer} did not answer the box")
            status = ended(process)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        after = open(path, "rb").read()
        errors = process.stderr.read().replace(b"\r\n", b"\n").decode("utf-8", errors="replace")
        check(errors.startswith("vantorel-setup: cannot save hwconfig.cfg: Permission denied\n"),
              f"{answer}: stderr {errors!r}")
        if answer == "retry":
            check(status == 0 and len(after) == 444 and number(after, 4) == 800,
                  f"retry: status {status}, the file holds width {number(after, 4) if len(after) >= 8 else None}")
        else:
            check(status == 1 and after == before, f"cancel: status {status}, the file changed: {after != before}")
        passed(mark, f"a failed save answered by {answer}: " +
               ("saved once the file was writable, status 0" if answer == "retry" else "status 1, the file as it was"))


def testdialogs(work):
    """What the player is told, in a message box: found under wine, read, answered by a click."""
    for what, prepare, withoutgl, when, icon, line, boxwords, wantstatus, changes in dialogcases:
        words = boxwords()
        mark = len(failures)
        folder = portablecopy("windows", os.path.join(work, "dialog-" + what.replace(" ", "-").replace(".", "")))
        prepare(folder)
        path = os.path.join(folder, "hwconfig.cfg")
        before = open(path, "rb").read() if os.path.exists(path) else None
        server, environment = None, None
        if withoutgl:
            server, display = noglserver(work)
            environment = dict(os.environ, DISPLAY=display)
        if what == "no font.bmp":
            nofont(folder)
        process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-setup.exe")], cwd=folder, env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            if when == "on leaving":
                window = findwindow()
                if check(window, f"{what}: no window"):
                    changeandleave(window)
            dialog = readdialog(60, environment)
            if check(dialog, f"{what}: no message box {when}"):
                check(dialog.get("title") == "Vantorel Setup", f"{what}: the box is titled {dialog.get('title')!r}")
                text = dialog.get("text", "")
                check(text.startswith(words) and (text == words or words.endswith(": ")),
                      f"{what}: the box says {text!r}, not {words!r}")
                seen = iconkind(work, dialog, environment)
                check(seen == icon, f"{what}: the box shows the {seen} icon, not the {icon} one")
                check(answerdialog(dialog, environment), f"{what}: a click on OK did not answer the box")
            if changes:
                window = findwindow()
                if check(window, f"{what}: no window after the box"):
                    changeandleave(window)
            status = ended(process)
        finally:
            stopped(process)
            if server:
                # Wine's own processes that met the second X server (its desktop) go with it: the
                # next program starts a fresh wine server on the first one.
                subprocess.run(["wineserver", "-k"])
                server.kill()
                server.wait()
        errors = process.stderr.read().replace(b"\r\n", b"\n").decode("utf-8", errors="replace")
        check(status == wantstatus, f"{what}: status {status}, not {wantstatus}")
        check(errors.startswith(line) and (errors == line + "\n" or line.endswith(": ")) and errors.count("\n") == 1,
              f"{what}: stderr {errors!r}, not {line!r}")
        after = open(path, "rb").read() if os.path.exists(path) else None
        if changes:
            check(after is not None and len(after) == 444 and number(after, 16) == 1 and number(after, 4) == 800,
                  f"{what}: the choices made after the box were not saved")
        else:
            check(after == before, f"{what}: hwconfig.cfg changed")
        passed(mark, f"{what}: the box says so {when}, answered by a click; status {wantstatus}")


holder = os.path.join(windowsbuild, "tests", "holdfile.exe")

# Another program holds hwconfig.cfg open without sharing it (a virus scanner, a backup or sync
# tool) from before the start: for less than the program waits, which reads the file once it is
# free and saves as always; and for longer, when the player is told in a box and nothing is saved.
heldcases = [("held for 2 s, less than the wait", 2, False), ("held for 12 s, longer than the wait", 12, True)]
heldwords = ("vantorel-setup: cannot read hwconfig.cfg: ",
             "; close the program that holds it open (a virus scanner, a backup or sync tool) and start again; "
             "until then nothing is saved over it")


def testheldsettings(work):
    """hwconfig.cfg held open by another program: waited for, then told in a box and kept."""
    for what, seconds, toolong in heldcases:
        mark = len(failures)
        folder = portablecopy("windows", os.path.join(work, "held-" + str(seconds)))
        oldsettings(folder)
        path = os.path.join(folder, "hwconfig.cfg")
        before = open(path, "rb").read()
        hold = subprocess.Popen(["wine", holder, "hwconfig.cfg", str(seconds)], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        dialog, status = None, None
        try:
            if not check(hold.stdout.readline().strip() == b"held", f"{what}: the helper does not hold the file"):
                continue
            process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-setup.exe")], cwd=folder,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                if toolong:
                    dialog = readdialog(60)
                    if check(dialog, f"{what}: no message box at start"):
                        text = dialog.get("text", "")
                        # The box says it as a sentence without the program's name (see boxtext).
                        check(text.startswith("Cannot read hwconfig.cfg: ") and text.endswith(heldwords[1] + "."),
                              f"{what}: the box says {text!r}")
                        check(answerdialog(dialog), f"{what}: a click on OK did not answer the box")
                window = findwindow(seconds=30)
                if not check(window, f"{what}: no window"):
                    late = readdialog(2)
                    if late:
                        check(False, f"{what}: a box says {late.get('text')!r}")
                        answerdialog(late)
                    window = findwindow(seconds=10)
                if window:
                    changeandleave(window)
                status = ended(process)
            finally:
                stopped(process)
        finally:
            ended(hold, seconds + 30)
        errors = process.stderr.read().replace(b"\r\n", b"\n").decode("utf-8", errors="replace")
        after = open(path, "rb").read()
        if toolong:
            check(status == 1, f"{what}: status {status}, not 1")
            check(after == before, f"{what}: hwconfig.cfg changed")
            check(errors.startswith(heldwords[0]) and errors.endswith(heldwords[1] + "\n") and errors.count("\n") == 1,
                  f"{what}: stderr {errors!r}")
        else:
            check(status == 0, f"{what}: status {status}, not 0; stderr {errors!r}")
            check(len(after) == 444 and number(after, 4) == 800 and number(after, 16) == 1,
                  f"{what}: the file's settings were not read, or the change not saved")
            check(errors == "", f"{what}: stderr {errors!r}")
        passed(mark, f"{what}: {'told in a box, status 1, the file kept' if toolong else 'read once free, saved'}")


# A second copy started on the same settings file: a box says so, status 1, nothing written; the
# first copy's window is brought to the front. Killed, the first leaves no lock behind.
copywords = "vantorel-setup: Vantorel Setup is already open on hwconfig.cfg in "


def foreground():
    """The title of the window Windows has in the foreground, as dialogprobe reads it."""
    r = subprocess.run(["wine", probe, "--foreground"], capture_output=True, timeout=60)
    lines = r.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n").splitlines()
    return next((line.split("=", 1)[1] for line in lines if line.startswith("foreground=")), None)


def testcopies(work):
    """Two copies under wine on one settings file; the first killed and a start after it."""
    mark = len(failures)
    folder = portablecopy("windows", os.path.join(work, "copies"))
    path = os.path.join(folder, "hwconfig.cfg")
    first = startsetup("windows", folder)
    second = cover = None
    try:
        window = findwindow()
        if not check(window, "copies: no window of the first copy"):
            return
        cover = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(findwindow("Notepad", 30), "copies: no Notepad window over the first copy's")
        time.sleep(0.5)
        check(foreground() != "Vantorel Setup", "copies: the first copy's window is in front before the second starts")
        second = startsetup("windows", folder)
        dialog = readdialog(60)
        if check(dialog, "copies: the second copy shows no box"):
            text = dialog.get("text", "")
            check(text.startswith(copywords[len("vantorel-setup: "):]) and
                  text.endswith("; use that window, or leave it and start again."), f"copies: the box says {text!r}")
            check(answerdialog(dialog), "copies: a click on OK did not answer the box")
        status = ended(second)
        check(status == 1, f"copies: the second copy ended with status {status}, not 1")
        check(not os.path.exists(path), "copies: the second copy wrote hwconfig.cfg")
        time.sleep(0.5)
        front = foreground()
        check(front == "Vantorel Setup", f"copies: {front!r} is in front, not the first copy's window")
        first.kill()  # SIGKILL: the lock must go with the process
        check(ended(first) is not None, "copies: the first copy did not end on SIGKILL")
        check(findwindow(seconds=10) is None, "copies: the killed copy's window is still there")
        third = startsetup("windows", folder)
        try:
            again = findwindow(seconds=30)
            if check(again, "copies: no window after the first copy was killed"):
                time.sleep(1)
                key(again, "4")
                key(again, "Escape")
            status = ended(third)
        finally:
            stopped(third)
        check(status == 0, f"copies: the copy after the kill ended with status {status}")
        after = open(path, "rb").read() if os.path.exists(path) else b""
        check(len(after) == 444 and number(after, 4) == 1280, "copies: the copy after the kill did not save 1280")
    finally:
        for process in (first, second, cover):
            stopped(process)
    passed(mark, "copies: the second says so in a box, status 1, the first brought to the front; a kill leaves no lock")


#--------------------------------------------------------------------------- vantorel-config
configcases = [
    (["show", "hwconfig.cfg"], None),
    (["check", "hwconfig.cfg"], None),
    (["set", "width=1024", "sound=0", "textred=0.5", "hwconfig.cfg"], None),
    (["show", "hwconfig.cfg"], None),
    (["show", "--json", "hwconfig.cfg"], None),
    (["check", "hwconfig.cfg"], None),
    (["set", "width=1000", "hwconfig.cfg"], None),
    (["set", "width= 800", "hwconfig.cfg"], None),
    (["set", "hwconfig.cfg"], None),
    (["frobnicate"], None),
    (["reset", "hwconfig.cfg"], None),
    (["show", "short.cfg"], b"\x04\x00\x00\x00\x20\x03\x00\x00"),
    (["check", "short.cfg"], b"\x04\x00\x00\x00\x20\x03\x00\x00"),
    (["show", "--json", "v1.cfg"], b"\x01\x00\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00"),
    (["set", "fullscreen=1", "v1.cfg"], b"\x01\x00\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00"),
    (["check", "missing.cfg"], None),
    (["show", "folder.cfg"], "folder"),
    (["reset", "folder.cfg"], "folder"),
    (["--version"], None),
]


def runconfig(system, folder, arguments):
    if system == "windows":
        command = ["wine", os.path.join(folder, "vantorel-config.exe"), *arguments]
    else:
        command = [os.path.join(folder, "vantorel-config"), *arguments]
    r = subprocess.run(command, cwd=folder, capture_output=True, timeout=60)
    return r.returncode, r.stdout.replace(b"\r\n", b"\n"), r.stderr.replace(b"\r\n", b"\n")


def testconfigtool(work):
    mark = len(failures)
    folders = {system: portablecopy(system, os.path.join(work, f"{system}-config")) for system in ("windows", "linux")}
    for arguments, fixture in configcases:
        results = {}
        for system, folder in folders.items():
            if isinstance(fixture, bytes):
                open(os.path.join(folder, arguments[-1]), "wb").write(fixture)
            elif fixture == "folder":
                os.makedirs(os.path.join(folder, arguments[-1]), exist_ok=True)
            results[system] = runconfig(system, folder, arguments)
            name = arguments[-1]
            path = os.path.join(folder, name)
            results[system] += (open(path, "rb").read() if os.path.isfile(path) else None,)
        what = "vantorel-config " + " ".join(arguments)
        check(results["windows"][0] == results["linux"][0],
              f"{what}: exit status {results['windows'][0]} on Windows, {results['linux'][0]} on Linux")
        check(results["windows"][1] == results["linux"][1], f"{what}: standard output differs:\n"
              f"{results['windows'][1].decode(errors='replace')}\n--- Linux:\n{results['linux'][1].decode(errors='replace')}")
        check(results["windows"][2] == results["linux"][2],
              f"{what}: standard error {results['windows'][2]!r} on Windows, {results['linux'][2]!r} on Linux")
        check(results["windows"][3] == results["linux"][3], f"{what}: the files differ")
    # Without FILE: the settings beside vantorel-setup.exe in the unpacked zip, which the player may write.
    status, out, err = runconfig("windows", folders["windows"], ["show"])
    first = out.split(b"\n")[0].decode("utf-8", errors="replace")
    check(status == 0 and first.endswith("\\windows-config\\hwconfig.cfg"), f"show without FILE: {status} {first!r} {err!r}")
    # Device names are refused without being opened, as a device node is on Linux: those of three
    # letters, the console's own of six and seven, and the numbered ports, with any extension.
    for device in ("NUL", "CON", "COM1", "aux.cfg", "CONIN$", "CONOUT$", "conout$", "COM9.cfg", "lpt1.txt", "Lpt9"):
        status, out, err = runconfig("windows", folders["windows"], ["reset", device])
        check(status == 1 and err == f"vantorel-config: cannot save {device}: it is a character device, not a "
              "regular file\n".encode(), f"reset {device}: status {status}, stderr {err!r}")
        check(not os.path.exists(os.path.join(folders["windows"], device.lower())) and
              not os.path.exists(os.path.join(folders["windows"], device)), f"reset {device} made a file of that name")
    # The temporary file of another save that is writing now (closed between its writes, as a
    # killed one is too) stays; one untouched for more than ten minutes is abandoned and goes.
    folder = folders["windows"]
    runconfig("windows", folder, ["reset", "hwconfig.cfg"])
    fresh, stale = (os.path.join(folder, ".hwconfig.cfg.vantorel-save-" + letters) for letters in ("Fresh123", "Stale456"))
    for path in (fresh, stale):
        open(path, "wb").write(bytes(444))
    old = time.time() - 11 * 60
    os.utime(stale, (old, old))
    status, out, err = runconfig("windows", folder, ["set", "width=800", "hwconfig.cfg"])
    check(status == 0 and os.path.exists(fresh), f"a save removed another save's fresh temporary file: status {status} {err!r}")
    check(not os.path.exists(stale), "a save left a temporary file untouched for eleven minutes")
    if os.path.exists(fresh):
        os.remove(fresh)
    # A read-only file is not replaced.
    readonly = os.path.join(folders["windows"], "readonly.cfg")
    runconfig("windows", folders["windows"], ["reset", "readonly.cfg"])
    before = open(readonly, "rb").read()
    wine("attrib", "+r", "readonly.cfg", cwd=folders["windows"], capture_output=True)
    status, out, err = runconfig("windows", folders["windows"], ["set", "width=800", "readonly.cfg"])
    check(status == 1 and err == b"vantorel-config: cannot save readonly.cfg: Permission denied\n",
          f"set on a read-only file: status {status}, stderr {err!r}")
    check(open(readonly, "rb").read() == before, "a read-only file was changed")
    passed(mark, "vantorel-config.exe gives the Linux build's status, output and files")


# Names in three scripts and a path with spaces: Windows hands them to the program in UTF-16.
namecases = ["ärger.cfg", "設定.cfg", "настройки.cfg", "my saved games/hw settings.cfg"]


def consoleoutput(folder, arguments):
    """What vantorel-config writes to a console: under a terminal, wine gives the program a console,
    and what reaches the terminal is what the console showed (UTF-8, for a UTF-8 terminal)."""
    import pty
    import select
    master, slave = pty.openpty()
    process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-config.exe"), *arguments], cwd=folder,
                               stdin=slave, stdout=slave, stderr=slave, env=dict(os.environ, LANG="C.UTF-8"))
    os.close(slave)
    data = b""
    end = time.monotonic() + 60
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 1)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    os.close(master)
    status = ended(process, 10)
    # The console's own escape sequences (cursor shown and hidden, colours) are not the program's.
    import re
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", b"", data)
    return status, text.decode("utf-8", errors="replace")


def testconfignames(work):
    mark = len(failures)
    folders = {system: portablecopy(system, os.path.join(work, f"{system}-names")) for system in ("windows", "linux")}
    for folder in folders.values():
        os.makedirs(os.path.join(folder, "my saved games"))
    for name in namecases:
        for arguments in (["check", name], ["set", "width=1024", "sound=0", name], ["show", name], ["check", name],
                          ["set", "textred=0.25", "--", name], ["show", "--json", name]):
            results = {system: runconfig(system, folder, arguments) for system, folder in folders.items()}
            what = "vantorel-config " + " ".join(arguments)
            check(results["windows"] == results["linux"], f"{what}: Windows gave {results['windows']!r}, "
                  f"Linux {results['linux']!r}")
        files = {system: open(os.path.join(folder, name), "rb").read() if os.path.isfile(os.path.join(folder, name))
                 else None for system, folder in folders.items()}
        check(files["windows"] is not None and files["windows"] == files["linux"],
              f"{name}: the file written on Windows is not the Linux build's")
    # A path typed with backslashes comes back as typed.
    windows = folders["windows"]
    status, out, err = runconfig("windows", windows, ["check", "my saved games\\hw settings.cfg"])
    check((status, out, err) == (0, b"my saved games\\hw settings.cfg: sound version-4 file\n", b""),
          f"check with backslashes: {status} {out!r} {err!r}")
    # On a console the names show as typed, through the console's own characters.
    status, text = consoleoutput(windows, ["check", "設定.cfg"])
    check(status == 0 and text == "設定.cfg: sound version-4 file\n", f"check on a console: {status} {text!r}")
    status, text = consoleoutput(windows, ["show", "настройки.cfg"])
    check(status == 0 and text.startswith("file                 настройки.cfg\n"), f"show on a console: {status} {text!r}")
    # The default file and the help speak of Windows.
    status, out, err = runconfig("windows", windows, ["show"])
    first = out.split(b"\n")[0].decode("utf-8", errors="replace")
    check(status == 0 and first.endswith("\\windows-names\\hwconfig.cfg") and "/" not in first,
          f"show without FILE names {first!r}")
    status, out, err = runconfig("windows", windows, ["--help"])
    help = out.decode("utf-8", errors="replace")
    check(status == 0 and "%APPDATA%\\Vantorel" in help, f"--help does not name %APPDATA%\\Vantorel:\n{help}")
    for word in ("XDG_DATA_HOME", "~/.local", "FIFO", "chmod", "root", "symbolic"):
        check(word not in help, f"--help speaks of {word}")
    for command in ("show", "set", "reset", "check"):
        status, out, err = runconfig("windows", windows, [command, "--help"])
        for word in ("XDG_DATA_HOME", "~/.local", "FIFO", "chmod", "root", "symbolic"):
            check(word not in out.decode("utf-8", errors="replace"), f"{command} --help speaks of {word}")
    passed(mark, "vantorel-config.exe takes and shows names in any script, as typed")


#--------------------------------------------------------------------------- the console tool
def testconsoletool(work):
    """Windows' own ways of a console program: /? and /help, a closed pipe, a console of its own."""
    mark = len(failures)
    folder = portablecopy("windows", os.path.join(work, "windows-console"))
    status, helptext, err = runconfig("windows", folder, ["--help"])
    check(status == 0 and helptext.startswith(b"Usage: vantorel-config"), f"--help: {status} {helptext[:60]!r}")
    for arguments in (["/?"], ["/help"], ["show", "/?"], ["set", "/?"]):
        want = helptext if len(arguments) == 1 else runconfig("windows", folder, [arguments[0], "--help"])[1]
        got = runconfig("windows", folder, arguments)
        check(got == (0, want, b""), f"vantorel-config {' '.join(arguments)}: {got[0]} {got[1][:60]!r} {got[2]!r}")
    check(b"/?" in helptext, "the help does not name /?")
    # A reader that has gone before anything is written (show | more, quit at once): no words.
    read, write = os.pipe()
    os.close(read)
    r = subprocess.run(["wine", os.path.join(folder, "vantorel-config.exe"), "show"], cwd=folder, stdout=write,
                       stderr=subprocess.PIPE, timeout=60)
    os.close(write)
    check(r.returncode == 1 and r.stderr == b"", f"show into a closed pipe: status {r.returncode}, stderr {r.stderr!r}")
    # Started on a console of its own, as Explorer starts it (wine gives a program started under a
    # terminal a console of its own): it says what it is and waits for a key before the console goes.
    import pty
    import select
    master, slave = pty.openpty()
    process = subprocess.Popen(["wine", os.path.join(folder, "vantorel-config.exe")], cwd=folder, stdin=slave,
                               stdout=slave, stderr=slave, env=dict(os.environ, LANG="C.UTF-8"))
    os.close(slave)
    shown = b""
    end = time.monotonic() + 30
    while time.monotonic() < end and b"Press any key" not in shown.replace(b"\x1b[?25h", b"").replace(b"\x1b[?25l", b""):
        ready, _, _ = select.select([master], [], [], 1)
        if ready:
            try:
                shown += os.read(master, 4096)
            except OSError:
                break
    import re
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", b"", shown).decode("utf-8", errors="replace")
    check("vantorel-config is a command-line tool" in text and "Press any key to close this window." in text,
          f"started on a console of its own it says {text!r}")
    time.sleep(1)
    check(process.poll() is None, f"started on a console of its own it ended at once, status {process.poll()}")
    os.write(master, b"x")
    status = ended(process, 20)
    os.close(master)
    check(status == 2, f"after the key on its own console: status {status}")
    passed(mark, "vantorel-config.exe: /? and /help give the help, a closed pipe ends it quietly, its own console waits")


def neticons(window):
    """The pictures of the window's _NET_WM_ICON (which wine makes from the window's icons), as
    {(width, height): RGBA image}."""
    r = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], capture_output=True, text=True,
                       timeout=30)
    values = [int(v) for v in re.findall(r"\d+", r.stdout.split("=", 1)[1])] if "=" in r.stdout else []
    icons = {}
    while len(values) >= 2:
        width, height = values[:2]
        pixels, values = values[2:2 + width * height], values[2 + width * height:]
        picture = Image.new("RGBA", (width, height))
        picture.putdata([((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24) for p in pixels])
        icons[(width, height)] = picture
    return icons


def exeicons(path):
    """The pictures of the exe's first icon, {(width, height): RGBA image}, each read by PIL from a
    one-picture .ico made of the group's entry and its RT_ICON resource."""
    import io
    import pefile
    image = pefile.PE(path)
    kinds = {entry.id: entry for entry in image.DIRECTORY_ENTRY_RESOURCE.entries}

    def data(entry):
        leaf = entry.directory.entries[0].data.struct
        return image.get_data(leaf.OffsetToData, leaf.Size)

    pictures = {entry.id: data(entry) for entry in kinds[pefile.RESOURCE_TYPE["RT_ICON"]].directory.entries}
    group = data(kinds[pefile.RESOURCE_TYPE["RT_GROUP_ICON"]].directory.entries[0])
    icons = {}
    for i in range(struct.unpack_from("<H", group, 4)[0]):
        entry = group[6 + 14 * i:20 + 14 * i]
        ico = struct.pack("<HHH", 0, 1, 1) + entry[:12] + struct.pack("<I", 22) + pictures[struct.unpack_from("<H", entry, 12)[0]]
        picture = Image.open(io.BytesIO(ico)).convert("RGBA")
        icons[picture.size] = picture
    image.close()
    return icons


def icondifference(shown, drawn):
    """The mean difference of two RGBA pictures of one size, each pixel's colour weighed by its
    opacity (the colour of a transparent pixel is never seen), in the channel that differs most."""
    from PIL import ImageChops, ImageStat

    def weighed(picture):
        out = Image.new("RGBA", picture.size)
        out.putdata([(r * a // 255, g * a // 255, b * a // 255, a) for r, g, b, a in picture.getdata()])
        return out

    return max(ImageStat.Stat(ImageChops.difference(weighed(shown), weighed(drawn))).mean)


def startdemo(demo):
    """vantorel-demo.exe started in its folder on SDL's silent audio driver (wine under Xvfb has no
    audio device, which the demo would say in a box); (process, window)."""
    process = subprocess.Popen(["wine", os.path.join(demo, "vantorel-demo.exe")], cwd=demo,
                               env=dict(os.environ, SDL_AUDIODRIVER="dummy"), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    # Its window, not a box titled as it is that X has not taken away yet: the one of 640x480.
    end = time.monotonic() + 30
    while time.monotonic() < end:
        for window in xdotool("search", "--onlyvisible", "--name", "^Vantorel Demo$").stdout.split():
            if "Geometry: 640x480" in xdotool("getwindowgeometry", window).stdout:
                return process, window
        time.sleep(0.2)
    return process, None


def testwindowicon(work):
    """The window and the taskbar show the exe's own icon: its 32- and 16-pixel pictures, pixel for
    pixel, not vtl.bmp and what wine scales of it."""
    mark = len(failures)
    for name in ("vantorel-setup.exe", "demo/vantorel-demo.exe"):
        folder = portablecopy("windows", os.path.join(work, "windows-icon-" + os.path.basename(name)[:-4]))
        program = os.path.join(folder, name)
        if "demo" in name:
            process, window = startdemo(os.path.dirname(program))
        else:
            process = subprocess.Popen(["wine", program], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            window = findwindow("^Vantorel Setup$")
        if check(window, f"{name}: no window"):
            time.sleep(1)
            shown, drawn = neticons(window), exeicons(program)
            sizes = sorted(shown, reverse=True)
            check(sizes == [(32, 32), (16, 16)], f"{name}: the window's icons are {sizes}, not the exe's 32 and 16")
            # Wine makes a 16-pixel icon of vtl.bmp (SDL's icon) by itself: each picture shown must be
            # the exe's own of its size, transparent corners included.
            for size in sizes:
                difference = icondifference(shown[size], drawn[size]) if size in drawn else 255
                check(difference < 2, f"{name}: the window's {size[0]}-pixel icon is not the exe's "
                      f"(mean difference {difference:.1f})")
            closewindow(window)
        if ended(process) is None:
            check(False, f"{name}: did not end when its window was closed")
    passed(mark, "the window shows the exe's own icon in its two sizes")


#--------------------------------------------------------------------------- the installer
def drive(path):
    return os.path.join(prefix, "drive_c", path)


def treestate(folder):
    state = []
    for top, folders, files in sorted(os.walk(folder)):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(top, name)
            state.append((os.path.relpath(path, folder), hashlib.sha256(open(path, "rb").read()).hexdigest()))
    return state


# A player's run: root's power to write past the folders' modes is dropped for it.
dropped = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner"]


def unprivileged(command, **options):
    return subprocess.run([*dropped, *command], **options)


def testinstaller(work):
    installers = [n for n in os.listdir(windowsbuild) if n.startswith("vantorel-") and n.endswith("-win64.exe")]
    if not check(len(installers) == 1, f"one installer in the build, found {installers}"):
        return
    start = time.monotonic()
    mark = len(failures)
    wine(os.path.join(windowsbuild, installers[0]), "/S", capture_output=True, timeout=120)  # done when it ends
    installed = drive("Program Files/Vantorel")
    for name in ("vantorel-setup.exe", "vantorel-config.exe", "SDL.dll", "font.bmp", "vtl.bmp", "Uninstall.exe",
                 "demo/vantorel-demo.exe", "demo/texture/brick.tga"):
        check(os.path.isfile(os.path.join(installed, name)), f"the installer put no {name} in Program Files")
    menu = drive("ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel Setup.lnk")
    if check(os.path.isfile(menu), "no Start-menu entry"):
        check(b"vantorel-setup.exe" in open(menu, "rb").read(), "the Start-menu entry does not start vantorel-setup.exe")
    # The entry shows the program's own icon: the picture of vantorel-setup.ico is in the program.
    icon = open(os.path.join(windowsbuild, "vantorel-setup.ico"), "rb").read()
    size, offset = struct.unpack_from("<II", icon, 6 + 8)
    program = open(os.path.join(installed, "vantorel-setup.exe"), "rb").read()
    check(len(icon) >= offset + size > offset and icon[offset:offset + size] in program,
          "vantorel-setup.exe holds no icon")
    passed(mark, f"silent install in {time.monotonic() - start:.1f} s")

    # The player may not write Program Files: the settings go to the player's AppData folder. Wine's
    # server opens the files for its programs, so this run's own server is ended and the next one
    # starts from the player's program, without root's power over the folders' modes.
    before = treestate(installed)
    mark = len(failures)
    subprocess.run(["chmod", "-R", "a-w", installed], check=True)
    subprocess.run(["wineserver", "-k"])
    user = os.environ.get("USER", "")
    appdata = drive(f"users/{user}/AppData/Roaming/Vantorel")
    process = subprocess.Popen([*dropped, "wine", os.path.join(installed, "vantorel-setup.exe")],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = findwindow()
    if check(window, "the installed program shows no window"):
        time.sleep(1)
        key(window, "2")
        key(window, "Escape")
    status = ended(process)
    check(status == 0, f"the installed program ended with status {status}: {process.stderr.read()!r}")
    settings = os.path.join(appdata, "hwconfig.cfg")
    if check(os.path.isfile(settings), f"no hwconfig.cfg in {appdata}"):
        file = open(settings, "rb").read()
        check(len(file) == 444 and number(file, 4) == 800, "the saved settings are not the ones chosen")
    for name in ("font.bmp", "vtl.bmp"):
        check(os.path.isfile(os.path.join(appdata, name)), f"the game folder got no copy of {name}")
    check(treestate(installed) == before, "the install folder was changed")
    shown = unprivileged(["wine", os.path.join(installed, "vantorel-config.exe"), "show"], capture_output=True,
                         timeout=60)
    first = shown.stdout.split(b"\n")[0].decode("utf-8", errors="replace")
    check(shown.returncode == 0 and "AppData\\Roaming\\Vantorel\\hwconfig.cfg" in first and user in first,
          f"vantorel-config show names {first!r}")
    passed(mark, f"the installed program saves in {appdata}, Program Files unchanged")

    # The uninstaller removes what was installed and leaves the player's folder.
    mark = len(failures)
    subprocess.run(["chmod", "-R", "u+w", installed], check=True)
    subprocess.run(["wineserver", "-k"])  # the player's server ends; an administrator's starts
    wine(os.path.join(installed, "Uninstall.exe"), "/S", capture_output=True, timeout=120)
    for _ in range(300):  # it goes on in a copy of itself, which is done when the folder is gone
        if not os.path.exists(installed):
            break
        time.sleep(0.1)
    check(not os.path.exists(installed), f"the uninstaller left {treestate(installed) if os.path.exists(installed) else ''}")
    check(not os.path.exists(menu), "the uninstaller left the Start-menu shortcut")
    check(os.path.isfile(settings), "the uninstaller removed the player's settings")
    passed(mark, "the uninstaller leaves only the player's folder")


def listing(folder):
    """Every name under folder, folders ending in '/', as the player would see it."""
    names = []
    for top, folders, files in sorted(os.walk(folder)):
        folders.sort()
        relative = os.path.relpath(top, folder)
        names += [os.path.normpath(os.path.join(relative, n)) + "/" for n in folders]
        names += [os.path.normpath(os.path.join(relative, n)) for n in sorted(files)]
    return sorted(names)


def runplayer(installed, actions, seconds=60):
    """The installed program as the player runs it (no right to write the install); its status and
    what it said. Wine's server is started afresh for the player (see testinstaller)."""
    subprocess.run(["wineserver", "-k"])
    process = subprocess.Popen([*dropped, "wine", os.path.join(installed, "vantorel-setup.exe")],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = findwindow(seconds=seconds) if actions is not None else None
    if actions is not None and check(window, "the installed program shows no window"):
        time.sleep(1)
        for action in actions:
            action(window)
    return process


def testplayercopies(work):
    """An update reaches the player's copies of the data, and only data is copied."""
    installers = [n for n in os.listdir(windowsbuild) if n.startswith("vantorel-") and n.endswith("-win64.exe")]
    if not check(len(installers) == 1, f"one installer in the build, found {installers}"):
        return
    mark = len(failures)
    subprocess.run(["wineserver", "-k"])
    wine(os.path.join(windowsbuild, installers[0]), "/S", capture_output=True, timeout=120)
    installed = drive("Program Files/Vantorel")
    if not check(os.path.isfile(os.path.join(installed, "vantorel-setup.exe")), "no install in Program Files"):
        return
    user = os.environ.get("USER", "")
    appdata = drive(f"users/{user}/AppData/Roaming/Vantorel")
    shutil.rmtree(appdata, ignore_errors=True)
    if os.path.isfile(appdata):
        os.remove(appdata)
    subprocess.run(["chmod", "-R", "a-w", installed], check=True)
    try:
        # The first start: the data the program reads, and nothing else.
        process = runplayer(installed, [pressing("2"), byescape])
        status = ended(process)
        check(status == 0, f"first start: status {status}, {process.stderr.read()!r}")
        first = listing(appdata)
        print("   the player's folder after the first start: " + " ".join(first), flush=True)
        check([n for n in first if not n.startswith(".")] == ["font.bmp", "hwconfig.cfg", "vtl.bmp"],
              f"the player's folder holds {first}, not the data and the settings alone")
        for name in ("font.bmp", "vtl.bmp"):
            check(open(os.path.join(appdata, name), "rb").read() == open(os.path.join(installed, name), "rb").read(),
                  f"the copy of {name} is not the installed file")
        settings = open(os.path.join(appdata, "hwconfig.cfg"), "rb").read()

        # An update: font.bmp changes (the same size, other bytes, a later time), vtl.bmp goes. The
        # player has a screenshot and a file of their own there, and an older start's copy of demo\.
        subprocess.run(["chmod", "-R", "u+w", installed], check=True)
        font = bytearray(open(os.path.join(installed, "font.bmp"), "rb").read())
        font[54:54 + 768] = bytes(255 - b for b in font[54:54 + 768])
        open(os.path.join(installed, "font.bmp"), "wb").write(font)
        later = time.time() + 60
        os.utime(os.path.join(installed, "font.bmp"), (later, later))
        os.remove(os.path.join(installed, "vtl.bmp"))
        subprocess.run(["chmod", "-R", "a-w", installed], check=True)
        screenshot = b"BM" + bytes(range(200))
        open(os.path.join(appdata, "scsht000.bmp"), "wb").write(screenshot)
        open(os.path.join(appdata, "my notes.txt"), "wb").write(b"keep me")
        shutil.copytree(os.path.join(installed, "demo"), os.path.join(appdata, "demo"), dirs_exist_ok=True)
        subprocess.run(["chmod", "-R", "u+w", os.path.join(appdata, "demo")], check=True)
        open(os.path.join(appdata, "demo", "my own.txt"), "wb").write(b"mine")

        process = runplayer(installed, [byescape])
        status = ended(process)
        check(status == 0, f"after the update: status {status}, {process.stderr.read()!r}")
        after = listing(appdata)
        print("   the player's folder after the update: " + " ".join(after), flush=True)
        check(open(os.path.join(appdata, "font.bmp"), "rb").read() == bytes(font),
              "the copy of font.bmp was not refreshed from the update")
        check(not os.path.exists(os.path.join(appdata, "vtl.bmp")), "the copy of vtl.bmp, gone from the install, stayed")
        kept = open(os.path.join(appdata, "hwconfig.cfg"), "rb").read()
        check(len(kept) == 444 and number(kept, 4) == 800 and kept[:56] == settings[:56],
              "the settings chosen at the first start were not kept")
        check(open(os.path.join(appdata, "scsht000.bmp"), "rb").read() == screenshot, "the screenshot changed")
        check(open(os.path.join(appdata, "my notes.txt"), "rb").read() == b"keep me", "the player's file changed")
        check([n for n in after if not n.startswith(".")] ==
              ["demo/", "demo/my own.txt", "font.bmp", "hwconfig.cfg", "my notes.txt", "scsht000.bmp"],
              f"an older start's copies of demo\\ stayed: {after}")
        passed(mark, "the player's copies follow an update; only data is copied, the player's files stay")

        # A file where the player's folder belongs: the start fails and says so in a box.
        mark = len(failures)
        shutil.rmtree(appdata)
        open(appdata, "wb").write(b"in the way")
        process = runplayer(installed, None)
        time.sleep(2)  # the player's wine server is up before the probe joins it
        dialog = readdialog(60, runas=dropped)
        # The box names the player's folder as Windows does, and not the program (its title does).
        words = "Cannot make the game folder %APPDATA%\\Vantorel: Not a directory."
        if check(dialog, "a file in the way of the game folder: no message box"):
            check(dialog.get("title") == "Vantorel Setup" and dialog.get("text") == words,
                  f"the box is {dialog.get('title')!r}: {dialog.get('text')!r}, not {words!r}")
            check(iconkind(work, dialog) == "error", "the box shows no error icon")
            answerdialog(dialog, runas=dropped)
        status = ended(process)
        check(status == 1, f"a file in the way of the game folder: status {status}")
        check(open(appdata, "rb").read() == b"in the way", "the file in the way was changed")
        passed(mark, "a file where the game folder belongs: the box says so, status 1")
    finally:
        if os.path.isfile(appdata):
            os.remove(appdata)
        subprocess.run(["chmod", "-R", "u+w", installed], check=False)
        subprocess.run(["wineserver", "-k"])
        wine(os.path.join(installed, "Uninstall.exe"), "/S", capture_output=True, timeout=120)
        for _ in range(300):
            if not os.path.exists(os.path.join(installed, "vantorel-setup.exe")):
                break
            time.sleep(0.1)


def main():
    only = os.environ.get("VANTOREL_E2E_ONLY", "").split(",")  # a developer's choice of tests

    def maketests(work):
        unpackzip(work)
        return {test.__name__: (lambda test=test: test(work))
                for test in (testconfigtool, testconfignames, testconsoletool, testdialogs, testfailedsave,
                             testheldsettings, testcopies, testsetupruns, testscreens, testwindowicon,
                             testinstaller, testplayercopies, testdemoscreenshot)}

    return runtests("windows_e2e", "vantorel-windows-e2e-", maketests, only if only != [""] else [])


if __name__ == "__main__":
    sys.exit(main())
