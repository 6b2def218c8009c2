// gamewindow_test.cpp: a game's start-up takes the player's settings from hwconfig.cfg, in a real
// SDL OpenGL window on a private X server: the audio device only with Sound on, SDL's joystick
// subsystem only with the joystick switch (joy1 null where no joystick is plugged in), the pointer
// kept in the window only with Mouse Unlocked off. Each start runs in a child of its own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "configbytes.h"
#include "process.h"
#include "tempfolder.h"
#include "vantorel.h"
#include "xserver.h"

namespace {

std::string settings(int sound, int usejoystick, int mouseunlocked) {
  std::string file = le32(4);
  for (int v : {640, 480, 32, 0, 1, sound, usejoystick, mouseunlocked, 1}) file += le32(v);
  for (float v : {1.0f, 1.0f, 1.0f}) file += le32(v);
  return file + le32(0) + initialmaterialbytes() + le32(0);
}

class GameWindow : public ::testing::Test {
 protected:
  static inline pid_t server = -1;
  static inline std::string outerdisplay;
  static void SetUpTestSuite() {
    if (const char* outer = std::getenv("DISPLAY")) outerdisplay = outer;
    const int number = startprivatexvfb("1024x768x24", &server);
    if (number >= 0) setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (server > 0) stopprivatexvfb(&server);
    if (outerdisplay.empty()) unsetenv("DISPLAY");
    if (!outerdisplay.empty()) setenv("DISPLAY", outerdisplay.c_str(), 1);
  }
  void SetUp() override {
    if (server <= 0) GTEST_SKIP() << "no private X server (Xvfb) could be started";
  }
};

}  // namespace

TEST_F(GameWindow, TakesSoundJoystickAndPointerFromTheSettings) {
  struct takecase {
    int sound, usejoystick, mouseunlocked;
  };
  for (const takecase& c : {takecase{1, 1, 0}, takecase{0, 0, 1}}) {
    SCOPED_TRACE("sound " + std::to_string(c.sound) + ", joystick " + std::to_string(c.usejoystick) +
                 ", mouse unlocked " + std::to_string(c.mouseunlocked));
    tempfolder folder;
    writewholefile(folder.file("hwconfig.cfg"), settings(c.sound, c.usejoystick, c.mouseunlocked));
    writewholefile(folder.file("font.bmp"), std::string(54, '\0'));
    runresult r = runchild(
        [&] {
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          if (!startgamewindow("test", "test", nullptr)) return 10;
          const bool audio = soundopen == 1 && SDL_WasInit(SDL_INIT_AUDIO) && gamestart.sound == nullptr;
          const bool noaudio = soundopen == 0 && gamestart.sound == soundisoff;
          if (c.sound ? !audio : !noaudio) return 11;
          if ((SDL_WasInit(SDL_INIT_JOYSTICK) != 0) != (c.usejoystick != 0)) return 12;
          if (c.usejoystick ? (joy1 != nullptr) != (SDL_NumJoysticks() > 0) : joy1 != nullptr) return 13;
          const bool grabbed = SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON;
          if (grabbed != (c.mouseunlocked == 0) || gamestart.pointerkept != grabbed) return 14;
          if (focuswork) focuswork(0);  // the window loses the focus: the pointer is free
          if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) return 15;
          if (windowinfo.width != 640 || windowinfo.height != 480 || gamestart.fellback) return 16;
          stopsound();
          SDL_Quit();
          return 0;
        },
        30);
    // 10: no window; 11: the audio device; 12, 13: the joystick; 14, 15: the pointer; 16: the window.
    EXPECT_EQ(r.status, 0) << r.err;
  }
}
