// game_e2e_test.cpp: games on the framework start as the player chose in hwconfig.cfg: the demo
// and a small game under a private Xvfb of 1600x1200 (or smaller, where the display must refuse a
// size), judged by their windows, the pointer, what they print, the sound SDL's disk driver wrote
// and the screenshot files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "configbytes.h"
#include "tempfolder.h"
#include "xsession.h"
// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;

struct gamesettings {
  int width = 640, height = 480, fullscreen = 0, sound = 1, mouseunlocked = 1;
};

// A version-4 settings file as the setup program writes it; no joystick.
std::string settingsfile(const gamesettings& g) {
  std::string file = le32(4);
  for (int v : {g.width, g.height, 32, g.fullscreen, 1, g.sound, 0, g.mouseunlocked, 1}) file += le32(v);
  for (float v : {1.0f, 0.8f, 0.2f}) file += le32(v);
  return file + le32(0) + initialmaterialbytes() + le32(0);
}

// The demo and its data as the build leaves them in build/demo/, or the small game with the font.
bool stagegame(xsession& s, bool demo, const gamesettings& settings) {
  if (!stagefiles(s, {"font.bmp"})) return false;
  const fs::path to = s.folder;
  std::error_code failed;
  if (demo) {
    const fs::path from = fs::path(builddir()) / "demo";
    fs::copy_file(from / "vantorel-demo", to / "vantorel-demo", failed);
    for (const char* folder : {"texture", "texturelow", "sound"})
      if (!failed) fs::copy(from / folder, to / folder, fs::copy_options::recursive, failed);
  } else {
    fs::copy_file(fs::path(builddir()) / "tests/e2e/vantorel-smallgame", to / "vantorel-smallgame", failed);
  }
  if (failed) return false;
  writewholefile(stagedfile(s, "hwconfig.cfg"), settingsfile(settings));
  return true;
}

void startgame(xsession& s, bool demo, const gamesettings& settings, const std::string& screen = "1600x1200x24") {
  s.screen = screen;
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagegame(s, demo, settings)) << "build vantorel-demo, vantorel-smallgame and their data first";
  ASSERT_TRUE(startprogram(s, demo ? "vantorel-demo" : "vantorel-smallgame"));
  ASSERT_TRUE(waitforwindow(s, demo ? "Vantorel Demo" : "Small Game")) << programerrors(s);
  ASSERT_TRUE(waitforswaps(s, 3)) << programerrors(s);
}

void quitdemo(xsession& s) {
  presskey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s)) << "Escape should quit";
  releasekey(s, XK_Escape);
  EXPECT_EQ(s.status, 0) << programerrors(s);
}

// The pointer's place in the game's window.
void pointerinwindow(xsession& s, int& x, int& y) {
  Window root = 0, child = 0;
  int rootx = 0, rooty = 0;
  unsigned mask = 0;
  XQueryPointer(s.display, s.window, &root, &child, &rootx, &rooty, &x, &y, &mask);
}

// What SDL's disk driver wrote (16-bit samples in the host's order, at the device's rate, which
// SDL may have raised): the samples that are not silence, and the sounds they make up, told apart
// by a tenth of a second of silence at the highest rate.
struct heard {
  long long samples = 0, loud = 0, sounds = 0;
};
heard listen(const std::string& path) {
  const std::string raw = readwholefile(path);
  heard h;
  h.samples = static_cast<long long>(raw.size() / 2);
  long long quiet = 1 << 30;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, raw.data() + i, 2);
    if (sample > 64 || sample < -64) {
      h.sounds += quiet > 9600 ? 1 : 0;
      ++h.loud;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return h;
}

}  // namespace

