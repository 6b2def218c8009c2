"""privatexvfb.py: a private Xvfb for the Python scripts and tests, started as the shell scripts
start theirs (startxvfb in scripts/common.sh, through scripts/xvfb.sh): a display number Xvfb picks
itself, -noreset, -nolisten tcp, answering once start returns.

    import privatexvfb   # with this folder on sys.path
    pid, display = privatexvfb.start("xvfb.log")                      # display is ":N"
    pid, display = privatexvfb.start("xvfb.log", "1024x768x24", "-extension", "GLX")
    privatexvfb.stop(pid)
"""
import os
import signal
import subprocess
import time

STARTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xvfb.sh")


def start(log, screen="1024x768x24", *options):
    """Starts the server with its output in log; returns (process id, DISPLAY). Raises RuntimeError."""
    told = subprocess.run(["bash", STARTER, log, screen, *options], stdout=subprocess.PIPE, text=True)
    words = told.stdout.split()
    if told.returncode != 0 or len(words) != 2:
        raise RuntimeError(f"Xvfb did not start; its log is {log}")
    return int(words[0]), f":{words[1]}"


def stop(pid):
    """Ends the server and waits, at most 10 s, until it is gone (it is not this process's child)."""
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.1)
    except ProcessLookupError:
        pass
