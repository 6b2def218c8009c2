// startup_test.cpp: what the program does when SDL gives it no window, and where it runs from.
#include <SDL.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tempfolder.h"
#include "vantorel.h"

TEST(SetupStartup, WithoutAWindowItEndsAtOnceAndKeepsTheSettings) {
  struct failcase {
    const char* driver;
    const char* display;
    const char* message;  // the start of the one line on stderr
  };
  const failcase cases[] = {
      {"x11", ":65124", "vantorel-setup: cannot initialise SDL video: "},        // no X server there
      {"dummy", "", "vantorel-setup: cannot open the 640x480 OpenGL window: "},  // video, but no OpenGL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    tempfolder folder;
    const std::string old = std::string("\x02\x00\x00\x00", 4) + "half a file";
    writewholefile(folder.file("hwconfig.cfg"), old);
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    setenv("DISPLAY", c.display, 1);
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

TEST(SetupStartup, WorkingFolderBecomesTheProgramsOwn) {
  char self[PATH_MAX];
  ASSERT_TRUE(realpath("/proc/self/exe", self));
  std::string want = std::filesystem::path(self).parent_path().string();
  for (const char* argv0 : {static_cast<const char*>(nullptr), "screen", "/nowhere/startup_test"}) {
    tempfolder elsewhere;
    changetoexefolder(argv0);
    char now[PATH_MAX];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), want) << (argv0 ? argv0 : "no argv[0]");
  }
}
