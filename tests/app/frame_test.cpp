// frame_test.cpp: the setup program's frames in a real SDL OpenGL window on a private X server,
// driven by XTest: the order of one frame's steps as its input and pixels show it, and the way
// out of the frame loop.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "tempfolder.h"
#include "vantorel.h"
#include "xserver.h"

namespace {

std::function<void()> beforeswap;  // with the frame drawn, before it is shown
std::function<void()> afterswap;
int swaps = 0;

}  // namespace

// Every buffer swap of the program passes here on its way to SDL, so a test sees each frame as
// drawn and can act between frames.
extern "C" void SDL_GL_SwapBuffers(void) {
  ++swaps;
  if (beforeswap) beforeswap();
  static const auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  if (real) real();
  if (afterswap) afterswap();
}

namespace {

struct rgb {
  int r, g, b;
};

// The colour buffer of the frame being drawn, read before it is swapped.
std::vector<unsigned char> drawnframe;
void readframe() {
  drawnframe.assign(640 * 480 * 4, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, drawnframe.data());
}
// The drawn colour at a point of the 640x480 interface space (y down from the top edge).
rgb drawnat(int x, int y) {
  const unsigned char* p = drawnframe.data() + (static_cast<size_t>(479 - y) * 640 + x) * 4;
  return {p[0], p[1], p[2]};
}

class FrameLoop : public ::testing::Test {
 protected:
  static inline pid_t server = -1;
  static inline Display* display = nullptr;  // the test's own connection, for XTest
  static inline std::string outerdisplay;    // DISPLAY as the test was started with it

  static void SetUpTestSuite() {
    if (const char* outer = std::getenv("DISPLAY")) outerdisplay = outer;
    const int number = startprivatexvfb("640x480x24", &server);
    if (number < 0) return;
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    display = XOpenDisplay(nullptr);
  }
  static void TearDownTestSuite() {
    if (display) XCloseDisplay(display);
    display = nullptr;
    if (server > 0) stopprivatexvfb(&server);
    if (outerdisplay.empty()) unsetenv("DISPLAY");
    if (!outerdisplay.empty()) setenv("DISPLAY", outerdisplay.c_str(), 1);
  }

  tempfolder folder;
  void SetUp() override {
    if (!display) GTEST_SKIP() << "no private X server (Xvfb) could be started";
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    // A font file cut short after its header: every glyph, and the pointer, a solid square.
    writewholefile(folder.file("font.bmp"), std::string(54, '\0'));
    swaps = 0;
    beforeswap = afterswap = nullptr;
    windowinfo.quit = 0;
    textcolor = 0;
    numofeditbars = 0;
    loadconfig();
  }
  void TearDown() override {
    beforeswap = afterswap = nullptr;
    if (display) {
      XTestFakeButtonEvent(display, 1, False, 0);
      XSync(display, False);
    }
    SDL_Quit();
  }

  // Input made with XTest is in SDL's event queue, unread, once both connections are synced.
  static void sync() {
    XSync(display, False);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) > 0) XSync(info.info.x11.display, False);
  }
  static void key(KeySym symbol, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, 0);
    sync();
  }
  static void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, 0);
    sync();
  }
  static void pointer(int x, int y) {
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    sync();
  }
  static void drawframe() {
    beforeswap = readframe;
    runsetupframe();
    beforeswap = nullptr;
  }
};

constexpr rgb white = {255, 255, 255}, black = {0, 0, 0};
testing::AssertionResult colournear(rgb got, rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "drawn " << got.r << "," << got.g << "," << got.b << ", wanted " << want.r
                                     << "," << want.g << "," << want.b;
}

