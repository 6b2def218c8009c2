#!/usr/bin/env python3
"""The browser pages end to end in headless Chromium, against the native build.

vantorel-setup's page is driven by real input through the DevTools protocol and judged by its
pixels and by the bytes of hwconfig.cfg in its game folder, against the native program on a
private Xvfb given the same input: the screens within 1 per channel, the files byte for byte.
The file must outlive a reload, leaving the page (going to another, closing the tab) and a
restart of the browser. The demo's page must draw its scene, take typed values (every key the
framework folds), save an F12 screenshot in its game folder, with a link to download it, and play
its two short sounds through Web Audio when a box opens and closes. A copy of the demo built
outside the tree against the installed framework (PAGES/game/mygame.html, which scripts/web.sh
builds) must draw its scene and take keys.

Keys and clicks are also tapped: pressed and released again in one task of the page, so that
both reach the program between two of its frames; each must act once.

Usage: web_e2e.py PAGES NATIVE_BUILD [GROUP...]    (scripts/web.sh --test runs them all)
Groups: screens runs leaving demo npot sound game taps. With VANTOREL_TEST_RESULTS set, the outcome of each check is
kept there as web.xml (JUnit) for the summary of scripts/test.sh.
"""
import json
import os
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import native  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from e2erun import check, fail, failures, passed, results  # noqa: E402

pages, nativebuild = sys.argv[1], sys.argv[2]
groups = sys.argv[3:] or ["screens", "runs", "leaving", "demo", "npot", "sound", "game", "taps"]
def writejunit():
    folder = os.environ.get("VANTOREL_TEST_RESULTS")
    if not folder:
        return
    from xml.sax.saxutils import quoteattr
    os.makedirs(folder, exist_ok=True)
    cases = []
    for what, failed in results:
        body = "".join(f"<failure message={quoteattr(f)}/>" for f in failed)
        cases.append(f"<testcase classname=\"web\" name={quoteattr(what)}>{body}</testcase>")
    bad = sum(1 for _, failed in results if failed)
    with open(os.path.join(folder, "web.xml"), "w") as out:
        out.write(f"<?xml version=\"1.0\"?>\n<testsuite name=\"web\" tests=\"{len(results)}\" failures=\"{bad}\">"
                  + "".join(cases) + "</testsuite>\n")


#--------------------------------------------------------------------------- input for both
# A key: its X keysym, and its DOM key, code and key code with the text it types.
keys = {name: (name, name, f"Key{name.upper()}", ord(name.upper()), name) for name in "acdfimnpst"}
keys.update({str(d): (str(d), str(d), f"Digit{d}", 48 + d, str(d)) for d in range(10)})
keys.update({
    "Escape": ("Escape", "Escape", "Escape", 27, None),
    "Return": ("Return", "Enter", "Enter", 13, "\r"),
    "BackSpace": ("BackSpace", "Backspace", "Backspace", 8, None),
    "End": ("End", "End", "End", 35, None),
    "F12": ("F12", "F12", "F12", 123, None),
    "KP_2": ("KP_2", "2", "Numpad2", 98, "2"),
    "Shift_L": ("Shift_L", "Shift", "ShiftLeft", 16, None),
    "minus": ("minus", "-", "Minus", 189, "-"),
    "equal": ("equal", "=", "Equal", 187, "="),
    "semicolon": ("semicolon", ";", "Semicolon", 186, ";"),
})


def press(name):
    def act(on):
        if isinstance(on, cdp.page):
            _, key, code, keycode, text = keys[name]
            on.key(key, code, keycode, text)
        else:
            on.key(keys[name][0])
    act.__name__ = name
    return act


def clickat(x, y):
    return lambda on: on.click(x, y)


def moveto(x, y):
    return lambda on: on.move(x, y)


rows = {"Done": 4, "1": 128, "2": 144, "3": 160, "4": 176, "Fullscreen": 208, "Mouse Unlocked": 240,
        "Sound": 272, "Interface": 304, "Text": 336, "Low Texture Detail": 368}
bars = {"red": 48, "green": 112, "blue": 176}


def clicking(label):
    return clickat(88 if label == "Color" else 12, rows.get(label, 336) + 8)


def inbar(bar, value):
    return clickat(288 + int(256 * value), bars[bar])


