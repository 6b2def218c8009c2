// startup_test.cpp: what the program does when SDL gives it no window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "asuser.h"
#include "tempfolder.h"
#include "vantorel.h"

TEST(SetupStartup, WithoutAWindowItEndsAtOnceAndKeepsTheSettings) {
  struct failcase {
    const char* driver;
    const char* display;
    const char* message;  // the start of the one line on stderr
  };
  const failcase cases[] = {
      {"x11", "/no-server:0", "vantorel-setup: cannot initialise SDL video: "},  // no server behind it
      {"dummy", "", "vantorel-setup: cannot open the 640x480 OpenGL window: "},  // video, but no OpenGL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    tempfolder folder;
    const std::string old = std::string("\x02\x00\x00\x00", 4) + "half a file";
    writewholefile(folder.file("hwconfig.cfg"), old);
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    setenv("DISPLAY", *c.display == '/' ? (folder.path + c.display).c_str() : c.display, 1);
    numofmenuitems = 0;
    testing::internal::CaptureStderr();
    int status = SDL_main(0, nullptr);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
    EXPECT_GT(errors.size(), std::string(c.message).size()) << "SDL's reason is missing";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(readwholefile(folder.file("hwconfig.cfg")), old);
    EXPECT_FALSE(std::filesystem::exists(folder.file("hwconfig.cfg.tmp")));
    EXPECT_EQ(numofmenuitems, 0) << "a frame ran without a window";
  }
  unsetenv("SDL_VIDEODRIVER");
}
