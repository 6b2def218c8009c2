// wayland_e2e_test.cpp: the setup program in a Wayland session (a headless sway): natively where
// the SDL library has a Wayland driver, under XWayland on either library, and the one-line refusal
// where classic SDL 1.2 finds no X display. Driven by the harness's virtual keyboard and pointer,
// judged by the bytes of "hwconfig.cfg" and by grim's pixels against the same screen on X11.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "filebytes.h"
#include "tempfolder.h"
#include "terminal.h"
#include "waylandsession.h"
#include "xsession.h"

namespace {

constexpr const char* title = "Vantorel Setup";

// The library this run puts first: as the harness is told, else as LD_LIBRARY_PATH says.
bool runsoncompat() {
  if (const char* wanted = getenv("VANTOREL_E2E_SDL"); wanted && *wanted) return std::string(wanted) == "sdl12-compat";
  const char* path = getenv("LD_LIBRARY_PATH");
  return path && strstr(path, "sdl12-compat");
}

//--------------------------------------------------------------------------- the same input on both
// A key, or a click at (x, y) of the 640x480 window.
struct step {
  const char* what;
  unsigned key;  // Linux input key number; 0: a click
  KeySym xkey;
  int x, y;
};
constexpr step steps[] = {
    {"3 chooses 1024x768", KEY_3, XK_3, 0, 0},        {"S turns the sound off", KEY_S, XK_s, 0, 0},
    {"a click on Fullscreen", 0, 0, 6, 210},          {"a click on Low Texture Detail", 0, 0, 6, 370},
    {"T opens the colour editor", KEY_T, XK_t, 0, 0},
};
constexpr int parkx = 600, parky = 300;  // an empty spot for the pointer before a capture

// The pointer parked and the colour bars open: the frame the steps lead to.
bool finalscreen(const xcapture& c) {
  return c.countabove(parkx - 12, parky - 12, parkx + 12, parky + 12, 128) > 0 && c.pixel(536, 48)[0] > 200 &&
         c.pixel(536, 176)[2] > 200;
}

bool headingshown(const xcapture& c) {
  return c.brightest(0, 96, 160, 112) >= 250;
}

void expectsettingsafterthesteps(const std::string& file) {
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 0), 4);
  EXPECT_EQ(intat(file, 4), 1024);
  EXPECT_EQ(intat(file, 8), 768);
  EXPECT_EQ(intat(file, 16), 1) << "fullscreen";
  EXPECT_EQ(intat(file, 24), 0) << "sound";
  EXPECT_EQ(intat(file, 32), 1) << "mouse unlocked";
  EXPECT_EQ(intat(file, 36), 1) << "interface";
  EXPECT_EQ(intat(file, 52), 1) << "low texture detail";
}

// The screen after the steps on a private X server: what the Wayland runs must show.
xcapture x11screen() {
  xsession s;
  if (!startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", title)) return {};
  EXPECT_TRUE(waitforcapture(s, headingshown));
  for (const step& st : steps) {
    if (st.key) {
      tapkey(s, st.xkey);
    } else {
      movepointer(s, st.x, st.y);
      pressbutton(s);
      releasebutton(s);
    }
  }
  movepointer(s, parkx, parky);
  xcapture shown;
  EXPECT_TRUE(waitforcapture(s, finalscreen, 10000, &shown)) << "the X11 run never showed the steps' screen";
  presskey(s, XK_Escape);
  EXPECT_TRUE(waitforexit(s));
  releasekey(s, XK_Escape);
  EXPECT_EQ(s.status, 0) << programerrors(s);
  expectsettingsafterthesteps(readwholefile(stagedfile(s, "hwconfig.cfg")));
  return shown;
}

// Pixels whose components differ by more than a rounding step, and where the first one is.
std::string pixeldifference(const xcapture& a, const xcapture& b) {
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  int count = 0, firstx = -1, firsty = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned char *p = a.pixel(x, y), *q = b.pixel(x, y);
      bool differs = false;
      for (int k = 0; k < 3; ++k) differs |= std::abs(p[k] - q[k]) > 8;
      if (differs && count++ == 0) firstx = x, firsty = y;
    }
  }
  if (!count) return "";
  return std::to_string(count) + " pixels differ, the first at " + std::to_string(firstx) + "," +
         std::to_string(firsty);
}