# Each run: what is done, how the program is left; the native program's file is the reference.
setupruns = [
    ("every key, left by Escape",
     [press("3"), press("f"), press("m"), press("s"), press("i"), press("t"), inbar("red", 0.25), press("t"),
      press("KP_2")], "Escape"),
    ("every click, left by Done",
     [clicking("2"), clicking("4"), clicking("Fullscreen"), clicking("Mouse Unlocked"), clicking("Sound"),
      clicking("Interface"), clicking("Low Texture Detail"), clicking("Color"), inbar("green", 0.5),
      inbar("blue", 0.75), clicking("Color")], "Done"),
]


def leave(on, how):
    if how == "Escape":
        press("Escape")(on)
    else:
        clicking("Done")(on)


def largestdifference(a, b):
    if a.size != b.size:
        return 256
    return max(max(abs(p - q) for p, q in zip(x, y)) for x, y in zip(a.getdata(), b.getdata()))


def brightpixels(image):
    return sum(1 for p in image.getdata() if max(p) > 128)


#--------------------------------------------------------------------------- the pages
class pagesession:
    def __init__(self, work):
        self.base, self.server = cdp.serve(pages)
        self.profile = os.path.join(work, "profile")
        self.browser = cdp.browser(self.profile)
        self.tab = None

    def url(self, page):
        return f"{self.base}/{page}"

    def forget(self, folder):
        """A fresh player: the game folder's IndexedDB database removed (the tab on a plain page of the origin)."""
        tab = self.fresh(self.base + "/", wait=False)
        tab.evaluate(f"new Promise(function(done){{var r=indexedDB.deleteDatabase({json.dumps(folder)});"
                     f"r.onsuccess=r.onerror=r.onblocked=function(){{done(true)}}}})")

    def fresh(self, url, wait=True):
        if self.tab is not None:
            try:
                self.tab.close()
            except cdp.PageError:
                pass
        self.tab = self.browser.open(url)
        if wait:
            self.tab.startprogram()
        return self.tab

    def setup(self):
        return self.fresh(self.url("vantorel-setup.html"))

    def stop(self):
        self.browser.stop()
        self.server.shutdown()


def testsetupruns(web, x, work):
    for number, (what, actions, how) in enumerate(setupruns):
        mark = len(failures)
        web.forget("/vantorel")
        tab = web.setup()
        for action in actions:
            action(tab)
        leave(tab, how)
        tab.waitfor("document.getElementById('state').textContent.indexOf('has ended') >= 0", 20)
        webfile = tab.gamefile("hwconfig.cfg")
        program = native.program(x, nativebuild, os.path.join(work, f"native-run{number}"))
        for action in actions:
            action(program)
        leave(program, how)
        status = program.end()
        check(status == 0, f"{what}: the native program ended with status {status}")
        nativefile = program.file()
        if check(webfile is not None and len(webfile) == 444, f"{what}: the page saved no 444-byte hwconfig.cfg"):
            check(webfile == nativefile, f"{what}: the page's file differs from the native one's")
        passed(mark, what)
        if number == 0:
            testkept(web, x, work, nativefile)


def testkept(web, x, work, saved):
    """The file of the first run after a reload, with the screen it gives, and after a browser restart."""
    mark = len(failures)
    tab = web.tab
    tab.reload()
    check(tab.gamefile("hwconfig.cfg") == saved, "after a reload the game folder holds other settings")
    names = tab.gamefiles()
    check(not [name for name in names if ".vantorel-save-" in name],
          f"after a reload the game folder holds a save's temporary file: {names}")
    tab.move(600, 440)
    shot = tab.capture()
    program = native.program(x, nativebuild, os.path.join(work, "native-kept"))
    open(os.path.join(program.folder, "hwconfig.cfg"), "wb").write(saved)
    program.end(0)  # the file was written after the start: start again with it
    program = native.program(x, nativebuild, os.path.join(work, "native-kept"))
    program.move(600, 440)
    nativeshot = program.capture(os.path.join(work, "native-kept.png"))
    press("Escape")(program)
    program.end()
    worst = largestdifference(shot, nativeshot)
    check(worst <= 1, f"the screen of the saved settings differs from the native one by up to {worst}")
    passed(mark, f"the settings after a reload, and the screen they give (largest difference {worst})")

    mark = len(failures)
    web.browser.stop()
    web.browser.start()
    web.tab = None
    tab = web.setup()
    check(tab.gamefile("hwconfig.cfg") == saved, "after a browser restart the game folder holds other settings")
    passed(mark, "the settings after the browser is closed and started again")

    # The game folder's data files have the page's bytes, copied afresh where a copy differs in its
    # bytes alone.
    mark = len(failures)
    font = tab.gamefile("font.bmp")
    if check(font, "the game folder holds no copy of font.bmp"):
        tab.evaluate("(function(){var b=Module.readgamefile('font.bmp');for(var i=0;i<b.length;i++)b[i]^=255;"
                     "Module.writegamefile('font.bmp',b);return b.length})()")
        check(tab.gamefile("font.bmp") != font, "the copy of font.bmp could not be changed")
        tab.reload()
        check(tab.gamefile("font.bmp") == font,
              "a copy of font.bmp of the page's size but other bytes was not copied afresh")
    passed(mark, "a copy of a data file of the page's size but other bytes is copied afresh")


