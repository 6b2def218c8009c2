// demo_e2e_test.cpp: the real vantorel-demo in a private X server, driven by XTest, judged by what
// it prints when it ends, the pixels of its window and the screenshot files it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tempfolder.h"
#include "xsession.h"

namespace {

namespace fs = std::filesystem;

// Two spots in an empty part of the window, far enough apart for syncwithpointer.
constexpr int spota[2] = {100, 330};
constexpr int spotb[2] = {200, 330};

// The perspective view, in window pixels (the window is 640x480, one pixel a unit).
constexpr int viewleft = 320, viewtop = 36, viewright = 624, viewbottom = 264;

// The program, its font and its textures, laid out as the build leaves them in build/demo/.
bool stagedemo(xsession& s) {
  if (!stagefiles(s, {})) return false;  // makes the folder
  const fs::path from = fs::path(builddir()) / "demo";
  const fs::path to = s.folder;
  std::error_code failed;
  fs::create_directory(to / "texture", failed);
  for (const char* name :
       {"vantorel-demo", "font.bmp", "texture/brick.tga", "texture/checker.tga", "texture/glass.tga"}) {
    if (!failed) fs::copy_file(from / name, to / name, failed);
  }
  return !failed;
}

void startdemo(xsession& s) {
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagedemo(s)) << "build vantorel-demo and its data first";
  ASSERT_TRUE(startprogram(s, "vantorel-demo"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Demo")) << programerrors(s);
  ASSERT_TRUE(syncwithpointer(s, spota[0], spota[1])) << "no frame shows the pointer";
}

// Each key goes down in one frame and up in a later one (the session waits for the frames).
void press(xsession& s, KeySym key) {
  tapkey(s, key);
}

void type(xsession& s, const std::string& text) {
  for (char c : text) press(s, static_cast<KeySym>(c));
}

void click(xsession& s, int x, int y) {
  movepointer(s, x, y);
  pressbutton(s);
  releasebutton(s);
  movepointer(s, spota[0], spota[1]);  // off the text again
}

std::string values(int texture, const char* turn, const char* caption) {
  return "texture number: " + std::to_string(texture) + "\nturn in degrees: " + turn + "\ncaption: " + caption +
         "\ntextures: brick.tga checker.tga glass.tga\n";
}

// Leaves the demo by Escape (held until it has ended) or by closing its window, and compares what
// it printed with the values it should have ended with.
enum quitway { byescape, byclosing };
void quitandcompare(xsession& s, quitway how, const std::string& wanted) {
  if (how == byescape) presskey(s, XK_Escape);
  if (how == byclosing) closewindow(s);
  const bool ended = waitforexit(s);
  if (how == byescape) releasekey(s, XK_Escape);
  ASSERT_TRUE(ended) << (how == byescape ? "Escape with no box open should quit" : "closing the window should quit");
  EXPECT_EQ(s.status, 0) << programerrors(s);
  EXPECT_EQ(programoutput(s), wanted);
}

// Pixels of the perspective view that are plainly blue: the checker texture's dark squares.
int bluepixels(const xcapture& c) {
  int count = 0;
  for (int y = viewtop; y < viewbottom; y++) {
    for (int x = viewleft; x < viewright; x++) {
      const unsigned char* p = c.pixel(x, y);
      if (p[2] > 150 && p[0] < 100) count++;
    }
  }
  return count;
}

}  // namespace

//--------------------------------------------------------------------------- text boxes
// Every way of editing: a shortcut key that selects the whole text, Tab to the next box,
// overwrite and insert, Home and End, a selection made with Shift and the arrows, Shift for
// capitals, Return to close. The integer box also picks the texture that the object shows.
TEST(DemoTextBoxes, EditAllThreeKindsFromTheKeyboard) {
  xsession s;
  startdemo(s);
  EXPECT_LT(bluepixels(capturewindow(s)), 50) << "the brick texture should be on the object";

  press(s, XK_n);  // opens "Texture number" with its 0 selected
  type(s, "1");
  press(s, XK_Tab);  // "Turn in degrees", its 30 selected
  type(s, "45");
  press(s, XK_Home);
  press(s, XK_Insert);  // overwrite: 45 becomes 95
  type(s, "9");
  press(s, XK_Insert);  // insert again
  press(s, XK_End);
  type(s, ".5");
  press(s, XK_Tab);  // "Caption", all selected
  type(s, "wxyz");
  presskey(s, XK_Shift_L);
  press(s, XK_Left);
  press(s, XK_Left);  // "yz" selected
  press(s, XK_q);     // a capital Q replaces them
  releasekey(s, XK_Shift_L);
  press(s, XK_Left);
  type(s, "-");
  press(s, XK_Return);

  EXPECT_TRUE(waitforcapture(s, [](const xcapture& c) { return bluepixels(c) > 2000; }))
      << "texture number 1 should put the checker texture on the object";
  quitandcompare(s, byescape, values(1, "95.5", "wx-Q"));  // no box is open now
}

// A click opens a box with the cursor in the clicked cell; Escape closes the box and keeps the
// typed text, and only a second Escape quits.
TEST(DemoTextBoxes, EscapeClosesTheBoxBeforeItQuits) {
  xsession s;
  startdemo(s);
  click(s, 16 + 3 * 16 + 8, 132 + 16 + 8);  // the caption box, fourth cell: before "lo"
  type(s, "p");
  press(s, XK_Escape);
  ASSERT_TRUE(programrunning(s)) << "the first Escape should only close the box";
  quitandcompare(s, byescape, values(0, "30", "Helplo, Vantorel"));
}

TEST(DemoTextBoxes, ClosingTheWindowKeepsWhatWasTyped) {
  xsession s;
  startdemo(s);
  press(s, XK_d);  // "Turn in degrees", left open
  type(s, "-12.25");
  quitandcompare(s, byclosing, values(0, "-12.25", "Hello, Vantorel"));
}

//--------------------------------------------------------------------------- taps
// Keys and clicks that go down and up again between two frames: a shortcut opens its box, a tapped
// character is typed once (twice between the same two frames, once), Return closes the box, a
// click opens a box where it went down, and the right button's release turns the object once.
TEST(DemoTaps, EachTapBetweenTwoFramesActsOnce) {
  xsession s;
  startdemo(s);
  if (HasFatalFailure()) return;
  instantkey(s, XK_c);  // the caption, all of it selected
  for (KeySym key : {XK_t, XK_a}) instantkey(s, key);
  instantkey(s, XK_p, 2);
  instantkey(s, XK_s);
  instantkey(s, XK_Return);
  movepointer(s, 16 + 16 + 8, 36 + 16 + 8);  // the texture number box, second cell: after its 0
  instantclick(s);
  movepointer(s, spota[0], spota[1]);
  instantkey(s, XK_2);
  instantkey(s, XK_Return);
  instantclick(s, 3);     // 30 becomes 45
  instantclick(s, 3, 2);  // and 60
  instantkey(s, XK_Escape);
  if (!endswithin(s, 3000)) {
    ADD_FAILURE() << "a tapped Escape with no box open should quit";
    closewindow(s);  // to judge what it prints all the same
  }
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
  EXPECT_EQ(programoutput(s), values(2, "60", "taps"));
}

//--------------------------------------------------------------------------- screenshots
// The pixels of a frame (red, green, blue at x, y from the top) that differ from the window's
// capture shown, away from where the pointer stood: spot a when the window was captured, spot b or
// a later on.
struct difference {
  int count = 0, x = -1, y = -1;  // the first differing pixel
};
template <class rgbat>
difference differences(const xcapture& shown, rgbat frame) {
  difference d;
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++) {
      const bool nearpointer = y >= spota[1] - 20 && y < spota[1] + 20 && x >= spota[0] - 20 && x < spotb[0] + 20;
      if (nearpointer) continue;
      const std::array<unsigned char, 3> got = frame(x, y);
      if (std::memcmp(got.data(), shown.pixel(x, y), 3) != 0 && !d.count++) d.x = x, d.y = y;
    }
  }
  return d;
}

