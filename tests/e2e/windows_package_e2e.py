#!/usr/bin/env python3
"""What a Windows player gets from the packages, under wine, on the X server of DISPLAY, in the
prefix WINEPREFIX (after windows_e2e.py, which leaves the prefix as it found it):

- what Windows reads from each program, the demo, SDL.dll and the installer: manifest, version
  details, icon sizes, window or console program, no debugging sections;
- paths longer than 260 characters: vantorel-config.exe set, show and check, and the setup program's
  save, each call of the system given the long path in its \\\\?\\ form;
- the installer page by page (window title, texts, a screenshot of each page), its "Run" box, the
  uninstall entry in the registry, the uninstaller run by its QuietUninstallString leaving no file
  and no key, and an install for the player alone, without write rights to Program Files;
- /D= silent and on the folder page, updates across folders and versions, a stray copy's
  uninstaller, the program running (a silent run's status 2, the box's Retry and Cancel), and an
  install beside one of the other kind.

Usage: windows_package_e2e.py WINDOWS_BUILD [longpaths|pages|peruser|updates|sidebyside|folderpage|runningbox ...]
(scripts/windows.sh --test runs them all)
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from e2erun import check, closewindow, failures, findwindow, key, passed, runtests, xdotool  # noqa: E402

windowsbuild = sys.argv[1]
source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
prefix = os.environ["WINEPREFIX"]
user = os.environ.get("USER", "")
uninstallkey = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorel"


def projectversion():
    text = open(os.path.join(source, "CMakeLists.txt")).read()
    return re.search(r"project\(vantorel VERSION ([0-9.]+)", text).group(1)


version = projectversion()


#--------------------------------------------------------------------------- the files' resources
def pe(data):
    """The subsystem, the section names and the resources {(type, id): bytes} of a PE file."""
    at = struct.unpack_from("<I", data, 0x3C)[0]
    if data[at:at + 4] != b"PE\0\0":
        return None
    count, optionalsize = struct.unpack_from("<H", data, at + 6)[0], struct.unpack_from("<H", data, at + 20)[0]
    optional = at + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resourcerva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    sections = []
    for i in range(count):
        name, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, optional + optionalsize + 40 * i)
        sections.append((name.rstrip(b"\0").decode(errors="replace"), vaddr, max(vsize, rawsize), rawptr))

    def offset(rva):
        for _, vaddr, size, rawptr in sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + rawptr
        raise ValueError(rva)

    base = offset(resourcerva) if resourcerva else None
    resources = {}

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield name, target

    if base is not None:
        for kind, kinddir in entries(0):
            for ident, identdir in entries(kinddir & 0x7FFFFFFF):
                for _, leaf in entries(identdir & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    resources.setdefault((kind, ident), data[offset(rva):offset(rva) + size])
    return subsystem, [s[0] for s in sections], resources


def iconsizes(group):
    count = struct.unpack_from("<H", group, 4)[0]
    return sorted(group[6 + 14 * i] or 256 for i in range(count))


wanted = {  # file in the zip: subsystem (2 window, 3 console), the name Task Manager shows (FileDescription)
    "vantorel-setup.exe": (2, "Vantorel Setup"),
    "vantorel-config.exe": (3, "vantorel-config"),
    "demo/vantorel-demo.exe": (2, "vantorel-demo"),
}
win10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
commoncontrols = re.compile(r'<assemblyIdentity[^>]*name="Microsoft\.Windows\.Common-Controls"[^>]*version="6\.0\.0\.0"'
                            r'[^>]*publicKeyToken="6595b64144ccf1df"')


def peread(path):
    """What pefile reads of a PE file: its version strings, its fixed file version (four numbers, or
    None) and its manifest's text."""
    image = pefile.PE(path)
    strings = {}
    for info in getattr(image, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    fixed = None
    if getattr(image, "VS_FIXEDFILEINFO", None):
        f = image.VS_FIXEDFILEINFO[0]
        fixed = (f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF, f.FileVersionLS >> 16, f.FileVersionLS & 0xFFFF)
    manifest = ""
    for kind in getattr(image, "DIRECTORY_ENTRY_RESOURCE", None).entries if hasattr(image, "DIRECTORY_ENTRY_RESOURCE") else []:
        if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            for ident in kind.directory.entries:
                for language in ident.directory.entries:
                    data = language.data.struct
                    manifest = image.get_data(data.OffsetToData, data.Size).decode("utf-8", errors="replace")
    image.close()
    return strings, fixed, manifest


def checkversion(name, path, description):
    strings, fixed, _ = peread(path)
    major, minor, patch = (int(n) for n in version.split("."))
    check(fixed is not None and fixed[:3] == (major, minor, patch), f"{name}: file version {fixed}, not {version}")
    for key, value in (("ProductName", "Vantorel Setup"), ("CompanyName", "Vantorel developers"),
                       ("ProductVersion", version), ("FileVersion", version), ("FileDescription", description)):
        check(strings.get(key) == value, f"{name}: {key} {strings.get(key)!r}, not {value!r}")
    check("Copyright" in strings.get("LegalCopyright", "") and "Vantorel developers" in strings.get("LegalCopyright", ""),
          f"{name}: LegalCopyright {strings.get('LegalCopyright')!r}")
    return strings


def sdlversion():
    """The version of the SDL the build links, as its own header says."""
    header = open(os.path.join(windowsbuild, "..", "deps", "sdl", "include", "SDL", "SDL_version.h")).read()
    return tuple(int(re.search(rf"#define SDL_{n}\s+(\d+)", header).group(1))
                 for n in ("MAJOR_VERSION", "MINOR_VERSION", "PATCHLEVEL"))


def testresources(work):
    mark = len(failures)
    folder = os.path.join(work, "zip")
    zips = [n for n in os.listdir(windowsbuild) if n.endswith("-win64.zip")]
    subprocess.run(["unzip", "-q", os.path.join(windowsbuild, zips[0]), "-d", folder], check=True)
    unpacked = os.path.join(folder, zips[0][:-4])
    for name, (subsystem, description) in wanted.items():
        got = pe(open(os.path.join(unpacked, name), "rb").read())
        if not check(got, f"{name}: not a PE file"):
            continue
        kind, sections, resources = got
        check(kind == subsystem, f"{name}: subsystem {kind}, not {subsystem}")
        manifest = peread(os.path.join(unpacked, name))[2]
        for part in ('level="asInvoker"', f'Id="{win10}"', ">true</longPathAware>", ">false</dpiAware>",
                     ">unaware</dpiAwareness>"):
            check(part in manifest, f"{name}: the manifest lacks {part}")
        check(commoncontrols.search(manifest), f"{name}: the manifest names no Common Controls 6:\n{manifest}")
        checkversion(name, os.path.join(unpacked, name), description)
        group = resources.get((14, 1))
        if check(group, f"{name}: no icon"):
            check(iconsizes(group) == [16, 24, 32, 48, 256], f"{name}: icon sizes {iconsizes(group)}")
    for name in ("SDL.dll", "demo/SDL.dll"):
        path = os.path.join(unpacked, name)
        kind, sections, _ = pe(open(path, "rb").read())
        debug = [s for s in sections if s.startswith(".debug") or s.startswith("/")]
        check(not debug and os.path.getsize(path) < 600_000,
              f"{name}: {os.path.getsize(path)} bytes, debugging sections {debug}")
        strings, fixed, _ = peread(path)
        want = sdlversion()
        check(fixed is not None and fixed[:3] == want and strings.get("FileVersion") == "%d, %d, %d, 0" % want,
              f"{name}: version {fixed} {strings.get('FileVersion')!r}, not SDL {want}")
    # The project's copyright and SDL's licence with where its source is, beside the programs.
    licence = open(os.path.join(unpacked, "licence.txt"), "rb").read().decode("utf-8")
    for words in ("Copyright 2026 the Vantorel developers", "GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1",
                  "apt-get source libsdl1.2", "SDL %d.%d.%d" % sdlversion()):
        check(words in licence, f"licence.txt does not say {words!r}")
    check("\n" not in licence.replace("\r\n", ""), "licence.txt has lines not ended by CR LF")
    installer = installerpath()
    kind, sections, resources = pe(open(installer, "rb").read())
    manifest = peread(installer)[2]
    for part in (f'Id="{win10}"', ">true</longPathAware>", 'level="highestAvailable"'):
        check(part in manifest, f"the installer's manifest lacks {part}")
    check(commoncontrols.search(manifest), "the installer's manifest names no Common Controls 6")
    checkversion("the installer", installer, "Vantorel Setup installer")
    groups = [v for (k, _), v in resources.items() if k == 14]
    check(any(iconsizes(g) == [16, 24, 32, 48, 256] for g in groups),
          f"the installer's icons: {[iconsizes(g) for g in groups]}")
    passed(mark, "manifests, version details, icons and subsystems of the programs and the installer; SDL.dll stripped")
    return unpacked


#--------------------------------------------------------------------------- long paths
def wine(*arguments, **options):
    return subprocess.run(["wine", *arguments], **options)


filecalls = {"CreateFileW", "GetFileAttributesW", "GetFileAttributesExW", "ReplaceFileW", "MoveFileExW", "DeleteFileW",
             "CreateDirectoryW", "RemoveDirectoryW", "FindFirstFileW", "CopyFileW"}


def relaypaths(trace, marker):
    """The path arguments of the file calls in a relay trace that name marker."""
    calls = re.findall(r'Call KERNEL32\.(\w+W)\([0-9a-f]+ L"([^"]*)"', trace)
    return [(call, path) for call, path in calls if call in filecalls and marker in path]


def testlongpaths(work, unpacked):
    mark = len(failures)
    parts = [c * 90 for c in "abc"] + ["a folder"]
    folder = os.path.join(work, "long", *parts)
    os.makedirs(folder)
    windowsfolder = "Z:" + folder.replace("/", "\\")
    settings = windowsfolder + "\\hwconfig.cfg"
    check(len(settings) > 260, f"the long path has only {len(settings)} characters")
    config = os.path.join(unpacked, "vantorel-config.exe")
    environment = dict(os.environ, WINEDEBUG="+relay")
    for arguments, status in ((["set", "width=1024", "sound=0", settings], 0), (["show", settings], 0),
                              (["check", settings], 0)):
        r = wine(config, *arguments, capture_output=True, timeout=120, env=environment)
        what = "vantorel-config " + arguments[0] + " on a path of " + str(len(settings)) + " characters"
        check(r.returncode == status, f"{what}: status {r.returncode}")
        if arguments[0] == "show":
            out = r.stdout.decode("utf-8", errors="replace")
            check("1024" in out and parts[0] in out and "\\\\?\\" not in out and "//?/" not in out,
                  f"{what}: {out[:400]!r}")
        calls = relaypaths(r.stderr.decode("utf-8", errors="replace"), parts[0])
        plain = [(call, path) for call, path in calls if not path.startswith("\\\\\\\\?\\\\")]
        check(calls, f"{what}: the trace shows no file call with the long path")
        check(not plain, f"{what}: the system was handed the plain long path: {plain[:3]}")
    path = os.path.join(folder, "hwconfig.cfg")
    if check(os.path.isfile(path), "no hwconfig.cfg in the long folder"):
        data = open(path, "rb").read()
        check(len(data) == 444 and struct.unpack_from("<i", data, 4)[0] == 1024, "the long path's file is wrong")

    # The setup program unpacked into the long folder: it finds its data, and its save lands there.
    program = os.path.join(folder, "Vantorel")
    shutil.copytree(unpacked, program)
    process = subprocess.Popen(["wine", os.path.join(program, "vantorel-setup.exe")], cwd=program,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = findwindow("^Vantorel Setup$")
    if check(window, "the setup program in the long folder shows no window"):
        time.sleep(1)
        key(window, "3")  # 1024x768
        key(window, "Escape")
    status = ended(process)
    check(status == 0, f"the setup program in the long folder ended with {status}: {process.stderr.read()[:300]!r}")
    saved = os.path.join(program, "hwconfig.cfg")
    if check(os.path.isfile(saved), "the setup program saved nothing in the long folder"):
        check(struct.unpack_from("<i", open(saved, "rb").read(), 4)[0] == 1024, "the long folder's save is wrong")
    passed(mark, f"paths of {len(settings)} characters: set, show, check and the save")


#--------------------------------------------------------------------------- the installer
def installerpath():
    names = [n for n in os.listdir(windowsbuild) if n.startswith("vantorel-") and n.endswith("-win64.exe")]
    return os.path.join(windowsbuild, names[0])


def ended(process, seconds=60):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def pagetexts(title):
    """The title, then (class, text) of each control of the window whose title starts with title."""
    r = wine(os.path.join(windowsbuild, "tests", "windowtexts.exe"), title, capture_output=True, timeout=60)
    lines = [line.split("\t", 1) for line in r.stdout.decode("utf-8", errors="replace").splitlines() if "\t" in line]
    return [text for kind, text in lines if kind == "window"][:1] + [(k, t) for k, t in lines if k != "window"]


def waitforpage(title, text, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        page = pagetexts(title)
        if any(isinstance(entry, tuple) and entry[1] == text for entry in page):
            return page
        time.sleep(0.5)
    return pagetexts(title)


def drive(path):
    return os.path.join(prefix, "drive_c", path)


def files(folder):
    """Every file and folder under folder, with the digest of each file."""
    state = []
    for top, folders, names in os.walk(folder):
        for name in folders:
            state.append((os.path.relpath(os.path.join(top, name), folder), "folder"))
        for name in names:
            path = os.path.join(top, name)
            state.append((os.path.relpath(path, folder), hashlib.sha256(open(path, "rb").read()).hexdigest()))
    return sorted(state)


def regquery(key, runas=()):
    """{name: (type, value)} of a registry key, REG_DWORD values as 0x..., or None when there is
    no such key; read from reg export's file (UTF-16), which is not bent by a console's code page."""
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "key.reg")
        r = subprocess.run([*runas, "wine", "reg", "export", key, "Z:" + exported.replace("/", "\\"), "/y"],
                           capture_output=True, timeout=60)
        if r.returncode != 0 or not os.path.isfile(exported):
            return None
        text = open(exported, "rb").read().decode("utf-16")
    values = {}
    for line in text.splitlines():
        found = re.match(r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-fA-F]{8}))$', line)
        if not found:
            continue
        name = re.sub(r"\\(.)", r"\1", found.group(1))
        if found.group(3) is not None:
            values[name] = ("REG_DWORD", hex(int(found.group(3), 16)))
        else:
            values[name] = ("REG_SZ", re.sub(r"\\(.)", r"\1", found.group(2)))
    return values


