// scale_e2e_test.cpp: the window scaled up for large screens. sdl12-compat makes the 640x480
// window twice as large with SDL12COMPAT_WINDOW_SCALING=2 and maps the pointer back; classic SDL 1.2
// knows no such setting and keeps the window as it is. Either way a click on an item sets it.
#include <gtest/gtest.h>

#include <string>

#include "filebytes.h"
#include "tempfolder.h"
#include "xsession.h"

TEST(ScaledWindow, TwiceTheSizeOnSdl12CompatAndClicksLandOnTheirItems) {
  xsession s;
  s.screen = "1600x1200x24";
  s.environment = {{"SDL12COMPAT_WINDOW_SCALING", "2"}, {"SDL12COMPAT_SCALE_METHOD", "nearest"}};
  ASSERT_TRUE(startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup"));
  const std::string library = sdllibrary(s);
  ASSERT_NE(library, "");
  const int scale = library == "sdl12-compat" ? 2 : 1;
  SCOPED_TRACE(library);

  XWindowAttributes window;
  ASSERT_TRUE(XGetWindowAttributes(s.display, s.window, &window));
  EXPECT_EQ(window.width, 640 * scale);
  EXPECT_EQ(window.height, 480 * scale);
  // The heading "Resolution" at (0, 96), size 16, scaled.
  xcapture c;
  ASSERT_TRUE(waitforcapture(
      s, [&](const xcapture& shot) { return shot.brightest(0, 96 * scale, 160 * scale, 112 * scale) >= 250; }, 10000,
      &c))
      << programerrors(s) << (c.writeppm(s.logfolder + "/scaled.ppm") ? " (capture kept in the log folder)" : "");
  EXPECT_EQ(c.brightest(0, 24 * scale, 640 * scale, 94 * scale), 0) << "between Done and the heading";
  // Sharp: each pixel of the 640x480 picture is a block of scale x scale equal pixels.
  int blurred = 0;
  for (int y = 96 * scale; y < 112 * scale; ++y)
    for (int x = 0; x < 160 * scale; ++x)
      for (int k = 0; k < 3; ++k) blurred += c.pixel(x, y)[k] != c.pixel(x - x % scale, y - y % scale)[k];
  EXPECT_EQ(blurred, 0) << "the scaled heading is not made of whole blocks";

  // "Fullscreen" stands at (4, 208) and "Low Texture Detail" at (4, 368) of the 640x480 screen.
  for (int y : {210, 370}) {
    movepointer(s, 6 * scale, y * scale);
    pressbutton(s);
    releasebutton(s);
  }
  presskey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s));
  releasekey(s, XK_Escape);
  EXPECT_EQ(s.status, 0) << programerrors(s);
  const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 4), 640) << "the width stays";
  EXPECT_EQ(intat(file, 16), 1) << "fullscreen";
  EXPECT_EQ(intat(file, 52), 1) << "low texture detail";
}