//--------------------------------------------------------------------------- the window
// The window has the size the settings give; the interface's 640x480 space is scaled to it and the
// mouse mapped: a click where the texture number box is drawn at this size opens it.
TEST(GameWindow, OpensAtTheSettingsSizeWithTheInterfaceScaled) {
  for (const auto& size : {std::pair{800, 600}, std::pair{1024, 768}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    xsession s;
    startgame(s, true, {size.first, size.second});
    const xcapture shown = capturewindow(s);
    EXPECT_EQ(shown.width, size.first);
    EXPECT_EQ(shown.height, size.second);
    // The box of "Texture number" lies at interface (16..300, 52..68).
    const int x = 100 * size.first / 640, y = 60 * size.second / 480;
    movepointer(s, x, y);
    pressbutton(s);
    releasebutton(s);
    movepointer(s, 100 * size.first / 640, 330 * size.second / 480);
    tapkey(s, XK_2);
    tapkey(s, XK_Return);
    quitdemo(s);
    EXPECT_EQ(programoutput(s).rfind("texture number: 2\n", 0), 0u) << programoutput(s);
    EXPECT_EQ(programerrors(s), "");
  }
}

// In full screen the game has the screen: classic SDL 1.2 covers it with a window of its own, the
// game's picture in the middle; sdl12-compat asks the window manager for it and, where there is
// none (as here), shows the game's window alone in the middle of the screen.
TEST(GameWindow, FullScreenHasTheScreen) {
  xsession s;
  gamesettings settings{1024, 768, 1};
  startgame(s, true, settings);
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  int covering = 0, centred = 0, others = 0;
  XQueryTree(s.display, DefaultRootWindow(s.display), &root, &up, &children, &count);
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(s.display, children[i], &a) || a.map_state != IsViewable) continue;
    if (a.x <= 0 && a.y <= 0 && a.x + a.width >= 1600 && a.y + a.height >= 1200) {
      ++covering;
    } else if (a.x == 288 && a.y == 216 && a.width == 1024 && a.height == 768) {
      ++centred;
    } else {
      ++others;
    }
  }
  if (children) XFree(children);
  EXPECT_TRUE(covering == 1 || (centred == 1 && others == 0))
      << covering << " windows cover the screen, " << centred << " lie in its middle, " << others << " elsewhere";
  const xcapture shown = capturewindow(s);
  EXPECT_GT(shown.countabove(0, 0, shown.width, shown.height, 100), 1000) << "the screen shows the demo";
  quitdemo(s);
  EXPECT_EQ(programerrors(s), "") << "full screen at 1024x768 is there to be had";
}

// A size the display cannot give, in a window or in full screen, gives a window it can, said in one
// line; never a missing window.
TEST(GameWindow, ASizeTheDisplayCannotGiveFallsBackToOneItCanInOneLine) {
  struct fallback {
    gamesettings settings;
    int width, height;
    const char* line;
  };
  const fallback cases[] = {
      {{1280, 960, 0},
       1024,
       768,
       "vantorel-demo: the display (1024x768) cannot show a 1280x960 window; a 1024x768 window instead\n"},
      {{1280, 960, 1},
       1024,
       768,
       "vantorel-demo: the display cannot show 1280x960 in full screen; a 1024x768 window instead\n"},
      {{100, 50, 0},
       640,
       480,
       "vantorel-demo: hwconfig.cfg asks for 100x50, which no display shows; a 640x480 window instead\n"},
  };
  for (const fallback& c : cases) {
    SCOPED_TRACE(c.line);
    xsession s;
    startgame(s, true, c.settings, "1024x768x24");
    const xcapture shown = capturewindow(s);
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    EXPECT_GT(shown.countabove(0, 0, shown.width, shown.height, 100), 1000) << "the window shows the demo";
    quitdemo(s);
    EXPECT_EQ(programerrors(s), c.line);
  }
}