// Input of a frame acts in that very frame, and what it changed is drawn in it: the event pump
// comes before the snapshots, the snapshots before the menu check, the check before the drawing,
// the clear first and the swap last. The menu items are made before the check: "Color" keeps the
// colour it had at the start of the frame.
TEST_F(FrameLoop, EachFrameRunsItsStepsInOrder) {
  ASSERT_EQ(startsetup(), 1);
  pointer(500, 400);
  for (int i = 0; i < 3; ++i) drawframe();
  EXPECT_TRUE(colournear(drawnat(500, 400), white, 8)) << "the pointer at its first place";
  EXPECT_TRUE(colournear(drawnat(8, 104), white, 8)) << "the heading's first letter";

  pointer(560, 300);
  drawframe();
  EXPECT_TRUE(colournear(drawnat(560, 300), white, 8)) << "the pointer where the mouse went in this frame";
  EXPECT_TRUE(colournear(drawnat(500, 400), black, 8)) << "the pointer's old place, cleared";
  EXPECT_TRUE(colournear(drawnat(8, 104), white, 8)) << "the heading, drawn before the swap";

  // "Fullscreen": its second letter at 3/4 while off, in full from the frame of the key on.
  EXPECT_TRUE(colournear(drawnat(28, 216), {191, 191, 191}, 3)) << "Fullscreen while off";
  key(XK_f, true);
  drawframe();
  EXPECT_EQ(config.fullscreen, 1) << "the F key was not acted on in the frame that pumped it";
  EXPECT_TRUE(colournear(drawnat(28, 216), white, 3)) << "Fullscreen in the frame of its key";
  key(XK_f, false);
  drawframe();
  EXPECT_EQ(config.fullscreen, 1);

  // The editor: its bars are first drawn in the frame after the one that opened it.
  key(XK_t, true);
  drawframe();
  key(XK_t, false);
  ASSERT_EQ(textcolor, 1);
  EXPECT_TRUE(colournear(drawnat(540, 48), black, 8)) << "no bars in the frame that opened the editor";
  drawframe();
  EXPECT_GT(drawnat(540, 48).r, 200) << "the red bar's bright end";

  // A press at the left end of the red bar sets red to 0 in this frame, and its marker is drawn
  // there; "Color" was made before the check, so it turns from white only in the next frame.
  EXPECT_TRUE(colournear(drawnat(104, 344), white, 3)) << "Color before";
  pointer(288, 48);
  button(true);
  drawframe();
  EXPECT_EQ(config.textred, 0.0f);
  EXPECT_TRUE(colournear(drawnat(288, 31), {128, 128, 128}, 3)) << "the marker above the bar's left end, in this frame";
  EXPECT_TRUE(colournear(drawnat(104, 344), white, 3)) << "Color in the frame of the press";
  drawframe();
  EXPECT_TRUE(colournear(drawnat(104, 344), {0, 255, 255}, 3)) << "Color in the next frame";
  button(false);
  drawframe();
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(windowinfo.quit, 0);
}

// The names of the settings file that the folder saw written: a save renames a new file over it,
// or writes it in place.
std::vector<std::string> writesof(int watch, const char* name) {
  std::vector<std::string> writes;
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t got = read(watch, events, sizeof events);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len && std::strcmp(event->name, name) == 0)
        writes.push_back(event->mask & IN_MOVED_TO ? "renamed" : "written");
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return writes;
}

// A click on "Done" in the frame that also gets a quit event: that frame is drawn and swapped,
// the loop ends, and the settings are written once.
TEST_F(FrameLoop, DoneClickedInTheFrameOfAQuitEventSavesOnce) {
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  constexpr int injected = 3;
  afterswap = [] {
    if (swaps == injected) {
      pointer(20, 10);  // over "Done"
      button(true);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    if (swaps == 50) {  // the loop should be long over: end it rather than hang
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  EXPECT_EQ(SDL_main(0, nullptr), 0);
  afterswap = nullptr;
  EXPECT_EQ(swaps, injected + 1) << "frames drawn and swapped";
  EXPECT_EQ(menuitem[0].active, 1) << "Done was not clicked in the last frame";
  EXPECT_EQ(windowinfo.quit, 1) << "the quit event was not seen in the last frame";
  EXPECT_EQ(writesof(watch, "hwconfig.cfg"), std::vector<std::string>{"renamed"}) << "saves of hwconfig.cfg";
  EXPECT_EQ(readwholefile(folder.file("hwconfig.cfg")).size(), static_cast<size_t>(configfilesize));
  close(watch);
}

}  // namespace