# Wine's own files that a run changes, whoever runs: its temporary folder and caches.
def ours(entry):
    name = entry[0]
    return not re.search(r"(^|/)(Temp|temp)(/|$)|^windows/|AppData/Local/Microsoft|INetCache|^users/[^/]+/AppData/Roaming/Vantorel", name)


def checkentry(values, root, folder):
    if not check(values, f"no uninstall entry in {root}"):
        return
    want = {"DisplayName": ("REG_SZ", "Vantorel Setup"), "DisplayVersion": ("REG_SZ", version),
            "Publisher": ("REG_SZ", "Vantorel developers"), "InstallLocation": ("REG_SZ", folder),
            "UninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe"'),
            "QuietUninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe" /S'),
            "NoModify": ("REG_DWORD", "0x1"), "NoRepair": ("REG_DWORD", "0x1"),
            "DisplayIcon": ("REG_SZ", f"{folder}\\vantorel-setup.exe")}
    for name, value in want.items():
        check(values.get(name) == value, f"{root} {name}: {values.get(name)}, not {value}")
    kind, size = values.get("EstimatedSize", ("", "0"))
    check(kind == "REG_DWORD" and 1000 < int(size, 16) < 20000, f"{root} EstimatedSize: {kind} {size}")


def uninstall(values, runas=(), root="HKLM", typed=False):
    """Runs the entry's QuietUninstallString as a deployment tool does (tests/support/runentry.cpp),
    or with typed `Uninstall.exe /S` as a player types it; its status. When it returns the uninstall
    is done: the install's folder is gone, Uninstall.exe with it."""
    folder = drive(values["InstallLocation"][1][3:].replace("\\", "/"))
    if typed:  # no pipes: a copy the uninstaller starts would hold them open, and this would wait for it
        r = subprocess.run([*runas, "wine", os.path.join(folder, "Uninstall.exe"), "/S"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
    else:
        r = subprocess.run([*runas, "wine", os.path.join(windowsbuild, "tests", "runentry.exe"), root,
                            "QuietUninstallString"], capture_output=True, timeout=120)
    if r.returncode == 0:
        left = files(folder) if os.path.exists(folder) else []
        check(not os.path.exists(folder), f"the uninstall ({'typed' if typed else 'quiet'}) returned with "
              f"{[n for n, *_ in left][:5] or 'its folder'} still there")
    time.sleep(1)
    return r.returncode


def testinstallerpages(work):
    """Page by page, as a player clicks through; Finish with "Run Vantorel Setup" checked."""
    mark = len(failures)
    before = [e for e in files(drive("")) if ours(e)]
    shots = os.path.join(windowsbuild, "installer-pages")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    title = f"Install Vantorel Setup {version}"
    installer = subprocess.Popen(["wine", installerpath()], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    window = findwindow("^" + title)
    if not check(window, f"no installer window titled {title!r}"):
        ended(installer, 1)
        return
    alltexts = []
    # Each page: a text that shows it is there, and the key that leaves it.
    pages = [("welcome", f"Welcome to Vantorel Setup {version}"),
             ("licences", "Nothing here asks you to agree to anything. Click Next to continue."),
             ("users", "Install just for me"), ("folder", "C:\\Program Files\\Vantorel"),
             ("finish", "Run Vantorel Setup")]
    for number, (name, text) in enumerate(pages):
        page = waitforpage(title, text)
        alltexts += [t for t in page if isinstance(t, tuple)]
        if not check(any(isinstance(t, tuple) and t[1] == text for t in page), f"page {name}: no {text!r} in {page}"):
            break
        check(page[0] == title, f"page {name}: window title {page[0]!r}, not {title!r}")
        time.sleep(0.5)
        path = os.path.join(shots, f"{number + 1}-{name}.png")
        subprocess.run(["import", "-window", window, path], check=True, timeout=30)
        colours = subprocess.run(["identify", "-format", "%k %w %h", path], capture_output=True, text=True).stdout.split()
        check(len(colours) == 3 and int(colours[0]) > 20 and int(colours[1]) >= 400,
              f"page {name}: the screenshot shows {colours}")
        key(window, "Return")
    words = " ".join(t for _, t in alltexts)
    for bad in ("Setup Setup", "CPack", "No license provided", "Installing Vantorel", "framework", "License Agreement",
                "I Agree", "Nullsoft"):
        check(bad not in words, f"the installer's pages say {bad!r}")
    check("GNU LESSER GENERAL PUBLIC LICENSE" in words, "the licence page does not show SDL's licence")
    # The picture beside the first page is the project's own, not NSIS's: the welcome page's
    # screenshot shows it at its left edge.
    from PIL import Image, ImageChops, ImageStat
    # The page stretches it across its left part, as wide as its layout makes that.
    picture = Image.open(os.path.join(windowsbuild, "vantorel-installer.bmp")).convert("RGB")
    page = Image.open(os.path.join(shots, "1-welcome.png")).convert("RGB")
    width = next((x for x in range(page.width) if page.getpixel((x, picture.height - 4)) == page.getpixel((
        page.width - 4, picture.height - 4))), page.width)
    shown = page.crop((0, 0, width, picture.height))
    difference = max(ImageStat.Stat(ImageChops.difference(picture.resize(shown.size), shown)).mean)
    check(picture.size == (164, 314) and 150 <= width <= 240 and difference < 6,
          f"the welcome page does not show the project's picture ({width} wide, mean difference {difference:.1f})")
    check(ended(installer) == 0, "the installer did not end after Finish")
    # Finish ran the program as the player (through Explorer, which wine runs it from too): it
    # saves in the player's own folder, which the player's later starts read, not in Program Files.
    program = findwindow("^Vantorel Setup$", 30)
    installed = drive("Program Files/Vantorel")
    players = drive(f"users/{user}/AppData/Roaming/Vantorel/hwconfig.cfg")
    if os.path.exists(players):
        os.remove(players)
    if check(program, "Finish did not run Vantorel Setup"):
        time.sleep(1)
        key(program, "2")
        key(program, "Escape")
        for _ in range(100):
            if os.path.exists(players):
                break
            time.sleep(0.1)
    check(os.path.isfile(players), "the program run at Finish saved no settings in the player's folder")
    check(not os.path.exists(os.path.join(installed, "hwconfig.cfg")), "the program run at Finish saved in Program Files")
    script = open(os.path.join(windowsbuild, "_CPack_Packages", "win64", "NSIS", "project.nsi")).read()
    check(re.search(r'Function runasplayer\s+Exec \'"\$WINDIR\\explorer\.exe" "\$INSTDIR\\vantorel-setup\.exe"\'',
                    script), "the Finish page does not start the program through Explorer")
    # The uninstaller carries the installer's version details; Uninstall.exe, which runs it, the
    # project's, and the uninstaller's rights: the highest the player has.
    installerstrings = peread(installerpath())[0]
    check(peread(os.path.join(installed, "Uninstall.dat"))[0] == installerstrings,
          "the uninstaller's version strings are not the installer's")
    checkversion("Uninstall.exe", os.path.join(installed, "Uninstall.exe"), "Vantorel Setup uninstaller")
    manifest = peread(os.path.join(installed, "Uninstall.exe"))[2]
    check('level="highestAvailable"' in manifest and commoncontrols.search(manifest),
          f"Uninstall.exe's manifest: {manifest}")
    check(os.path.isfile(drive("ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel Setup.lnk")),
          "no Start-menu shortcut for every user")
    hklm = regquery("HKLM\\" + uninstallkey)
    checkentry(hklm, "HKLM", "C:\\Program Files\\Vantorel")
    passed(mark, f"the installer's pages, screenshots in {shots}; the uninstall entry in HKLM")

    mark = len(failures)
    if hklm:
        time.sleep(2)  # the program has ended
        uninstall(hklm)
    after = [e for e in files(drive("")) if ours(e)]
    check(after == before, f"the uninstaller left {sorted(set(after) - set(before))[:10]}"
          f" and removed {sorted(set(before) - set(after))[:10]}")
    check(regquery("HKLM\\" + uninstallkey) is None, "the uninstaller left the uninstall entry")
    check(regquery("HKLM\\Software\\Vantorel developers") is None, "the uninstaller left a key of the publisher's")
    passed(mark, "the uninstaller leaves no file and no key, the settings written at Finish included")


dropped = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner"]


def testperuser(work):
    """/S /CurrentUser by a player who may not write Program Files."""
    mark = len(failures)
    programfiles = drive("Program Files")
    before = [e for e in files(drive("")) if ours(e)]
    subprocess.run(["chmod", "-R", "a-w", programfiles, drive("ProgramData")], check=True)
    subprocess.run(["wineserver", "-k"])  # the next server is the player's, without root's power over modes
    try:
        start = time.monotonic()
        subprocess.run([*dropped, "wine", installerpath(), "/S", "/CurrentUser"], capture_output=True, timeout=120)
        folder = f"C:\\users\\{user}\\AppData\\Local\\Programs\\Vantorel"
        installed = drive(f"users/{user}/AppData/Local/Programs/Vantorel")
        for name in ("vantorel-setup.exe", "vantorel-config.exe", "SDL.dll", "font.bmp", "Uninstall.exe",
                     "Uninstall.dat", "demo/vantorel-demo.exe"):
            check(os.path.isfile(os.path.join(installed, name)), f"the player's install has no {name}")
        check(os.path.isfile(drive(f"users/{user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/"
                                   "Vantorel Setup.lnk")), "no Start-menu shortcut of the player's")
        hkcu = regquery("HKCU\\" + uninstallkey, runas=dropped)
        checkentry(hkcu, "HKCU", folder)
        check(regquery("HKLM\\" + uninstallkey, runas=dropped) is None, "a player's install wrote HKLM")
        shown = subprocess.run([*dropped, "wine", os.path.join(installed, "vantorel-config.exe"), "show"],
                               capture_output=True, timeout=60)
        first = shown.stdout.split(b"\n")[0].decode("utf-8", errors="replace").rstrip("\r")
        # The player may write the install folder, but an installed program keeps the settings in the
        # player's roaming folder, which the uninstaller leaves.
        check(shown.returncode == 0 and first.endswith("AppData\\Roaming\\Vantorel\\hwconfig.cfg"),
              f"the player's vantorel-config show: {shown.returncode} {first!r} {shown.stderr[:200]!r}")
        passed(mark, f"a player's install into {folder} in {time.monotonic() - start:.1f} s, the entry in HKCU")

        mark = len(failures)
        if hkcu:
            check(uninstall(hkcu, dropped, "HKCU", typed=True) == 0, "the player's Uninstall.exe /S failed")
        check(not os.path.exists(installed), "the player's uninstaller left its folder")
        check(regquery("HKCU\\" + uninstallkey, runas=dropped) is None, "the player's uninstaller left the entry")
    finally:
        subprocess.run(["chmod", "-R", "u+w", programfiles, drive("ProgramData")], check=True)
        subprocess.run(["wineserver", "-k"])
    after = [e for e in files(drive("")) if ours(e) and "AppData/Local/Programs" not in e[0]]
    before = [e for e in before if "AppData/Local/Programs" not in e[0]]
    check(after == before, f"the player's install and uninstall left {sorted(set(after) - set(before))[:10]}"
          f" and removed {sorted(set(before) - set(after))[:10]}")
    passed(mark, "the player's uninstaller leaves no file and no key; Program Files untouched")


def olderinstaller(work, older):
    """The installer of an earlier version (older, "0.9.0"), made from this build's script: it
    ships one file more, notes-OLDER.txt, which this version does not, and its Uninstall.exe is the
    uninstaller itself, as in the versions before Uninstall.exe waited for it."""
    script = open(os.path.join(windowsbuild, "_CPack_Packages", "win64", "NSIS", "project.nsi")).read()
    notes = os.path.join(work, f"notes-{older}.txt")
    open(notes, "w").write(f"what {older} says\n")
    output = os.path.join(work, f"vantorel-{older}-win64.exe")
    script = script.replace(f'!define VERSION "{version}"', f'!define VERSION "{older}"')
    script = script.replace(f'"{version}.0"', f'"{older}.0"')
    script = re.sub(r'^OutFile .*$', f'OutFile "{output}"', script, flags=re.M)
    layout = re.search(r'^  WriteUninstaller "\$INSTDIR\\\$\{UNINSTALLSTEPS\}"\n  File "/oname=.*\n', script, re.M)
    check(layout, "the installer's script does not write Uninstall.dat and Uninstall.exe as expected")
    if layout:
        script = script.replace(layout.group(0), f'  File "{notes}"\n  WriteUninstaller "$INSTDIR\\${{UNINSTALLER}}"\n', 1)
    script = script.replace('  Delete "$INSTDIR\\licence.txt"', f'  Delete "$INSTDIR\\licence.txt"\n'
                            f'  Delete "$INSTDIR\\notes-{older}.txt"', 1)
    path = os.path.join(work, "older.nsi")
    open(path, "w").write(script)
    r = subprocess.run(["makensis", "-V1", path], capture_output=True, timeout=300)
    check(r.returncode == 0 and os.path.isfile(output), f"makensis of the older version: {r.stderr[-500:]!r}")
    return output


def winpath(folder):
    return drive(folder[3:].replace("\\", "/"))


def testupdates(work):
    """/D=, updates across folders and versions, a running program, an uninstaller that is not the
    registered one, and a player who may not remove an install for every user."""
    mark = len(failures)
    older = olderinstaller(work, "0.9.0")
    before = [e for e in files(drive("")) if ours(e)]
    first, second = "C:\\OldGames\\Vantorel", "C:\\Games\\VantorelSetup"  # /D= is never quoted
    r = wine(older, "/S", "/D=" + first, capture_output=True, timeout=120)
    check(r.returncode == 0 and os.path.isfile(os.path.join(winpath(first), "notes-0.9.0.txt")),
          f"/D= {first}: status {r.returncode}, {os.listdir(winpath(first)) if os.path.isdir(winpath(first)) else 'no folder'}")
    check(not os.path.exists(drive("Program Files/Vantorel")), "/D= was not honoured: Program Files\\Vantorel made")
    check(regquery("HKLM\\" + uninstallkey)["DisplayVersion"][1] == "0.9.0", "the older version is not registered")
    # An earlier version's settings beside its programs (as per-user installs kept them) reach the
    # player's own folder, where this version reads them.
    settings = drive(f"users/{user}/AppData/Roaming/Vantorel/hwconfig.cfg")
    if os.path.exists(settings):
        os.remove(settings)
    kept = bytes([4, 0, 0, 0, 0x20, 3]) + bytes(438)
    open(os.path.join(winpath(first), "hwconfig.cfg"), "wb").write(kept)

    # The update into another folder: the earlier install goes, all of it.
    r = wine(installerpath(), "/S", "/D=" + second, capture_output=True, timeout=120)
    check(r.returncode == 0, f"the update into {second}: status {r.returncode}")
    check(not os.path.exists(winpath(first)), f"the update left the earlier install: {files(winpath(first))[:5] if os.path.exists(winpath(first)) else ''}")
    check(os.path.isfile(os.path.join(winpath(second), "vantorel-setup.exe")), f"nothing installed in {second}")
    check(os.path.isfile(settings) and open(settings, "rb").read() == kept,
          "the earlier install's settings did not reach the player's folder")
    entry = regquery("HKLM\\" + uninstallkey)
    check(entry and entry["InstallLocation"][1] == second and entry["DisplayVersion"][1] == version,
          f"after the update the entry says {entry}")

    # An update in the same folder removes what only the earlier version shipped.
    uninstall(entry)
    wine(older, "/S", capture_output=True, timeout=120)
    installed = drive("Program Files/Vantorel")
    check(os.path.isfile(os.path.join(installed, "notes-0.9.0.txt")), "the older version did not install its notes")
    r = wine(installerpath(), "/S", capture_output=True, timeout=120)
    check(r.returncode == 0 and not os.path.exists(os.path.join(installed, "notes-0.9.0.txt")) and
          os.path.isfile(os.path.join(installed, "licence.txt")),
          f"the update in place: status {r.returncode}, {sorted(os.listdir(installed)) if os.path.isdir(installed) else ''}")

    # A copy of the install elsewhere (an old folder, a backup): its uninstaller leaves the entry
    # and the shortcut of the live install, which do not name its folder.
    stray = drive("StrayVantorel")
    shutil.copytree(installed, stray)
    r = wine(os.path.join(stray, "Uninstall.exe"), "/S", capture_output=True, timeout=120)
    menu = drive("ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel Setup.lnk")
    entry = regquery("HKLM\\" + uninstallkey)
    check(r.returncode == 0 and entry and entry["InstallLocation"][1] == "C:\\Program Files\\Vantorel" and
          os.path.isfile(menu), f"the stray copy's uninstaller: status {r.returncode}, entry {entry}, "
          f"shortcut {os.path.isfile(menu)}")
    shutil.rmtree(stray, ignore_errors=True)
    # Uninstall.exe alone, without the uninstaller it runs: it removes nothing and says so by its status.
    lone = drive("LoneUninstall")
    os.makedirs(lone)
    shutil.copy(os.path.join(installed, "Uninstall.exe"), lone)
    r = wine(os.path.join(lone, "Uninstall.exe"), "/S", capture_output=True, timeout=60)
    check(r.returncode == 3 and os.listdir(lone) == ["Uninstall.exe"] and regquery("HKLM\\" + uninstallkey),
          f"Uninstall.exe without Uninstall.dat: status {r.returncode}, {os.listdir(lone)}")
    shutil.rmtree(lone)
    for folder in (first, second):
        if os.path.isdir(os.path.dirname(winpath(folder))):
            os.rmdir(os.path.dirname(winpath(folder)))  # the parents /D= made, empty now
    passed(mark, "/D= honoured; an update removes the earlier install wherever it is, and what only it shipped")

    # The program running: a silent update and the quiet uninstall fail with status 2, nothing changed.
    mark = len(failures)
    state = files(installed)
    process = subprocess.Popen(["wine", os.path.join(installed, "vantorel-setup.exe")], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    window = findwindow("^Vantorel Setup$")
    check(window, "the installed program shows no window")
    r = wine(installerpath(), "/S", capture_output=True, timeout=120)
    check(r.returncode == 2 and files(installed) == state, f"an update with the program running: status {r.returncode}")
    status = uninstall(entry)
    check(status == 2 and files(installed) == state, f"the quiet uninstall with the program running: status {status}")
    if window:
        key(window, "Escape")
    ended(process)
    passed(mark, "with the program running an update and an uninstall end with status 2 and change nothing")

    # A player who may not write Program Files: the uninstall for every user refuses with status 5.
    mark = len(failures)
    subprocess.run(["chmod", "-R", "a-w", installed], check=True)
    subprocess.run(["wineserver", "-k"])
    try:
        status = uninstall(entry, dropped)
        check(status == 5 and files(installed) == state and regquery("HKLM\\" + uninstallkey, runas=dropped),
              f"a player's quiet uninstall of the install for every user: status {status}")
    finally:
        subprocess.run(["chmod", "-R", "u+w", installed], check=True)
        subprocess.run(["wineserver", "-k"])
    check(uninstall(entry) == 0, "the administrator's uninstall failed")
    if os.path.exists(settings):
        os.remove(settings)
    after = [e for e in files(drive("")) if ours(e)]
    check(after == before, f"the updates left {sorted(set(after) - set(before))[:10]}"
          f" and removed {sorted(set(before) - set(after))[:10]}")
    passed(mark, "a player may not remove the install for every user: status 5, nothing changed")


def installerbox(installer, seconds=120):
    """Presses Return on the installer's pages until it shows a message box; the box as
    dialogprobe reads it ({key: text}, rectangles as four numbers), or None."""
    probe = os.path.join(windowsbuild, "tests", "dialogprobe.exe")
    end = time.monotonic() + seconds
    while time.monotonic() < end and installer.poll() is None:
        try:
            r = subprocess.run(["wine", probe, "1"], capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:  # a wine server just started may not answer the first one
            continue
        if r.returncode == 0:
            lines = r.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n").splitlines()
            box, last = {}, None
            for line in lines:
                if re.match(r"^\w+=", line):
                    last, value = line.split("=", 1)
                    box[last] = value
                elif last:
                    box[last] += "\n" + line
            return {k: tuple(map(int, v.split())) if k in ("window", "button", "retry", "cancel", "yes", "no") else v
                    for k, v in box.items()}
        window = findwindow("^Install Vantorel Setup", 5)
        if window:
            key(window, "Return")
    return None


def finishandclose(installer):
    """Finish on the installer's last page, which runs the program: the program is closed again.
    The installer's status."""
    waitforpage("Install Vantorel Setup", "Run Vantorel Setup")
    window = findwindow("^Install Vantorel Setup", 10)
    if window:
        key(window, "Return")
    status = ended(installer)
    program = findwindow("^Vantorel Setup$", 30)
    if program:
        time.sleep(1)
        key(program, "Escape")
        time.sleep(2)
    return status


def testfolderpage(work):
    """/D= on the command line of the installer a player clicks through: the folder page shows
    that folder after the choice of users, and the install goes there."""
    mark = len(failures)
    before = [e for e in files(drive("")) if ours(e)]
    folder = "C:\\Games\\ChosenVantorel"  # no space: wine would quote the argument, and /D= is never quoted
    title = f"Install Vantorel Setup {version}"
    installer = subprocess.Popen(["wine", installerpath(), "/D=" + folder], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
    window = findwindow("^" + title)
    if not check(window, f"no installer window titled {title!r}"):
        ended(installer, 1)
        return
    # welcome, licences, users, then the folder page (the choice of users sets the folder anew)
    for text in (f"Welcome to Vantorel Setup {version}", "Nothing here asks you to agree to anything. Click Next to continue.",
                 "Install just for me", "Destination Folder"):
        page = waitforpage(title, text)
        check(any(isinstance(t, tuple) and t[1] == text for t in page), f"no page with {text!r}: {page}")
        time.sleep(0.5)
        key(window, "Return")
    shown = [t for kind, t in page[1:] if kind == "Edit"]
    check(shown == [folder], f"the folder page shows {shown}, not {folder}")
    check(finishandclose(installer) == 0, "the installer did not end after Finish")
    check(os.path.isfile(os.path.join(winpath(folder), "vantorel-setup.exe")), f"nothing installed in {folder}")
    check(not os.path.exists(drive("Program Files/Vantorel")), "the install went to Program Files\\Vantorel")
    entry = regquery("HKLM\\" + uninstallkey)
    check(entry and entry["InstallLocation"][1] == folder, f"the entry says {entry}")
    for place in (folder, "C:\\Program Files\\Vantorel"):
        found = regquery("HKLM\\" + uninstallkey)
        if found and found["InstallLocation"][1] == place:
            uninstall(found)
    if os.path.isdir(winpath("C:\\Games")):
        os.rmdir(winpath("C:\\Games"))  # made by /D=, empty now
    after = [e for e in files(drive("")) if ours(e)]
    check(after == before, f"the install and uninstall left {sorted(set(after) - set(before))[:10]}"
          f" and removed {sorted(set(before) - set(after))[:10]}")
    passed(mark, f"/D= on the folder page: {folder} shown after the choice of users, and installed into")


def pressbutton(box, name):
    """A click on the button name of a box as installerbox reads it."""
    x, y, w, h = box[name]
    xdotool("mousemove", x + w // 2, y + h // 2)
    time.sleep(0.3)
    xdotool("click", 1)


def testrunningbox(work):
    """The program running while a player clicks through the installer: a box says so, with Retry
    and Cancel; Cancel ends the installer with status 2 and nothing changed, Retry once the program
    is closed goes on with the install."""
    mark = len(failures)
    wine(installerpath(), "/S", capture_output=True, timeout=120)
    installed = drive("Program Files/Vantorel")
    state = files(installed)
    for answer in ("cancel", "retry"):
        program = subprocess.Popen(["wine", os.path.join(installed, "vantorel-setup.exe")], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        window = findwindow("^Vantorel Setup$")
        check(window, "the installed program shows no window")
        installer = subprocess.Popen(["wine", installerpath()], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        box = installerbox(installer)
        if not check(box and "Vantorel Setup is running" in box.get("text", "") and "retry" in box and
                     "cancel" in box, f"{answer}: the installer's box with the program running: {box}"):
            ended(installer, 1)
            if window:
                key(window, "Escape")
            ended(program)
            break
        if answer == "retry" and window:  # the player closes the program, then clicks Retry
            closewindow(window)
            check(ended(program, 20) is not None, "the program did not end when its window was closed")
        pressbutton(box, answer)
        if answer == "cancel":
            status = ended(installer)
            check(status == 2 and files(installed) == state, f"Cancel with the program running: status {status}")
            if window:
                key(window, "Escape")
            ended(program)
            continue
        check(finishandclose(installer) == 0, "Retry with the program closed: the installer did not end after Finish")
    check(files(installed) == state, "Retry with the program closed: the install is not whole")
    entry = regquery("HKLM\\" + uninstallkey)
    if check(entry, "after Retry the install has no entry"):
        uninstall(entry)
    passed(mark, "with the program running the installer's box offers Retry and Cancel: Cancel, status 2 and "
                 "nothing changed; Retry, the install")


def testsidebyside(work):
    """An install for the player alone beside one for every user: the installer says so and, on
    Yes, removes the other."""
    mark = len(failures)
    wine(installerpath(), "/S", capture_output=True, timeout=120)
    allusers = drive("Program Files/Vantorel")
    check(os.path.isfile(os.path.join(allusers, "vantorel-setup.exe")), "no install for every user")
    installer = subprocess.Popen(["wine", installerpath(), "/CurrentUser"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    box = installerbox(installer)
    if check(box, "the installer for the player alone said nothing of the install for every user"):
        text = box.get("text", "")
        check("also installed for every user of this computer, in C:\\Program Files\\Vantorel" in text and
              "Remove that install?" in text, f"the box says {text!r}")
        if check(box.get("yes"), f"the box has no Yes: {box}"):
            pressbutton(box, "yes")
    for _ in range(100):
        if not os.path.exists(allusers):
            break
        time.sleep(0.2)
    check(not os.path.exists(allusers) and regquery("HKLM\\" + uninstallkey) is None,
          "Yes left the install for every user")
    finishandclose(installer)
    hkcu = regquery("HKCU\\" + uninstallkey)
    check(hkcu and "AppData\\Local\\Programs\\Vantorel" in hkcu["InstallLocation"][1],
          f"no install for the player alone: {hkcu}")
    if hkcu:
        uninstall(hkcu, root="HKCU")
    passed(mark, "an install beside one of the other kind is named and removed on Yes")


def main():
    def maketests(work):
        unpacked = testresources(work)
        return {"longpaths": lambda: testlongpaths(work, unpacked), "pages": lambda: testinstallerpages(work),
                "peruser": lambda: testperuser(work), "updates": lambda: testupdates(work),
                "sidebyside": lambda: testsidebyside(work), "folderpage": lambda: testfolderpage(work),
                "runningbox": lambda: testrunningbox(work)}

    # the tests named after the build folder, or all of them
    return runtests("windows_package_e2e", "vantorel-windows-package-", maketests, sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
