// reactivation_test.cpp: a window the start-up opened gets its font uploaded again into the new
// OpenGL context when it is shown again, under a private X server.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "input/input.h"
#include "startup/startup.h"
#include "tempfolder.h"
#include "xserver.h"

namespace {

pid_t serverpid = -1;

TEST(StartWindow, ShownAgainTheWindowGetsTheFontOnceMore) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  const int display = startprivatexvfb("800x600x24", &serverpid);
  ASSERT_GE(display, 0) << "Xvfb did not start";
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  {
    tempfolder folder;  // no font.bmp: the font slot holds the empty font
    ASSERT_EQ(startwindow("test", "test", nullptr), 1);
    texturetype& font = texture[fonttexture];
    ASSERT_EQ(font.width, 256);
    // Pixels no file gives, so that what OpenGL holds afterwards can only come from a new upload.
    const std::array<uint32_t, 4> marks = {0x11223344u, 0x55667788u, 0x99aabbccu, 0xddeeff00u};
    for (size_t i = 0; i < font.width * static_cast<size_t>(font.height); i++) font.pixels[i] = marks[i % 4];

    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.gain = 1;
    event.active.state = SDL_APPACTIVE;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    checksystemmessages();

    std::vector<uint32_t> back(static_cast<size_t>(font.width) * font.height, 0);
    glBindTexture(GL_TEXTURE_2D, font.name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back.front(), marks[0]);
    EXPECT_EQ(back[1], marks[1]);
    EXPECT_EQ(back.back(), marks[3]);
    SDL_Quit();
  }
  stopprivatexvfb(&serverpid);
}

}  // namespace