// The whole run in the compositor: window, steps by the virtual devices, pixels, the compositor's
// close (in cage, which closes no window, Escape), the file.
void runinwayland(bool x11, const char* shell, bool incage = false) {
  const xcapture reference = x11screen();
  ASSERT_GT(reference.width, 0) << "no X11 screen to compare with";
  waylandsession w;
  ASSERT_TRUE(startcompositor(w, x11));
  if (incage) {
    ASSERT_TRUE(startcage(w));
  }
  xsession s;
  runinsession(s, w, x11);
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
  ASSERT_TRUE(startprogram(s, "vantorel-setup", ""));
  if (incage) {
    // cage has no window list to ask: the window is there once its first frame is on cage's output.
    ASSERT_TRUE(waitforgrab(w, 0, 0, 640, 480, headingshown, 20000))
        << "no window: " << (programrunning(s) ? "the program runs but its first frame never showed; " : "")
        << programerrors(s) << compositorlog(w);
    EXPECT_EQ(sdllibrary(s), "sdl12-compat");
  } else {
    ASSERT_TRUE(waitforsurface(w, s, title)) << "no window: " << programerrors(s) << compositorlog(w);
    surfaceinfo info = findsurface(w, title);
    EXPECT_EQ(info.shell, shell);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    ASSERT_TRUE(waitforgrab(w, 0, 0, 640, 480, headingshown)) << "no frames: " << programerrors(s);
  }
  for (const step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.key) {
      waylandtap(w, s, st.key);
    } else {
      waylandmove(w, s, st.x, st.y);
      waylandbutton(w, s, true);
      waylandbutton(w, s, false);
    }
  }
  waylandmove(w, s, parkx, parky);
  xcapture shown;
  EXPECT_TRUE(waitforgrab(w, 0, 0, 640, 480, finalscreen, 10000, &shown)) << "the steps' screen never showed";
  EXPECT_EQ(pixeldifference(shown, reference), "") << "against the X11 run";
  if (getenv("VANTOREL_KEEP_E2E")) {
    shown.writeppm(s.logfolder + "/wayland.ppm");
    reference.writeppm(s.logfolder + "/x11.ppm");
  }
  if (incage) {
    waylandkey(w, s, KEY_ESC, true);
    ASSERT_TRUE(waitforexit(s)) << "the program did not end on Escape";
    waylandkey(w, s, KEY_ESC, false);
  } else {
    waylandclose(w, title);
    ASSERT_TRUE(waitforexit(s)) << "the program did not end when the compositor closed its window";
  }
  EXPECT_EQ(s.status, 0) << programerrors(s);
  expectsettingsafterthesteps(readwholefile(stagedfile(s, "hwconfig.cfg")));
}

}  // namespace

// Where only WAYLAND_DISPLAY is set: sdl12-compat opens a native Wayland window; classic SDL 1.2,
// which has no Wayland driver, must not fall back to its text-mode driver but say in one line what
// is missing, on a terminal left as it was, with the settings untouched.
TEST(WaylandSession, NativeWaylandRunsOnSdl12CompatAndClassicSdlSaysWhatIsMissing) {
  if (runsoncompat()) {
    runinwayland(false, "xdg_shell");
    return;
  }
  waylandsession w;
  ASSERT_TRUE(startcompositor(w, false));
  xsession s;
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
  const std::string old = "\x04\x00\x00\x00 not a whole file";
  writewholefile(stagedfile(s, "hwconfig.cfg"), old);
  if (w.user) {
    for (const auto& entry : std::filesystem::directory_iterator(s.folder))
      ASSERT_EQ(chown(entry.path().c_str(), w.user, w.user), 0);
    ASSERT_EQ(chown(s.folder.c_str(), w.user, w.user), 0);
  }
  terminalrun run = runonterminal(stagedfile(s, "vantorel-setup"),
                                  {{"XDG_RUNTIME_DIR", w.runtime},
                                   {"HOME", w.home},
                                   {"WAYLAND_DISPLAY", w.socket},
                                   {"DISPLAY", ""},
                                   {"SDL_VIDEODRIVER", ""}},
                                  w.user);
  EXPECT_EQ(run.status, 1) << run.shown;
  EXPECT_EQ(run.shown,
            "vantorel-setup: cannot open a window: this is a Wayland session without an X display, and classic SDL "
            "1.2 has no Wayland driver; start it under XWayland (with DISPLAY set) or install sdl12-compat\r\n");
  EXPECT_EQ(run.shown.find('\x1b'), std::string::npos) << "escape codes on the terminal";
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), old);
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(s.folder))
    names += entry.path().filename().string() + " ";
  EXPECT_EQ(std::count(names.begin(), names.end(), ' '), 4) << "only the staged files and the old settings: " << names;
}

