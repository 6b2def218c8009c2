// frames_e2e_test.cpp: the setup program's frames on a private X server: 60 a second, no more and
// no fewer, no burst to catch up after a stall or a hidden window, none while its window is hidden
// and at once when it is shown again, and the way out of a frame loop that cannot run. Judged by
// the frame shim's swap count and the sleep it saw asked for, the status and "hwconfig.cfg".
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "filebytes.h"
#include "tempfolder.h"
#include "xsession.h"

namespace {

constexpr const char* title = "Vantorel Setup";

// An old settings file of the current version: 800x600, the rest zero.
std::string oldsettings() {
  std::string file(444, '\0');
  file[0] = 4;
  file[4] = static_cast<char>(800 & 0xff);
  file[5] = static_cast<char>(800 >> 8);
  file[8] = static_cast<char>(600 & 0xff);
  file[9] = static_cast<char>(600 >> 8);
  return file;
}

bool startwithsettings(xsession& s) {
  return startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", title,
                     [](xsession& staged) { writewholefile(stagedfile(staged, "hwconfig.cfg"), oldsettings()); });
}

// The frames drawn over a stretch of time, and the milliseconds the program asked to sleep in it.
struct framestretch {
  long long frames, sleptms;
};
framestretch countframes(xsession& s, int ms) {
  const long long frames = swapcount(s), slept = delayrequested(s);
  pause(ms);
  return {swapcount(s) - frames, delayrequested(s) - slept};
}

// The way a window manager minimises it: the window is unmapped, and SDL says the application is
// no longer active.
void hidewindow(xsession& s) {
  XUnmapWindow(s.display, s.window);
  XSync(s.display, False);
}

void showwindow(xsession& s) {
  XMapWindow(s.display, s.window);
  XSync(s.display, False);
}

// Hidden, the swap count stands still; a frame may still be finishing when the window goes, and
// a loaded machine may be slow to tell the program.
void expectnoframeswhilehidden(xsession& s) {
  for (int tries = 0; tries < 20; ++tries) {
    const long long before = swapcount(s);
    pause(300);
    if (swapcount(s) == before) break;
  }
  const long long hidden = swapcount(s);
  pause(1000);
  EXPECT_EQ(swapcount(s), hidden) << "frames were drawn while the window was hidden";
  EXPECT_TRUE(programrunning(s)) << programerrors(s);
}

}  // namespace

// A still screen on a virtual display, where the swap waits for nothing, is drawn as often as a
// display would show it: no more (unpaced, llvmpipe draws it hundreds of times a second), and no
// fewer. The lower bound is judged by what the program chose to sleep: at 60 frames a second no
// frame waits longer than a 60th of a second, so the frames of a stretch are at least its sleep
// divided by that. A loaded machine makes frames slower and their sleep shorter, never longer, so
// it cannot fail this; a program that drew 30 frames a second would sleep twice that.
TEST(SetupFrames, AStillScreenIsDrawn60TimesASecond) {
  xsession s;
  ASSERT_TRUE(startwithsettings(s));
  ASSERT_TRUE(waitforswaps(s, 10)) << programerrors(s);
  const auto start = std::chrono::steady_clock::now();
  const framestretch stretch = countframes(s, 2000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(stretch.frames / seconds, 63.0);
  EXPECT_GT(stretch.frames, 0) << programerrors(s);
  ASSERT_GE(stretch.sleptms, 0) << "the frame shim counts no sleep";
  EXPECT_LE(stretch.sleptms, (stretch.frames + 1) * 1000 / 60 + 2)
      << stretch.frames << " frames slept " << stretch.sleptms << " ms: fewer than 60 frames a second";
  tapkey(s, XK_2);  // a key held for the frames after it still counts
  presskey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
  const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
  EXPECT_EQ(intat(file, 4), 800);
}

// Time lost is not made up: after the program was stopped for 600 ms (a stall, as a machine that
// swaps gives one), or its window was hidden for a second, the frames that follow come no faster
// than 60 a second, where frames run back to back would draw the lost ones at once. A loaded
// machine only draws fewer.
TEST(SetupFrames, FramesDoNotCatchUpInABurst) {
  for (const bool stall : {true, false}) {
    SCOPED_TRACE(stall ? "after a stall" : "after the window was hidden");
    xsession s;
    ASSERT_TRUE(startwithsettings(s));
    ASSERT_TRUE(waitforswaps(s, 10)) << programerrors(s);
    long long before = 0;
    if (stall) {
      ASSERT_EQ(kill(s.programpid, SIGSTOP), 0);
      pause(600);
      before = swapcount(s);
      ASSERT_EQ(kill(s.programpid, SIGCONT), 0);
    } else {
      hidewindow(s);
      expectnoframeswhilehidden(s);
      before = swapcount(s);
      showwindow(s);
    }
    pause(500);
    const long long frames = swapcount(s) - before;
    EXPECT_LE(frames, 500 * 60 / 1000 + 3) << frames << " frames in the 500 ms after";
    EXPECT_TRUE(programrunning(s)) << programerrors(s);
    presskey(s, XK_Escape);
    ASSERT_TRUE(waitforexit(s));
    EXPECT_EQ(s.status, 0) << programerrors(s);
  }
}

// Minimised, nothing is drawn; shown again, it draws at once and takes keys as before.
TEST(SetupFrames, AHiddenWindowDrawsNothingUntilItIsShownAgain) {
  xsession s;
  ASSERT_TRUE(startwithsettings(s));
  ASSERT_TRUE(waitforswaps(s, 10)) << programerrors(s);
  hidewindow(s);
  expectnoframeswhilehidden(s);
  const long long hidden = swapcount(s);
  showwindow(s);
  ASSERT_TRUE(waitforwindow(s, title)) << "no window after it was shown again";
  EXPECT_TRUE(waitforswaps(s, 2, 2000)) << "no frames once shown again: " << swapcount(s) << " against " << hidden;
  tapkey(s, XK_3);
  presskey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
  const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 4), 1024) << "the key after the window came back";
  EXPECT_EQ(intat(file, 8), 768);
}

