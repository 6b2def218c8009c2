// reactivate_test.cpp: reactivation re-sets a real OpenGL video mode and then runs what the
// program registered, under a private X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "input/input.h"
#include "xserver.h"

namespace {

pid_t serverpid = -1;

// Returns the display number, which the suite puts after a colon in DISPLAY, or a negative value
// when no server came up.
int startxvfb() {
  return startprivatexvfb("800x600x24", &serverpid);
}

// The shell's command -v exits with 0 only if it finds Xvfb. SetUp uses this to tell a missing
// program, which skips, from a failed start, which is an error.
bool havexvfb() {
  return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

void stopxvfb() {
  stopprivatexvfb(&serverpid);
}

class Reactivation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Retries only when a server started but SDL could not open it; that server is stopped before
    // the next attempt. A failed start ends the setup at once and leaves started false for SetUp
    // to report.
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      const int display = startxvfb();
      if (display < 0) return;
      setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
      started = SDL_Init(SDL_INIT_VIDEO) == 0;
      if (!started) {
        failure = SDL_GetError();
        stopxvfb();
      }
    }
  }
  // SDL closes its connection to the display before the server behind it is stopped.
  static void TearDownTestSuite() {
    if (started) SDL_Quit();
    started = false;
    stopxvfb();
  }
  void SetUp() override {
    if (!started && !havexvfb()) GTEST_SKIP() << "Xvfb is not installed, so there is no X server for an OpenGL window";
    ASSERT_TRUE(started) << "Xvfb did not start, or SDL could not open its display: " << failure;
    // Every test begins from a windowed 640x480 OpenGL mode, so a later change of size or flags
    // can only come from the reactivation.
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_OPENGL), nullptr) << SDL_GetError();
  }
  static bool started;
  static std::string failure;
};
std::string Reactivation::failure;
bool Reactivation::started = false;

void pushreactivation() {
  SDL_Event event{};
  event.type = SDL_ACTIVEEVENT;
  event.active.gain = 1;
  // The focus bit comes along with SDL_APPACTIVE, so the pump must test for the bit and not
  // compare the whole state.
  event.active.state = SDL_APPACTIVE | SDL_APPINPUTFOCUS;
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// The size of the window's surface when the registered work ran: the work comes after the mode.
int workwidth = 0, workheight = 0;
// Records -1 when there is no surface, which stays distinct from the 0 that means the work never
// ran.
void notesurface() {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  workwidth = screen ? screen->w : -1;
  workheight = screen ? screen->h : -1;
}

TEST_F(Reactivation, SetsTheWindowsModeAgainThenRunsTheRegisteredWork) {
  // The size differs from the open window's 640x480, so 320 in workwidth proves that the mode was
  // set before the work ran.
  windowinfo = {320, 240, 0, 0, 1, 0};
  workwidth = workheight = 0;
  reactivationwork = notesurface;
  pushreactivation();
  checksystemmessages();
  // Cleared before the assertions, because a failing ASSERT_NE would leave the test with the hook
  // still set.
  reactivationwork = nullptr;
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 320);
  EXPECT_EQ(screen->h, 240);
  EXPECT_TRUE(screen->flags & SDL_OPENGL);
  EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
  EXPECT_EQ(windowinfo.active, 1);
  EXPECT_EQ(workwidth, 320) << "the work ran before the new mode was set";
  EXPECT_EQ(workheight, 240);
}

TEST_F(Reactivation, WithoutOpenGlTheModeStays) {
  // Asks for another size and fullscreen but leaves opengl at 0: the surface must stay 640x480
  // while active still becomes 1.
  windowinfo = {320, 240, 1, 0, 0, 0};
  pushreactivation();
  checksystemmessages();
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 640);
  EXPECT_EQ(screen->h, 480);
  EXPECT_EQ(windowinfo.active, 1);
}

TEST_F(Reactivation, FullscreenFlagIsAskedFor) {
  // Keeps the size SetUp already opened, so the fullscreen flag is the only difference the new
  // mode can show.
  windowinfo = {640, 480, 1, 0, 1, 0};
  pushreactivation();
  checksystemmessages();
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->flags & SDL_OPENGL);
  EXPECT_TRUE(screen->flags & SDL_FULLSCREEN);
}

}  // namespace