def testleaving(web):
    """Going to another page and closing the tab save what was chosen, as closing the window does."""
    for what, keysdown, wantwidth, away in [
            ("going to another page", ["2", "f"], 800, "navigate"),
            ("closing the tab", ["4", "s"], 1280, "close"),
    ]:
        mark = len(failures)
        web.forget("/vantorel")
        tab = web.setup()
        for name in keysdown:
            press(name)(tab)
        if away == "navigate":
            tab.send("Page.navigate", {"url": web.base + "/"})
            tab.waitfor("document.readyState == 'complete'")
        else:
            tab.close()
            web.tab = None
        tab = web.setup()
        saved = tab.gamefile("hwconfig.cfg")
        if check(saved is not None and len(saved) == 444, f"{what}: no settings saved"):
            width, height, fullscreen, sound = struct.unpack_from("<iiixxxxi", saved, 4)[0:2] + (
                struct.unpack_from("<i", saved, 16)[0], struct.unpack_from("<i", saved, 24)[0])
            check(width == wantwidth, f"{what}: width {width}, not {wantwidth}")
            if away == "navigate":
                check(fullscreen == 1, f"{what}: fullscreen {fullscreen}")
            else:
                check(sound == 0, f"{what}: sound {sound}")
        passed(mark, f"{what} saves the settings")


def testscreens(web, x, work):
    """The setup screen at start and with the colour editor open, against the native program's."""
    web.forget("/vantorel")
    tab = web.setup()
    program = native.program(x, nativebuild, os.path.join(work, "native-screens"))
    for index, what in enumerate(("the setup screen", "the colour editor")):
        mark = len(failures)
        if index == 1:
            press("t")(tab)
            press("t")(program)
        tab.move(600, 440)
        program.move(600, 440)
        shot = tab.capture()
        nativeshot = program.capture(os.path.join(work, f"native-screen{index}.png"))
        shot.save(os.path.join(work, f"web-screen{index}.png"))
        worst = largestdifference(shot, nativeshot)
        check(worst <= 1, f"{what}: pixels differ by up to {worst} from the native program's")
        check(brightpixels(shot) > 2000, f"{what}: nothing drawn?")
        passed(mark, f"{what} matches the native program's, largest difference {worst}")
    press("Escape")(program)
    program.end()
    return tab.evaluate("Module.firstframems")


#--------------------------------------------------------------------------- the demo
def consolelines(web):
    lines = []
    for event in web.browser.events:
        if event.get("method") == "Runtime.consoleAPICalled":
            lines += [str(a.get("value")) for a in event["params"]["args"]]
    return lines


def readbmp(data):
    from PIL import Image
    import io
    return Image.open(io.BytesIO(data)).convert("RGB")


def checkcube(tab, path):
    """The demo's perspective view shows its textured cube; the samples that differ from its clear colour."""
    tab.move(600, 470)
    scene = tab.capture()
    scene.save(path)
    background = (26, 31, 46)  # the perspective view's clear colour
    covered = sum(1 for y in range(40, 260, 2) for x in range(324, 620, 2)
                  if max(abs(a - b) for a, b in zip(scene.getpixel((x, y)), background)) > 8)
    check(covered > 2000, f"the demo's perspective view shows no object ({covered} samples differ from its clear colour)")
    brick = scene.getpixel((472, 150))
    check(max(brick) > 60, f"the cube's middle is {brick}: its texture draws black")
    return covered