// F12 saves scsht000.bmp, then scsht001.bmp; the file holds exactly what the window shows.
TEST(DemoScreenshot, SavesWhatTheWindowShows) {
  xsession s;
  startdemo(s);
  const xcapture shown = capturewindow(s);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  // The window is captured before the shot: only a screen that stays the same from frame to frame
  // (the pointer aside) lets the two be compared, so that is checked first.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const xcapture later = capturewindow(s);
  const difference moving = differences(shown, [&](int x, int y) {
    const unsigned char* p = later.pixel(x, y);
    return std::array<unsigned char, 3>{p[0], p[1], p[2]};
  });
  ASSERT_EQ(moving.count, 0) << "the still demo's screen changed between two frames, first at " << moving.x << ","
                             << moving.y;
  press(s, XK_F12);

  const std::string first = readwholefile(stagedfile(s, "scsht000.bmp"));
  ASSERT_EQ(first.size(), 54u + 640u * 480u * 3u) << "F12 should save scsht000.bmp beside the program";
  const difference saved = differences(shown, [&](int x, int y) {
    const size_t at = 54 + (static_cast<size_t>(479 - y) * 640 + x) * 3;  // bottom row first, blue first
    const auto* p = reinterpret_cast<const unsigned char*>(first.data() + at);
    return std::array<unsigned char, 3>{p[2], p[1], p[0]};
  });
  EXPECT_EQ(saved.count, 0) << "first differing pixel at " << saved.x << "," << saved.y;

  // The window goes on showing new frames: the help line names the screenshot.
  EXPECT_TRUE(waitforcapture(s, [&](const xcapture& c) {
    for (int y = 444; y < 454; y++)
      for (int x = 16; x < 624; x++)
        if (std::memcmp(c.pixel(x, y), shown.pixel(x, y), 3) != 0) return true;
    return false;
  })) << "the window should name the screenshot after it is taken";

  press(s, XK_F12);
  EXPECT_EQ(readwholefile(stagedfile(s, "scsht001.bmp")).size(), first.size()) << "the second F12 saves scsht001.bmp";
  EXPECT_EQ(readwholefile(stagedfile(s, "scsht000.bmp")), first) << "the first screenshot must stay as it was";
  quitandcompare(s, byescape, values(0, "30", "Hello, Vantorel"));
}

//--------------------------------------------------------------------------- names
// Texture files of hostile names reach standard output escaped in the list the demo prints.
TEST(DemoOutput, TextureNamesAreEscaped) {
  xsession s;
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagedemo(s)) << "build vantorel-demo and its data first";
  const fs::path texture = fs::path(s.folder) / "texture";
  for (const char* name : {"\033]0;owned\a.tga",
                           "cfg\xe2\x80\xae"
                           "agt.tga"})
    fs::copy_file(texture / "glass.tga", texture / name);
  ASSERT_TRUE(startprogram(s, "vantorel-demo"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Demo")) << programerrors(s);
  closewindow(s);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
  const std::string out = programoutput(s);
  EXPECT_NE(out.find("\ntextures: \\033]0;owned\\a.tga brick.tga cfg\\342\\200\\256agt.tga checker.tga glass.tga\n"),
            std::string::npos)
      << testing::PrintToString(out);
  EXPECT_EQ(out.find_first_of("\033\a"), std::string::npos) << testing::PrintToString(out);
}