// With Mouse Unlocked off the pointer cannot leave the window while it has the focus; on, it can.
TEST(GameWindow, MouseUnlockedOffKeepsThePointerInside) {
  for (const int unlocked : {0, 1}) {
    SCOPED_TRACE(unlocked ? "unlocked" : "locked");
    xsession s;
    gamesettings settings{800, 600};
    settings.mouseunlocked = unlocked;
    startgame(s, true, settings);
    // To the screen's lower corners, outside the window wherever it lies.
    for (const auto& corner : {std::pair{1599, 1199}, std::pair{0, 1199}}) {
      XTestFakeMotionEvent(s.display, DefaultScreen(s.display), corner.first, corner.second, CurrentTime);
      XSync(s.display, False);
      waitforswaps(s, 2);
      int x = 0, y = 0;
      pointerinwindow(s, x, y);
      const bool inside = x >= 0 && y >= 0 && x < 800 && y < 600;
      EXPECT_EQ(inside, !unlocked) << "the pointer at " << x << "," << y << " of the window";
    }
    quitdemo(s);
  }
}

//--------------------------------------------------------------------------- sound
// Through SDL's disk driver: with Sound on, a box that opens and closes plays two short sounds,
// and a still demo plays silence; with Sound off no device is opened and nothing is written.
TEST(GameSound, SoundOnPlaysTheBoxesSoundsAndSoundOffWritesNothing) {
  struct soundcase {
    int sound;
    bool openbox;
    bool written;  // the driver's file exists
    long long sounds;
  };
  const soundcase cases[] = {{1, true, true, 2}, {1, false, true, 0}, {0, true, false, 0}};
  for (const soundcase& c : cases) {
    const std::string what =
        std::string(c.sound ? "Sound on" : "Sound off") + (c.openbox ? ", a box opened and closed" : "");
    SCOPED_TRACE(what);
    xsession s;
    tempfolder audio;
    const std::string raw = audio.file("audio.raw");
    s.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw}, {"SDL_DISKAUDIODELAY", "40"}};
    gamesettings settings;
    settings.sound = c.sound;
    startgame(s, true, settings);
    if (c.openbox) {
      tapkey(s, XK_n);
      pause(400);
      tapkey(s, XK_Return);
    }
    pause(800);  // both sounds are a tenth of a second
    quitdemo(s);
    EXPECT_EQ(fs::exists(raw), c.written);
    const heard h = listen(raw);
    std::printf("%s: %lld samples written, %lld not silence, %lld sounds\n", what.c_str(), h.samples, h.loud, h.sounds);
    EXPECT_EQ(h.sounds, c.sounds);
    // Each sound is 2205 frames of 2 samples at 22050 Hz, faded in and out.
    if (c.sounds) {
      EXPECT_GE(h.loud, c.sounds * 4410 * 9 / 10);
    }
    EXPECT_EQ(programerrors(s).find("vantorel-demo:"), std::string::npos) << programerrors(s);
  }
}

//--------------------------------------------------------------------------- screenshots
// A small game asks for a screenshot in the frame it draws: the file holds exactly that frame as the
// window shows it, at the window's size, and the game is told the file's name.
TEST(GameScreenshot, ARequestedScreenshotHoldsTheFrameShown) {
  xsession s;
  startgame(s, false, {800, 600});
  const xcapture shown = capturewindow(s);
  ASSERT_EQ(shown.width, 800);
  tapkey(s, XK_F12);
  ASSERT_TRUE(waitforswaps(s, 2));
  tapkey(s, XK_F12);
  ASSERT_TRUE(waitforswaps(s, 2));
  quitdemo(s);
  EXPECT_EQ(programoutput(s), "scsht000.bmp\nscsht001.bmp\n");
  const std::string file = readwholefile(stagedfile(s, "scsht000.bmp"));
  ASSERT_EQ(file.size(), 54u + 800u * 600u * 3u);
  int differing = 0, firstx = -1, firsty = -1;
  for (int y = 0; y < 600; y++) {
    for (int x = 0; x < 800; x++) {
      const unsigned char* want = shown.pixel(x, y);
      const auto* got = reinterpret_cast<const unsigned char*>(file.data() + 54 + ((599 - y) * 800 + x) * 3);
      if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]) {
        if (!differing++) firstx = x, firsty = y;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first differing pixel at " << firstx << "," << firsty;
}