def testdemo(web, work):
    mark = len(failures)
    web.forget("/vantorel-demo")
    tab = web.fresh(web.url("demo/vantorel-demo.html"))
    firstframe = tab.evaluate("Module.firstframems")
    covered = checkcube(tab, os.path.join(work, "demo-start.png"))
    passed(mark, f"the demo draws its textured cube ({covered} samples)")

    mark = len(failures)
    web.browser.events.clear()

    def clear(times):
        press("End")(tab)
        for _ in range(times):
            press("BackSpace")(tab)

    press("d")(tab)  # the turn: -45 with the main keyboard's minus
    clear(8)
    for name in ("minus", "4", "5", "Return"):
        press(name)(tab)
    press("c")(tab)  # the caption: the keys that browsers number otherwise
    clear(24)
    for name in ("m", "equal", "semicolon", "minus", "KP_2", "Return"):
        press(name)(tab)
    press("n")(tab)
    clear(4)
    for name in ("1", "Return"):
        press(name)(tab)
    press("F12")(tab)
    tab.move(600, 470)
    shown = tab.capture()
    tab.waitfor("Module.gamefiles().indexOf('scsht000.bmp') >= 0", 10)
    bmp = tab.gamefile("scsht000.bmp")
    links = tab.evaluate("Array.from(document.querySelectorAll('#files a')).map(function(a){return a.textContent})")
    check("scsht000.bmp" in (links or []), f"the page offers no download of the screenshot: {links}")
    if check(bmp is not None and bmp[:2] == b"BM", "F12 saved no BMP screenshot in the game folder"):
        picture = readbmp(bmp)
        # The screenshot holds the frame F12 was seen in; the pointer has moved since.
        worst = largestdifference(picture.crop((0, 0, 640, 440)), shown.crop((0, 0, 640, 440)))
        check(worst <= 1, f"the screenshot differs from the screen by up to {worst}")
    press("Escape")(tab)
    tab.waitfor("document.getElementById('state').textContent.indexOf('has ended') >= 0", 20)
    printed = consolelines(web)
    for want in ("texture number: 1", "turn in degrees: -45", "caption: m=;-2"):
        check(want in printed, f"the demo did not print {want!r}: {printed}")
    passed(mark, "the demo takes typed values through every folded key and saves its screenshot")

    mark = len(failures)
    tab.reload()
    check(tab.gamefile("scsht000.bmp") == bmp, "the screenshot is gone after a reload")
    passed(mark, "the screenshot is kept in the game folder")
    return firstframe


def testnpot(web, work):
    """A texture whose sides are not powers of two, with mip levels, as a game may bring: drawn."""
    mark = len(failures)
    web.forget("/vantorel-demo")
    tab = web.fresh(web.url("demo/vantorel-demo.html"))
    width, height, colour = 96, 48, (40, 120, 200)  # blue, green, red as TGA stores them
    tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0) + bytes(colour) * (width * height)
    tab.evaluate(f"Module.writegamefile('texture/wide.tga', {json.dumps(list(tga))})")
    tab.reload()  # the demo lists texture/ when it starts: brick, checker, glass, wide
    press("n")(tab)
    press("End")(tab)
    for _ in range(4):
        press("BackSpace")(tab)
    for name in ("3", "Return"):
        press(name)(tab)
    tab.move(600, 470)
    scene = tab.capture()
    scene.save(os.path.join(work, "demo-npot.png"))
    middle = scene.getpixel((472, 150))
    check(middle[0] > 120 and middle[2] < 120, f"the 96x48 texture draws as {middle}, not orange: black without WebGL 2?")
    passed(mark, f"a 96x48 texture with mip levels draws ({middle})")


#--------------------------------------------------------------------------- sound
# Every buffer the page hands Web Audio, counted as it is started: how many, and their samples that
# are not silence (the program's 16-bit samples, as Emscripten's SDL turns them into floats).
heardscript = """(function () {
  var heard = window.vantorelheard = {buffers: 0, loud: 0};
  var start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function () {
    var buffer = this.buffer;
    if (buffer) {
      heard.buffers++;
      for (var c = 0; c < buffer.numberOfChannels; c++) {
        var data = buffer.getChannelData(c);
        for (var i = 0; i < data.length; i++) if (Math.abs(data[i]) > 64 / 32768) heard.loud++;
      }
    }
    return start.apply(this, arguments);
  };
})();"""