// While it waits hidden, Ctrl+C, SIGTERM and closing its terminal still end it, settings saved.
TEST(SetupFrames, AHiddenWindowStillEndsOnASignalWithTheSettingsSaved) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    xsession s;
    ASSERT_TRUE(startwithsettings(s));
    ASSERT_TRUE(waitforswaps(s, 10)) << programerrors(s);
    hidewindow(s);
    expectnoframeswhilehidden(s);
    ASSERT_EQ(kill(s.programpid, number), 0);
    ASSERT_TRUE(waitforexit(s, 3000)) << "the hidden program did not end";
    EXPECT_EQ(s.status, 0) << programerrors(s);
    const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
    ASSERT_EQ(file.size(), 444u);
    EXPECT_EQ(intat(file, 4), 800);
  }
}

// A frame that never ends (its swap waits on a compositor that does not answer): the first stop
// signal cannot be acted on, and a second one ends the program at once, saying so, nothing saved.
TEST(SetupFrames, ASecondStopSignalEndsAProgramWhoseFrameNeverEnds) {
  struct stopcase {
    int first, second;
    const char* line;
  };
  const stopcase cases[] = {
      {SIGTERM, SIGTERM, "vantorel-setup: a second SIGTERM ended it at once; the settings were not saved\n"},
      {SIGINT, SIGINT, "vantorel-setup: a second Ctrl+C (SIGINT) ended it at once; the settings were not saved\n"},
      {SIGINT, SIGTERM, "vantorel-setup: a second SIGTERM ended it at once; the settings were not saved\n"},
  };
  for (const stopcase& c : cases) {
    SCOPED_TRACE(c.line);
    xsession s;
    s.environment = {{"VANTOREL_STUCK_SWAP", "5"}};
    ASSERT_TRUE(startwithsettings(s));
    for (int waited = 0; swapcount(s) < 5 && waited < 10000; waited += 20) pause(20);
    ASSERT_EQ(swapcount(s), 5) << programerrors(s);
    ASSERT_EQ(kill(s.programpid, c.first), 0);
    pause(800);
    EXPECT_TRUE(programrunning(s)) << "stuck in a frame, the first signal cannot end it the way a closed window does";
    ASSERT_EQ(kill(s.programpid, c.second), 0);
    ASSERT_TRUE(waitforexit(s, 2000)) << "the second signal did not end it";
    EXPECT_EQ(s.status, 128 + c.second);
    EXPECT_EQ(s.endsignal, c.second) << "ended by exit(" << s.status << "), not by the signal";
    EXPECT_EQ(programerrors(s), c.line);
    EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), oldsettings()) << "the old settings stay";
  }
}