// With the compositor's X server both libraries run as X11 clients.
TEST(WaylandSession, UnderXWaylandEitherLibraryWorks) {
  runinwayland(true, "xwayland");
}

// cage asks its clients to draw their own title bars; SDL 2 must make its window with libdecor from
// the start, or the first frame waits for ever on the compositor, nothing shown.
TEST(WaylandSession, CageShowsTheNativeWindowAndItsKeysReachIt) {
  if (!runsoncompat()) GTEST_SKIP() << "classic SDL 1.2 has no Wayland driver (the run on sdl12-compat covers cage)";
  if (!haveprogram("cage")) GTEST_SKIP() << "cage is not installed (scripts/packages-test.txt)";
  runinwayland(false, "xdg_shell", true);
}

// A window of a fixed size says so (its least and largest size are the same), and sway, which tiles
// every other window, floats it by itself at its own size: no rule is needed. SDL 2 says so only of
// a window it makes with libdecor; its plain window was stretched into the tile.
TEST(WaylandSession, SwayFloatsTheFixedSizeWindowWithoutARule) {
  for (bool x11 : {false, true}) {
    SCOPED_TRACE(x11 ? "under XWayland" : "native Wayland");
    if (!x11 && !runsoncompat()) continue;  // classic SDL 1.2 has no Wayland driver
    waylandsession w;
    w.floatrule = false;
    ASSERT_TRUE(startcompositor(w, x11));
    xsession s;
    runinsession(s, w, x11);
    ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
    ASSERT_TRUE(startprogram(s, "vantorel-setup", ""));
    ASSERT_TRUE(waitforsurface(w, s, title)) << "no window: " << programerrors(s) << compositorlog(w);
    const surfaceinfo info = findsurface(w, title);
    EXPECT_TRUE(info.floating) << "tiled at " << info.width << "x" << info.height;
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    waylandclose(w, title);
    ASSERT_TRUE(waitforexit(s));
    EXPECT_EQ(s.status, 0) << programerrors(s);
  }
}

// A keyboard that appears while the program runs natively (an on-screen keyboard, a typing tool),
// beside the first or in its place, neither ends it nor loses its keys.
TEST(WaylandSession, AKeyboardThatAppearsLaterTypesIntoTheNativeWindow) {
  if (!runsoncompat()) GTEST_SKIP() << "classic SDL 1.2 has no Wayland driver";
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "in the first one's place" : "beside the first one");
    waylandsession w;
    ASSERT_TRUE(startcompositor(w, false));
    xsession s;
    runinsession(s, w, false);
    ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
    ASSERT_TRUE(startprogram(s, "vantorel-setup", ""));
    ASSERT_TRUE(waitforsurface(w, s, title)) << "no window: " << programerrors(s) << compositorlog(w);
    ASSERT_TRUE(waitforgrab(w, 0, 0, 640, 480, headingshown)) << "no frames: " << programerrors(s);
    waylandtap(w, s, KEY_3);
    ASSERT_TRUE(addkeyboard(w, replace));
    EXPECT_TRUE(waitforswaps(s, 10));
    ASSERT_TRUE(programrunning(s)) << "ended with status " << s.status << " when the keyboard came";
    waylandtap(w, s, KEY_S);
    waylandkey(w, s, KEY_ESC, true);
    ASSERT_TRUE(waitforexit(s));
    EXPECT_EQ(s.status, 0) << programerrors(s);
    const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
    ASSERT_EQ(file.size(), 444u);
    EXPECT_EQ(intat(file, 4), 1024) << "the first keyboard's key";
    EXPECT_EQ(intat(file, 24), 0) << "the new keyboard's key (sound off)";
  }
}