def testsound(web, work):
    """The demo's page with Sound on (no settings yet: the defaults) plays silence while still, and
    a box that opens and closes plays its two sounds, 2205 frames of 2 samples each."""
    mark = len(failures)
    web.forget("/vantorel-demo")
    tab = web.fresh(web.base + "/", wait=False)
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": heardscript})
    tab.go(web.url("demo/vantorel-demo.html"))
    tab.startprogram()
    press("End")(tab)  # a key the demo ignores with no box open: the page may play sound from now on
    time.sleep(1.0)
    still = tab.evaluate("window.vantorelheard")
    press("n")(tab)
    time.sleep(0.5)
    press("Return")(tab)
    for _ in range(100):  # the sounds reach Web Audio a buffer at a time
        heard = tab.evaluate("window.vantorelheard")
        if heard["loud"] >= 7900:
            break
        time.sleep(0.1)
    time.sleep(0.5)
    heard = tab.evaluate("window.vantorelheard")
    print(f"web audio: {still['buffers']} buffers, {still['loud']} samples not silence while still; "
          f"{heard['buffers']} buffers, {heard['loud']} samples not silence after a box opened and closed", flush=True)
    check(still["buffers"] > 0, "the page hands Web Audio no buffers: no audio device")
    check(still["loud"] == 0, f"the still demo plays {still['loud']} samples that are not silence")
    check(7900 <= heard["loud"] <= 2 * 4410, f"a box that opens and closes plays {heard['loud']} samples, not two sounds")
    passed(mark, f"the demo's page plays its two sounds through Web Audio ({heard['loud']} samples)")


#--------------------------------------------------------------------------- a game of one's own
def testgame(web, work):
    """A copy of the demo, built outside the tree against the installed framework: its page draws
    the scene and takes keys."""
    mark = len(failures)
    web.forget("/vantorel-demo")
    tab = web.fresh(web.url("game/mygame.html"))
    covered = checkcube(tab, os.path.join(work, "game-start.png"))
    web.browser.events.clear()
    press("n")(tab)
    press("End")(tab)
    for name in ("BackSpace", "BackSpace", "BackSpace", "2", "Return", "Escape"):
        press(name)(tab)
    tab.waitfor("document.getElementById('state').textContent.indexOf('has ended') >= 0", 20)
    printed = consolelines(web)
    check("texture number: 2" in printed, f"the game did not take the keys: {printed}")
    passed(mark, f"a game built against the installed framework draws its scene ({covered} samples) and takes keys")


#--------------------------------------------------------------------------- taps
def tapkey(tab, name, taps=1):
    _, key, code, keycode, _ = keys[name]
    tab.instantkey(key, code, keycode, taps)


def tapat(tab, x, y, button=0, taps=1):
    tab.move(x, y)
    tab.instantclick(x, y, button, taps)


def endbytap(tab, what):
    """Waits for the program to end on the tapped Escape; else it is ended as leaving the page ends it,
    so that what it keeps can be judged all the same."""
    try:
        tab.waitfor("document.getElementById('state').textContent.indexOf('has ended') >= 0", 5)
    except cdp.PageError:
        fail(f"a tapped Escape did not end {what}")
        tab.evaluate("Module._vantorelleave()")


