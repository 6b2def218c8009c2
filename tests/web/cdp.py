"""A headless Chromium driven through its DevTools protocol, and the pages it loads.

Chromium runs with a private profile on a software GPU (SwiftShader through ANGLE), serving
nothing itself: the pages come from a server on 127.0.0.1 (serve). Each input is held until the
page has drawn two frames, counted by the page's Module.framesdrawn, so that the program's
per-frame snapshot sees it go down and come up.
"""
import base64
import functools
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket
from PIL import Image


class PageError(Exception):
    pass


def serve(folder):
    """A web server for folder on a free port of 127.0.0.1: its base URL and the server."""
    class quiet(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                          ".js": "text/javascript", ".data": "application/octet-stream"}

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}", server


def chromiumcommand(profile):
    command = ["chromium", "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
               f"--user-data-dir={profile}", "--remote-debugging-port=0", "--no-first-run",
               "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-extensions", "--window-size=800,700", "--force-device-scale-factor=1",
               "--disable-features=BackForwardCache"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return command + ["about:blank"]


class browser:
    """One Chromium process on a profile folder; restarting it keeps the profile (and IndexedDB)."""

    def __init__(self, profile):
        self.profile = profile
        self.process = None
        self.socket = None
        self.counter = 0
        self.events = []
        self.start()

    def start(self):
        self.process = subprocess.Popen(chromiumcommand(self.profile), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        end = time.monotonic() + 60
        url = None
        while time.monotonic() < end and url is None:
            line = self.process.stderr.readline()
            if not line:
                break
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                url = found.group(1)
        if url is None:
            self.process.kill()
            raise PageError("Chromium gave no DevTools address")
        threading.Thread(target=self.process.stderr.read, daemon=True).start()  # keeps its pipe drained
        self.socket = websocket.create_connection(url, timeout=60, suppress_origin=True)

    def send(self, method, params=None, session=None, timeout=60):
        self.counter += 1
        ident = self.counter
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == ident:
                if "error" in reply:
                    raise PageError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)
        raise PageError(f"{method}: no answer")

    def stop(self):
        """Closes the browser as a player would (its profile written), or kills it when it hangs."""
        if self.process is None:
            return
        try:
            self.send("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        p = page(self, target, session)
        p.send("Runtime.enable")
        p.send("Page.enable")
        p.go(url)
        return p


class page:
    def __init__(self, owner, target, session):
        self.owner, self.target, self.session = owner, target, session

    def send(self, method, params=None, timeout=60):
        return self.owner.send(method, params, self.session, timeout)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise PageError(f"{expression}: {result['exceptionDetails'].get('text')} "
                            f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def waitfor(self, expression, seconds=60):
        """The expression's value once it is true; while the page is being replaced, asked again."""
        end = time.monotonic() + seconds
        last = ""
        while time.monotonic() < end:
            try:
                value = self.evaluate(expression)
            except PageError as error:  # the context went away under the question (a navigation)
                value, last = None, f" ({error})"
            if value:
                return value
            time.sleep(0.05)
        raise PageError(f"waited {seconds} s for {expression}{last}")

    def go(self, url):
        self.send("Page.navigate", {"url": url})
        self.waitfor(f"location.href == {json.dumps(url)} && document.readyState == 'complete'")

    def reload(self):
        """Loads the page anew, as the browser's reload does, and waits for the program's first frames."""
        self.evaluate("window.oldpage = true")
        self.send("Page.reload")
        self.waitfor("!window.oldpage && document.readyState == 'complete'")
        self.startprogram()

    def startprogram(self):
        """Waits for the program's first frames."""
        self.waitfor("typeof Module == 'object' && Module.framesdrawn >= 3")

    def frames(self):
        return self.evaluate("Module.framesdrawn")

    def twoframes(self):
        start = self.frames()
        self.waitfor(f"Module.framesdrawn >= {start + 2} || !!Module.ended", 20)

    def ended(self):
        return self.evaluate("document.getElementById('state').textContent.indexOf('has ended') >= 0")

    def canvasorigin(self):
        box = self.evaluate("(function(){var r=canvas.getBoundingClientRect();return [r.left,r.top];})()")
        return box[0], box[1]

    def key(self, key, code, keycode, text=None, modifiers=0):
        """A key pressed and held for two frames, then released for two."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode, "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.twoframes()
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "windowsVirtualKeyCode": keycode,
                                              "nativeVirtualKeyCode": keycode, "modifiers": modifiers})
        self.twoframes()

    def holdkey(self, key, code, keycode, up=False):
        kind = "keyUp" if up else "rawKeyDown"
        self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode,
                                              "nativeVirtualKeyCode": keycode})
        self.twoframes()

    def instantkey(self, key, code, keycode, taps=1):
        """A key pressed and released again, taps times, in one task: all of it between two frames."""
        init = json.dumps({"key": key, "code": code, "keyCode": keycode, "which": keycode, "bubbles": True,
                           "cancelable": True})
        self.evaluate(f"(function(){{for(var i=0;i<{taps};i++){{"
                      f"canvas.dispatchEvent(new KeyboardEvent('keydown',{init}));"
                      f"canvas.dispatchEvent(new KeyboardEvent('keyup',{init}));}}}})()")
        self.twoframes()

    def instantclick(self, x, y, button=0, taps=1):
        """A mouse button (0 left, 2 right) pressed and released again at (x, y) of the canvas, taps
        times, in one task."""
        self.evaluate(f"(function(){{var r=canvas.getBoundingClientRect();"
                      f"function send(type,buttons){{canvas.dispatchEvent(new MouseEvent(type,{{clientX:r.left+{x},"
                      f"clientY:r.top+{y},button:{button},buttons:buttons,bubbles:true,cancelable:true}}))}}"
                      f"for(var i=0;i<{taps};i++){{send('mousedown',{1 if button == 0 else 2});"
                      f"send('mouseup',0);}}}})()")
        self.twoframes()

    def move(self, x, y):
        left, top = self.canvasorigin()
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": left + x, "y": top + y})
        self.twoframes()

    def click(self, x, y):
        left, top = self.canvasorigin()
        self.move(x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": left + x, "y": top + y, "button": "left",
                                                  "buttons": 1 if kind == "mousePressed" else 0, "clickCount": 1})
            self.twoframes()

    def capture(self):
        """The canvas as the page shows it, 640x480 RGB."""
        left, top = self.canvasorigin()
        shot = self.send("Page.captureScreenshot", {"format": "png", "clip": {"x": left, "y": top, "width": 640,
                                                                              "height": 480, "scale": 1}})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def gamefile(self, name):
        """The bytes of a file in the program's game folder, or None."""
        value = self.evaluate(f"(function(){{try{{return Array.from(Module.readgamefile({json.dumps(name)}))}}"
                              f"catch(e){{return null}}}})()")
        return None if value is None else bytes(value)

    def gamefiles(self):
        return self.evaluate("Module.gamefiles()")

    def close(self):
        self.owner.send("Target.closeTarget", {"targetId": self.target})
