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

#include "app/app.h"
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
      {"aalib", "", "vantorel-setup: cannot open a window: SDL_VIDEODRIVER=aalib draws on the terminal"},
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

// Which driver SDL is asked for, from the variables a desktop session sets, and on Wayland that
// its window is made with libdecor from the start (a compositor that wants client-side title bars
// would otherwise have SDL 2 make it twice and hang in the first swap). The unit tests run on
// classic SDL 1.2, which has no Wayland driver: a Wayland-only session is refused before SDL starts.
TEST(SetupStartup, VideoDriverFollowsTheSessionAndKeepsThePlayersOwn) {
  struct drivercase {
    const char* name;
    const char* driver;    // SDL_VIDEODRIVER before; null: unset
    const char* display;   // DISPLAY; null: unset
    const char* wayland;   // WAYLAND_DISPLAY; null: unset
    const char* libdecor;  // SDL_VIDEO_WAYLAND_PREFER_LIBDECOR before; null: unset
    int result;
    const char* after;          // SDL_VIDEODRIVER after; null: still unset
    const char* libdecorafter;  // SDL_VIDEO_WAYLAND_PREFER_LIBDECOR after; null: still unset
    const char* message;        // the start of the one line on stderr; null: nothing said
  };
  const drivercase cases[] = {
      {"an X session", nullptr, ":7", nullptr, nullptr, 1, "x11", nullptr, nullptr},
      {"an X display in a Wayland session", nullptr, ":7", "wayland-0", nullptr, 1, "x11", nullptr, nullptr},
      {"the player's own driver", "wayland", ":7", "wayland-0", nullptr, 1, "wayland", "1", nullptr},
      {"the player's own driver, named in capitals", "Wayland", nullptr, "wayland-0", nullptr, 1, "Wayland", "1",
       nullptr},
      {"the player's own libdecor choice", "wayland", nullptr, "wayland-0", "0", 1, "wayland", "0", nullptr},
      {"the player's own X11 driver", "x11", ":7", "wayland-0", nullptr, 1, "x11", nullptr, nullptr},
      {"an empty SDL_VIDEODRIVER", "", ":7", nullptr, nullptr, 1, "x11", nullptr, nullptr},
      {"Wayland only", nullptr, nullptr, "wayland-0", nullptr, 0, nullptr, nullptr,
       "vantorel-setup: cannot open a window: this is a Wayland session without an X display, and classic SDL 1.2 "
       "has no Wayland driver; start it under XWayland (with DISPLAY set) or install sdl12-compat\n"},
      {"a text-mode driver", "CaCa", ":7", nullptr, nullptr, 0, "CaCa", nullptr,
       "vantorel-setup: cannot open a window: SDL_VIDEODRIVER=CaCa draws on the terminal; "},
      {"a console driver", "fbcon", nullptr, nullptr, nullptr, 0, "fbcon", nullptr,
       "vantorel-setup: cannot open a window: "},
      {"no display", nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
       "vantorel-setup: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
  };
  auto put = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("SDL_VIDEODRIVER", c.driver);
    put("DISPLAY", c.display);
    put("WAYLAND_DISPLAY", c.wayland);
    put("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", c.libdecor);
    testing::internal::CaptureStderr();
    int result = choosevideodriver("vantorel-setup");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    const char* after = getenv("SDL_VIDEODRIVER");
    EXPECT_EQ(after ? std::string(after) : "(unset)", c.after ? c.after : "(unset)");
    const char* libdecor = getenv("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR");
    EXPECT_EQ(libdecor ? std::string(libdecor) : "(unset)", c.libdecorafter ? c.libdecorafter : "(unset)");
    if (c.message) {
      EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
  }
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_WAYLAND_PREFER_LIBDECOR"})
    unsetenv(name);
}

// SDL 1.2 over SDL 2 copies every OpenGL frame through a scaling framebuffer unless told not to: a
// window goes without it, full screen keeps it, and the player's own choice stands. The classic
// library reads no such variable and is told nothing.
TEST(SetupStartup, AWindowGoesWithoutTheScalingCopy) {
  const SDL_version* linked = SDL_Linked_Version();
  const bool overtwo = SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >= SDL_VERSIONNUM(1, 2, 50);
  struct scalingcase {
    const char* name;
    const char* before;         // SDL12COMPAT_OPENGL_SCALING before; null: unset
    const char* windowscaling;  // SDL12COMPAT_WINDOW_SCALING; null: unset
    int fullscreen;
    const char* after;  // on SDL 1.2 over SDL 2; null: still unset
  };
  constexpr scalingcase cases[] = {
      {"a window", nullptr, nullptr, 0, "0"},
      {"full screen", nullptr, nullptr, 1, nullptr},
      {"a window the player scales up", nullptr, "2", 0, nullptr},
      {"the player's scaling in a window", "1", nullptr, 0, "1"},
      {"the player's choice in full screen", "0", nullptr, 1, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before)
      setenv("SDL12COMPAT_OPENGL_SCALING", c.before, 1);
    else
      unsetenv("SDL12COMPAT_OPENGL_SCALING");
    if (c.windowscaling)
      setenv("SDL12COMPAT_WINDOW_SCALING", c.windowscaling, 1);
    else
      unsetenv("SDL12COMPAT_WINDOW_SCALING");
    choosescaling(c.fullscreen);
    const char* after = getenv("SDL12COMPAT_OPENGL_SCALING");
    const char* expected = overtwo ? c.after : c.before;
    EXPECT_EQ(after ? std::string(after) : "(unset)", expected ? expected : "(unset)");
  }
  unsetenv("SDL12COMPAT_OPENGL_SCALING");
  unsetenv("SDL12COMPAT_WINDOW_SCALING");
}

// The one line of a failed start carries what the environment said (DISPLAY, WAYLAND_DISPLAY, and
// SDL_VIDEODRIVER in SDL's own reason) escaped: a player's variable never writes terminal codes.
TEST(SetupStartup, TheFailureLineEscapesTheEnvironment) {
  struct escapecase {
    const char* driver;
    const char* variable;  // the display variable set to value
    const char* value;
    const char* shown;  // how the line must show value
  };
  constexpr escapecase cases[] = {
      {"x11", "DISPLAY", "/nowhere\033]0;owned\a\n:0", "(DISPLAY=/nowhere\\033]0;owned\\a\\n:0)\n"},
      {"wayland", "WAYLAND_DISPLAY",
       "w\033[2J\r\xc2\x9b"
       "0",
       "(WAYLAND_DISPLAY=w\\033[2J\\r\\302\\2330)\n"},
      {"x11\033[2J\n", "DISPLAY", "/nowhere:0", "(DISPLAY=/nowhere:0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printablename(c.value));
    tempfolder folder;
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv(c.variable, c.value, 1);
    testing::internal::CaptureStderr();
    int status = SDL_main(0, nullptr);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.rfind("vantorel-setup: cannot initialise SDL video: ", 0), 0u) << printablename(errors);
    EXPECT_NE(errors.find(c.shown), std::string::npos) << printablename(errors);
    for (size_t i = 0; i + 1 < errors.size(); i++)
      EXPECT_FALSE(static_cast<unsigned char>(errors[i]) < 0x20 || errors[i] == 0x7f ||
                   (errors[i] == '\xc2' && static_cast<unsigned char>(errors[i + 1]) < 0xa0))
          << "a raw control at " << i << ": " << printablename(errors);
  }
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
}
