// configtool_e2e_test.cpp: files written by vantorel-config, read back by the real setup program in a
// private X server, and the program's file read back by vantorel-config.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "configbytes.h"
#include "process.h"
#include "tempfolder.h"
#include "xsession.h"

namespace {

// Runs the staged vantorel-config without FILE: it must find the file beside the staged vantorel-setup.
// What it wrote to stderr follows what it wrote to stdout in out, for the failure messages.
runresult configtool(const xsession& s, std::vector<std::string> args) {
  args.insert(args.begin(), stagedfile(s, "vantorel-config"));
  runresult r = runprocess(args, {}, 60);
  r.out += r.err;
  return r;
}

void startsession(xsession& s) {
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp", "vantorel-config"}))
      << "build the programs and data first";
}

void runsetup(xsession& s) {
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
}

// Escape, held until the program has ended.
void leave(xsession& s) {
  presskey(s, XK_Escape);
  const bool ended = waitforexit(s);
  releasekey(s, XK_Escape);
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_EQ(s.status, 0) << programerrors(s);
}

// Brightest red, green and blue over the "Color" label, which the program draws in the text colour.
std::array<int, 3> colourlabel(const xcapture& c) {
  std::array<int, 3> best = {0, 0, 0};
  for (int y = 336; y < 352 && y < c.height; y++)
    for (int x = 80; x < 160 && x < c.width; x++)
      for (int i = 0; i < 3; i++) best[i] = std::max(best[i], int(c.pixel(x, y)[i]));
  return best;
}

TEST(ConfigToolRoundTrip, SettingsSetByTheToolAreTheProgramsAndSurviveItsRun) {
  xsession s;
  startsession(s);
  if (HasFatalFailure()) return;
  runresult r =
      configtool(s, {"set", "width=1024", "fullscreen=0", "sound=0", "mouseunlocked=0", "textred=0.25", "textgreen=0.5",
                     "textblue=1", "lowtexturedetail=1", "bits=32", "usejoystick=0", "editormovemode=6"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string written = readwholefile(stagedfile(s, "hwconfig.cfg"));
  ASSERT_EQ(written.size(), 444u);

  runsetup(s);
  if (HasFatalFailure()) return;
  // "Color" shows the colour from the file: blue strongest, green half of it, red a quarter.
  xcapture last;
  bool coloured = waitforcapture(
      s,
      [](const xcapture& c) {
        auto rgb = colourlabel(c);
        return rgb[2] > 100 && std::abs(rgb[1] * 2 - rgb[2]) <= 12 && std::abs(rgb[0] * 4 - rgb[2]) <= 16;
      },
      10000, &last);
  auto rgb = colourlabel(last);
  EXPECT_TRUE(coloured) << "Color label drawn as " << rgb[0] << " " << rgb[1] << " " << rgb[2];
  leave(s);

  // Nothing changed on the screen, so the program writes back exactly what the tool wrote.
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), written);
  r = configtool(s, {"show"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(shown(r.out, "file"), stagedfile(s, "hwconfig.cfg"));
  EXPECT_EQ(shown(r.out, "width"), "1024");
  EXPECT_EQ(shown(r.out, "height"), "768");
  EXPECT_EQ(shown(r.out, "textgreen"), "0.5");
  EXPECT_EQ(shown(r.out, "editormovemode"), "6");
  EXPECT_EQ(configtool(s, {"check"}).status, 0);
}

TEST(ConfigToolRoundTrip, ResetFileTakesTheProgramsChoices) {
  xsession s;
  startsession(s);
  if (HasFatalFailure()) return;
  writewholefile(stagedfile(s, "hwconfig.cfg"), std::string("\x04\x00\x00\x00\x00\x05", 6));  // short and broken
  runsetup(s);
  if (HasFatalFailure()) return;
  leave(s);
  runresult r = configtool(s, {"check"});
  EXPECT_EQ(r.status, 1) << "a file written back from a short one is not sound\n" << r.out;

  ASSERT_EQ(configtool(s, {"reset"}).status, 0);
  const std::string reset = readwholefile(stagedfile(s, "hwconfig.cfg"));
  runsetup(s);
  if (HasFatalFailure()) return;
  tapkey(s, XK_3);
  tapkey(s, XK_s);
  leave(s);

  // The reset file with the two choices: width 1024 (height 768 at exit) and the sound off.
  std::string want = reset;
  want.replace(4, 8, std::string("\x00\x04\x00\x00\x00\x03\x00\x00", 8));
  want.replace(24, 4, std::string(4, '\0'));
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), want);
  r = configtool(s, {"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  r = configtool(s, {"show", "--json"});
  EXPECT_NE(r.out.find("\"width\": 1024"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"sound\": 0"), std::string::npos) << r.out;
}

}  // namespace
