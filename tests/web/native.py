"""The native build's vantorel-setup on a private Xvfb, driven by xdotool, seen through import:
what the web pages are measured against."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import privatexvfb  # noqa: E402  (the scripts' own Xvfb starter)


class xserver:
    """A private Xvfb started as the scripts start theirs (scripts/privatexvfb.py)."""

    def __init__(self):
        self.log = os.path.join(tempfile.gettempdir(), f"vantorel-web-xvfb-{os.getpid()}.log")
        self.pid, self.display = privatexvfb.start(self.log)

    def environment(self):
        return {**os.environ, "DISPLAY": self.display}

    def stop(self):
        privatexvfb.stop(self.pid)
        if os.path.exists(self.log):
            os.remove(self.log)


class program:
    """A native program started in a folder of its own with its data files."""

    def __init__(self, x, build, folder, name="vantorel-setup", files=("font.bmp", "vtl.bmp"), title="Vantorel Setup"):
        os.makedirs(folder, exist_ok=True)
        for each in (name, *files):
            source = os.path.join(build, each)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(folder, os.path.basename(each)), dirs_exist_ok=True)
            else:
                shutil.copy2(source, os.path.join(folder, os.path.basename(each)))
        self.x, self.folder = x, folder
        started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(folder, os.path.basename(name))], cwd=folder,
                                        env=x.environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = None
        end = time.monotonic() + 60
        while time.monotonic() < end and self.window is None:
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
            ids = found.split()
            if ids:
                self.window = ids[-1]
            else:
                time.sleep(0.05)
        if self.window is None:
            raise RuntimeError(f"no window {title}")
        self.windowseconds = time.monotonic() - started
        time.sleep(1)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *map(str, arguments)], env=self.x.environment(), capture_output=True,
                              text=True, timeout=30).stdout

    def key(self, name):
        self.xdotool("keydown", name)
        time.sleep(0.3)
        self.xdotool("keyup", name)
        time.sleep(0.3)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)
        time.sleep(0.3)

    def click(self, x, y):
        self.move(x, y)
        self.xdotool("mousedown", 1)
        time.sleep(0.3)
        self.xdotool("mouseup", 1)
        time.sleep(0.3)

    def capture(self, path):
        subprocess.run(["import", "-window", self.window, path], env=self.x.environment(), check=True, timeout=30)
        return Image.open(path).convert("RGB")

    def end(self, seconds=30):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        return self.process.returncode

    def file(self, name="hwconfig.cfg"):
        path = os.path.join(self.folder, name)
        return open(path, "rb").read() if os.path.exists(path) else None
