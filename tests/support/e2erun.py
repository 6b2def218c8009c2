"""What the end-to-end runners share: the failures met so far, the checks that note them and the
lines they print, the run of a list of tests in a working folder of their own, and real X input
through xdotool."""
import ctypes
import shutil
import subprocess
import tempfile
import time

failures = []
results = []  # (what was checked, the failures met)


def fail(what):
    failures.append(what)
    print("FAILED: " + what, flush=True)


def check(condition, what):
    if not condition:
        fail(what)
    return condition


def passed(since, what):
    """Says ok when no check failed since the count since; the outcome is kept in results."""
    results.append((what, failures[since:]))
    if len(failures) == since:
        print("ok: " + what, flush=True)


def runtests(runner, folderprefix, maketests, chosen):
    """Runs the tests that maketests(work) returns (name: function), in a new working folder work:
    those named in chosen, or all when it is empty, each timed. The folder is removed when every
    check passed and kept otherwise. Returns the exit status, after runner's summary line."""
    work = tempfile.mkdtemp(prefix=folderprefix)
    try:
        for name, test in maketests(work).items():
            if chosen and name not in chosen:
                continue
            began = time.monotonic()
            test()
            print(f"   {name}: {time.monotonic() - began:.1f} s", flush=True)
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"the runs' folders are kept in {work}")
    if failures:
        print(f"{runner}: {len(failures)} failed")
        return 1
    print(f"{runner}: every check passed")
    return 0


#--------------------------------------------------------------------------- X input
def xdotool(*arguments):
    return subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True, timeout=30)


def findwindow(title="^Vantorel Setup$", seconds=60):
    """The id of the last visible window whose name matches title, or None after seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ids = xdotool("search", "--onlyvisible", "--name", title).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.2)
    return None


# A key or button counts when it is down while a frame is drawn: each is held over several frames.
def key(window, name):
    xdotool("windowfocus", window)
    xdotool("keydown", name)
    time.sleep(0.3)
    xdotool("keyup", name)
    time.sleep(0.3)


def click(window, x, y):
    xdotool("mousemove", "--window", window, x, y)
    time.sleep(0.3)
    xdotool("mousedown", 1)
    time.sleep(0.3)
    xdotool("mouseup", 1)
    time.sleep(0.3)


def closewindow(window):
    """What a window manager's close button sends: WM_DELETE_WINDOW."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    display = x.XOpenDisplay(None)

    class event(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    e = event()
    e.type = 33  # ClientMessage
    e.window = int(window)
    e.message_type = x.XInternAtom(ctypes.c_void_p(display), b"WM_PROTOCOLS", 0)
    e.format = 32
    e.data[0] = x.XInternAtom(ctypes.c_void_p(display), b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(ctypes.c_void_p(display), ctypes.c_ulong(int(window)), 0, 0, ctypes.byref(e))
    x.XFlush(ctypes.c_void_p(display))
    x.XCloseDisplay(ctypes.c_void_p(display))