def testtaps(web):
    """Every kind of item acts once on a key or click pressed and released again between two frames;
    twice between the same two frames counts once."""
    mark = len(failures)
    web.forget("/vantorel")
    tab = web.setup()
    tapkey(tab, "2")  # a choice's shortcut: 800x600
    tapkey(tab, "f", 2)  # a toggle's shortcut, twice in one frame: Fullscreen on
    tapat(tab, 12, rows["Sound"] + 8)  # a click on a toggle: Sound off
    tapat(tab, 12, rows["Mouse Unlocked"] + 8, taps=2)  # two clicks in one frame: off
    tapat(tab, 12, rows["4"] + 8)  # a click on a choice: 1280x960
    tapat(tab, 12, rows["Interface"] + 8, button=2)  # the right button is no click on an item
    tapkey(tab, "t")  # the colour editor
    _, key, code, keycode, _ = keys["Shift_L"]
    tab.holdkey(key, code, keycode)
    tapat(tab, 288 + 64, bars["red"])  # an edit bar: a quarter, all three grey with Shift held
    tab.holdkey(key, code, keycode, up=True)
    tapat(tab, 88, rows["Text"] + 8)  # "Color" closes the editor
    tapkey(tab, "Escape")
    endbytap(tab, "the setup page")
    saved = tab.gamefile("hwconfig.cfg")
    if check(saved is not None and len(saved) == 444, "the setup page saved no 444-byte hwconfig.cfg"):
        fields = struct.unpack_from("<10i3fi", saved, 0)  # version, width, height, bits, fullscreen, ...
        got = {"version": fields[0], "width": fields[1], "height": fields[2], "fullscreen": fields[4],
               "sound": fields[6], "mouse unlocked": fields[8], "interface": fields[9], "text colour": fields[10:13],
               "low texture detail": fields[13]}
        wanted = {"version": 4, "width": 1280, "height": 960, "fullscreen": 1, "sound": 0, "mouse unlocked": 0,
                  "interface": 1, "text colour": (0.25, 0.25, 0.25), "low texture detail": 0}
        for name, value in wanted.items():
            check(got[name] == value, f"taps on the setup page: {name} {got[name]}, not {value}")
    passed(mark, "the setup page: each kind of item acts once on a tap between two frames")

    mark = len(failures)
    web.forget("/vantorel-demo")
    tab = web.fresh(web.url("demo/vantorel-demo.html"))
    web.browser.events.clear()
    tab.move(600, 470)
    tapkey(tab, "c")  # the caption box, all of it selected
    for name in ("t", "a"):
        tapkey(tab, name)
    tapkey(tab, "p", 2)  # typed once
    tapkey(tab, "s")
    tapkey(tab, "Return")
    tapat(tab, 16 + 16 + 8, 36 + 16 + 8)  # the texture number box, after its 0
    tab.move(600, 470)
    tapkey(tab, "2")
    tapkey(tab, "Return")
    tab.instantclick(600, 470, button=2)  # the right button's release turns the object: 45
    tab.instantclick(600, 470, button=2, taps=2)  # and once more: 60
    tapkey(tab, "Escape")
    endbytap(tab, "the demo page")
    printed = consolelines(web)
    for line in ("texture number: 2", "turn in degrees: 60", "caption: taps"):
        check(line in printed, f"taps on the demo page: it did not print {line!r}: {printed}")
    passed(mark, "the demo page: shortcuts, typed characters, clicks and the right button act once on a tap")


#--------------------------------------------------------------------------- sizes
def sizes():
    import gzip
    for page in ("vantorel-setup", "demo/vantorel-demo"):
        parts = []
        wire = 0
        for suffix in ("html", "js", "wasm", "data"):
            data = open(os.path.join(pages, f"{page}.{suffix}"), "rb").read()
            parts.append(f"{suffix} {len(data) / 1000:.0f} kB")
            wire += len(gzip.compress(data, 9))
        print(f"size: {page}: {', '.join(parts)}; {wire / 1000:.0f} kB compressed with gzip", flush=True)


def main():
    work = tempfile.mkdtemp(prefix="vantorel-web-")
    x = native.xserver()
    web = pagesession(work)
    try:
        sizes()
        if "screens" in groups:
            first = testscreens(web, x, work)
            print(f"first frame: setup page {first:.0f} ms after the page was asked for", flush=True)
        if "runs" in groups:
            testsetupruns(web, x, work)
        if "leaving" in groups:
            testleaving(web)
        if "demo" in groups:
            first = testdemo(web, work)
            print(f"first frame: demo page {first:.0f} ms after the page was asked for", flush=True)
        if "npot" in groups:
            testnpot(web, work)
        if "sound" in groups:
            testsound(web, work)
        if "game" in groups:
            testgame(web, work)
        if "taps" in groups:
            testtaps(web)
    except cdp.PageError as error:
        fail(f"the page did not answer: {error}")
        passed(len(failures) - 1, "the pages answer")
    finally:
        web.stop()
        x.stop()
        writejunit()
    if failures:
        print(f"{len(failures)} web checks failed; screens and files in {work}")
        sys.exit(1)
    print("every web check passed")


main()
