// setup_e2e_test.cpp: the real setup program in a private X server, driven by XTest, judged by the
// bytes of "hwconfig.cfg" and the pixels of its window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "filebytes.h"
#include "tempfolder.h"
#include "terminal.h"
#include "xsession.h"

#ifndef VANTOREL_SOURCE_DIR
#define VANTOREL_SOURCE_DIR "."
#endif

namespace {

//--------------------------------------------------------------------------- settings file bytes
// The fields the screen edits, as they stand at their offsets in a version-4 file.
struct shownsettings {
  int width, height, fullscreen, sound, mouseunlocked, interface;
  float textred, textgreen, textblue;
  int lowtexturedetail;
};

void expectsettings(const std::string& file, const shownsettings& want) {
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 0), 4);
  EXPECT_EQ(intat(file, 4), want.width);
  EXPECT_EQ(intat(file, 8), want.height);
  EXPECT_EQ(intat(file, 16), want.fullscreen);
  EXPECT_EQ(intat(file, 24), want.sound);
  EXPECT_EQ(intat(file, 32), want.mouseunlocked);
  EXPECT_EQ(intat(file, 36), want.interface);
  EXPECT_EQ(floatat(file, 40), want.textred);
  EXPECT_EQ(floatat(file, 44), want.textgreen);
  EXPECT_EQ(floatat(file, 48), want.textblue);
  EXPECT_EQ(intat(file, 52), want.lowtexturedetail);
}

constexpr shownsettings defaults = {640, 480, 0, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0};

//--------------------------------------------------------------------------- the program
// The program with its font and icon, an old settings file when one is given, shown in its window.
void startsetupprogram(xsession& s, const std::string& oldsettings = {}) {
  ASSERT_TRUE(startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup",
                          [&](xsession& staged) {
                            if (!oldsettings.empty()) writewholefile(stagedfile(staged, "hwconfig.cfg"), oldsettings);
                          }));
}

// The heading "Resolution" stands at (0, 96), size 16: its white pixels show that frames are drawn.
bool headingshown(const xcapture& c) {
  return c.brightest(0, 96, 160, 112) >= 250;
}

void waitforfirstframes(xsession& s) {
  ASSERT_TRUE(waitforcapture(s, headingshown)) << programerrors(s);
}

// Escape is held until the program ends, as a player who holds it does. With box, the program has
// a line to say on leaving, which it shows in a box (its standard error is no terminal) and ends
// once the box is answered, as a player answers it: by Return.
void leaveandwait(xsession& s, int wantstatus, messagebox* box = nullptr) {
  presskey(s, XK_Escape);
  if (box) {
    EXPECT_TRUE(answermessagebox(s, *box)) << "no message box: " << programerrors(s);
  }
  bool ended = waitforexit(s);
  releasekey(s, XK_Escape);
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_EQ(s.status, wantstatus) << programerrors(s);
}

// Names in the program's folder that a save leaves behind when it fails half way: the new file is
// written under a fresh hidden name beside the old one (".hwconfig.XXXXXX") and renamed over it.
std::string leftovers(const xsession& s) {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(s.folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".hwconfig", 0) == 0 || name.find(".tmp") != std::string::npos) found += name + " ";
  }
  return found;
}

//--------------------------------------------------------------------------- what the screen shows
// One menu label: where it stands and which of its characters is the shortcut letter (-1: none).
struct label {
  const char* text;
  int x, y;
  int shortcut;
};

enum slot { done, r640, r800, r1024, r1280, fullscreen, mouseunlocked, sound, interface, text, color, lowdetail };
constexpr std::array<label, 12> labels = {{
    {"Done", 4, 4, -1},
    {"1. 640x480", 4, 128, 0},
    {"2. 800x600", 4, 144, 0},
    {"3. 1024x768", 4, 160, 0},
    {"4. 1280x960", 4, 176, 0},
    {"Fullscreen", 4, 208, 0},
    {"Mouse Unlocked", 4, 240, 0},
    {"Sound", 4, 272, 0},
    {"Interface", 4, 304, 0},
    {"Text", 4, 336, 0},
    {"Color", 80, 336, -1},
    {"Low Texture Detail", 4, 368, -1},
}};

// Brightest component over the label's cells from firstcell on, leaving out the shortcut letter.
int labelbrightness(const xcapture& c, const label& l, int firstcell = 0) {
  int best = 0;
  for (int j = firstcell; l.text[j]; ++j) {
    if (j != l.shortcut) best = std::max(best, c.brightest(l.x + 16 * j, l.y, l.x + 16 * j + 16, l.y + 16));
  }
  return best;
}

int shortcutbrightness(const xcapture& c, const label& l) {
  return c.brightest(l.x + 16 * l.shortcut, l.y, l.x + 16 * l.shortcut + 16, l.y + 16);
}

bool near(int got, int want) {
  return std::abs(got - want) <= 6;
}

constexpr int normal = 191;   // 3/4 of white: an item that is neither on nor chosen
constexpr int pointed = 223;  // 7/8: under the pointer
constexpr int full = 255;     // on, chosen or active

// What the program should be showing, kept alongside the input the test sends.
struct screenstate {
  int width = 640;
  int fullscreen = 0, mouseunlocked = 1, sound = 1, interface = 1, textcolor = 0, lowtexturedetail = 0;
  float grey = 1.0f;  // the text colour, all three components alike in these tests
};

std::array<int, 12> wantedbrightness(const screenstate& w) {
  auto onoff = [](int on) { return on ? full : normal; };
  std::array<int, 12> want{};
  want[done] = normal;
  want[r640] = onoff(w.width == 640);
  want[r800] = onoff(w.width == 800);
  want[r1024] = onoff(w.width == 1024);
  want[r1280] = onoff(w.width == 1280);
  want[fullscreen] = onoff(w.fullscreen);
  want[mouseunlocked] = onoff(w.mouseunlocked);
  want[sound] = onoff(w.sound);
  want[interface] = onoff(w.interface);
  want[text] = onoff(w.textcolor);
  want[color] = static_cast<int>(std::lround(onoff(w.textcolor) * w.grey));
  want[lowdetail] = onoff(w.lowtexturedetail);
  return want;
}

bool barsshown(const xcapture& c) {
  return c.pixel(536, 48)[0] > 200 && c.pixel(536, 176)[2] > 200;
}

std::string screenmismatch(const xcapture& c, const screenstate& w) {
  std::string why;
  auto want = wantedbrightness(w);
  for (int i = 0; i < 12; ++i) {
    int got = labelbrightness(c, labels[i]);
    if (!near(got, want[i]))
      why += std::string(labels[i].text) + " " + std::to_string(got) + " not " + std::to_string(want[i]) + "; ";
    // Round glyphs never cover a whole pixel; above the pointed level is full colour.
    int letter = labels[i].shortcut >= 0 ? shortcutbrightness(c, labels[i]) : full;
    if (letter <= pointed + 6) why += std::string(labels[i].text) + " shortcut letter " + std::to_string(letter) + "; ";
  }
  if (barsshown(c) != (w.textcolor != 0)) why += w.textcolor ? "bars missing; " : "bars shown; ";
  return why;
}

// Two empty spots on the right for the pointer, taken in turn to be sure the program has seen the input.
struct pointerspots {
  int next = 0;
  bool sync(xsession& s) {
    next ^= 1;
    return syncwithpointer(s, 600, next ? 300 : 420);
  }
};

void expectscreen(xsession& s, const screenstate& w, const char* step) {
  xcapture last;
  bool shown = waitforcapture(
      s, [&](const xcapture& c) { return screenmismatch(c, w).empty(); }, 10000, &last);
  EXPECT_TRUE(shown) << step << ": " << screenmismatch(last, w);
}

// The program on the defaults, its first frames showing them, the pointer on one of the spots.
void startonfirstframes(xsession& s, pointerspots& spots, const screenstate& w) {
  startsetupprogram(s);
  if (testing::Test::HasFatalFailure()) return;
  waitforfirstframes(s);
  ASSERT_TRUE(spots.sync(s));
  expectscreen(s, w, "first frames");
}

// A key pressed until its effect shows, then released: the program sees it over several frames.
void pressuntil(xsession& s, pointerspots& spots, KeySym key, const screenstate& after, const char* step) {
  presskey(s, key);
  expectscreen(s, after, step);
  releasekey(s, key);
  EXPECT_TRUE(spots.sync(s)) << step;
  expectscreen(s, after, step);
}

// A click on a label: pressed until the label shows its new state under the pointer, then released.
void clickuntil(xsession& s, pointerspots& spots, slot item, int whilepointed, const screenstate& after,
                const char* step) {
  const label& l = labels[item];
  movepointer(s, l.x + 2, l.y + 2);
  pressbutton(s);
  // The pointer covers the first two cells; the rest of the label shows the state.
  EXPECT_TRUE(waitforcapture(s, [&](const xcapture& c) { return near(labelbrightness(c, l, 2), whilepointed); }))
      << step;
  releasebutton(s);
  EXPECT_TRUE(spots.sync(s)) << step;
  expectscreen(s, after, step);
}

// Black at the left end rising to the bar's own colour at the right, along the bar's middle row.
void expectgradient(const xcapture& c, int y, int channel, const char* bar) {
  const unsigned char* left = c.pixel(289, y);
  EXPECT_LT(std::max({left[0], left[1], left[2]}), 16) << bar;
  const unsigned char* right = c.pixel(536, y);
  EXPECT_GT(right[channel], 225) << bar;
  for (int k = 0; k < 3; ++k) {
    if (k != channel) {
      EXPECT_LT(right[k], 16) << bar;
    }
  }
  int previous = -1;
  for (int x = 296; x <= 536; x += 24) {
    int v = c.pixel(x, y)[channel];
    if (x > 404 && x < 428) continue;  // where the marker may stand
    EXPECT_GT(v, previous) << bar << " at x " << x;
    previous = v;
  }
}

void savepicture(const xcapture& c) {
  if (!getenv("VANTOREL_UPDATE_PICTURE") || std::string(getenv("VANTOREL_UPDATE_PICTURE")) != "1") return;
  tempfolder scratch;
  std::string ppm = scratch.file("setup-screen.ppm");
  ASSERT_TRUE(c.writeppm(ppm));
  std::string png = std::string(VANTOREL_SOURCE_DIR) + "/docs/setup-screen.png";
  std::filesystem::create_directories(std::string(VANTOREL_SOURCE_DIR) + "/docs");
  // No dates in the file, so that the same screen gives the same bytes.
  std::string command = "convert '" + ppm + "' -strip -define png:exclude-chunks=date,time 'png:" + png + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

//--------------------------------------------------------------------------- leaving
TEST(SetupProgram, LeavingByDoneEscapeOrWindowCloseWritesVersion4) {
  enum leave { byescape, byclose, byclick, bytappedescape, bytappedclick };
  struct way {
    const char* name;
    leave how;
  };
  // Tapped: pressed and released again between two frames.
  for (const way w : {way{"Escape", byescape}, way{"window closed", byclose}, way{"Done clicked", byclick},
                      way{"Escape tapped", bytappedescape}, way{"Done tapped", bytappedclick}}) {
    SCOPED_TRACE(w.name);
    xsession s;
    startsetupprogram(s);
    if (HasFatalFailure()) return;
    if (w.how == byclose) closewindow(s);
    if (w.how == byescape) presskey(s, XK_Escape);  // in the first frames
    if (w.how == byclick || w.how == bytappedclick || w.how == bytappedescape) waitforfirstframes(s);
    if (w.how == byclick || w.how == bytappedclick) movepointer(s, 20, 10);
    if (w.how == byclick) pressbutton(s);  // the frame that sees the press ends the loop; no release needed
    if (w.how == bytappedclick) instantclick(s);
    if (w.how == bytappedescape) instantkey(s, XK_Escape);
    ASSERT_TRUE(waitforexit(s)) << "the program did not end";
    if (w.how == byescape) releasekey(s, XK_Escape);
    EXPECT_EQ(s.status, 0) << programerrors(s);
    expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), defaults);
    // It was started from another folder and still keeps its settings beside itself.
    EXPECT_FALSE(std::filesystem::exists(s.logfolder + "/hwconfig.cfg"));
    EXPECT_EQ(leftovers(s), "");
  }
}

// Ctrl+C, SIGTERM and closing the terminal (SIGHUP) end the program the way closing its window
// does: the settings saved, status 0.
TEST(SetupProgram, SignalsThatEndItSaveTheSettings) {
  struct signalcase {
    const char* name;
    int number;
  };
  for (const signalcase c : {signalcase{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    xsession s;
    startsetupprogram(s);  // no settings file yet: only a save makes one
    if (HasFatalFailure()) return;
    waitforfirstframes(s);
    ASSERT_EQ(kill(s.programpid, c.number), 0);
    ASSERT_TRUE(waitforexit(s)) << "the program did not end";
    EXPECT_EQ(s.status, 0) << programerrors(s);
    expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), defaults);
    EXPECT_EQ(leftovers(s), "");
  }
}

// A burst of them (30 of HUP, INT and TERM in turn within 0.3 s) still ends it that way, also
// when some come while it saves or shuts SDL down: once saved, a late signal changes nothing.
TEST(SetupProgram, ABurstOfSignalsStillEndsWithTheSettingsSaved) {
  constexpr int signals[] = {SIGHUP, SIGINT, SIGTERM};
  for (int run = 0; run < 5; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    xsession s;
    startsetupprogram(s);
    if (HasFatalFailure()) return;
    waitforfirstframes(s);
    for (int i = 0; i < 30; i++) {
      kill(s.programpid, signals[i % 3]);
      usleep(10000);
    }
    ASSERT_TRUE(waitforexit(s)) << "the program did not end";
    EXPECT_EQ(s.status, 0) << programerrors(s);
    expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), defaults);
    EXPECT_EQ(leftovers(s), "");
  }
}

// Started with a signal that ends programs ignored, as nohup starts it (hang-ups) or a shell starts
// a program in the background (Ctrl+C), that signal does not end it: not the first, nor a second.
TEST(SetupProgram, ASignalIgnoredAtTheStartDoesNotEndIt) {
  for (int number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(number));
    xsession s;
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(number, &ignore, &before);
    startsetupprogram(s);  // the program inherits the ignored signal
    sigaction(number, &before, nullptr);
    if (HasFatalFailure()) return;
    waitforfirstframes(s);
    ASSERT_EQ(kill(s.programpid, number), 0);
    EXPECT_TRUE(waitforswaps(s, 10)) << programerrors(s);
    pause(700);
    ASSERT_EQ(kill(s.programpid, number), 0);
    EXPECT_TRUE(waitforswaps(s, 10)) << programerrors(s);
    pause(300);
    EXPECT_TRUE(programrunning(s)) << "the signal ended it; status " << s.status;
    leaveandwait(s, 0);
    expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), defaults);
  }
}

TEST(SetupProgram, StartedThroughASymbolicLinkKeepsItsFilesBesideTheProgram) {
  xsession s;
  ASSERT_TRUE(startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "links/vantorel-setup", "Vantorel Setup",
                          [](xsession& staged) {
                            std::filesystem::create_directory(stagedfile(staged, "links"));
                            std::filesystem::create_symlink(stagedfile(staged, "vantorel-setup"),
                                                            stagedfile(staged, "links/vantorel-setup"));
                          }));
  waitforfirstframes(s);  // the heading needs "font.bmp", found beside the real program
  leaveandwait(s, 0);
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")).size(), 444u);
  EXPECT_FALSE(std::filesystem::exists(stagedfile(s, "links/hwconfig.cfg")));
}

TEST(SetupProgram, Version1FileComesBackAsVersion4WithHeightFromWidth) {
  std::string old;
  for (int32_t v : {1, 800, 123, 24, 1, 0, 0, 0}) old += le32(v);
  xsession s;
  startsetupprogram(s, old);
  if (HasFatalFailure()) return;
  waitforfirstframes(s);
  leaveandwait(s, 0);
  std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
  expectsettings(file, {800, 600, 1, 0, 1, 1, 1.0f, 1.0f, 1.0f, 0});
  if (file.size() != 444) return;
  EXPECT_EQ(intat(file, 12), 24);                // bits carried through
  EXPECT_EQ(intat(file, 20), 0);                 // the unshown flag carried through
  EXPECT_EQ(intat(file, 28), 0);                 // usejoystick carried through
  EXPECT_EQ(floatat(file, 56 + 4 * 6), 0.35f);   // material colours: the initial table
  EXPECT_EQ(floatat(file, 56 + 4 * 24), 0.99f);  // no version-4 adjustment after an old file
  EXPECT_EQ(intat(file, 440), 0);                // editormovemode
}

TEST(SetupProgram, WidthOfItsOwnShowsNoResolutionAndKeepsItsHeight) {
  struct widthcase {
    int width, height, wantheight;
  };
  for (const widthcase c : {widthcase{720, 576, 576}, widthcase{1024, 480, 768}}) {
    SCOPED_TRACE(c.width);
    std::string old;
    for (int32_t v : {4, c.width, c.height, 16, 0, 1, 1, 1, 1, 1}) old += le32(v);
    for (int i = 0; i < 3; ++i) old += le32(1.0f);  // the text colour
    old.resize(444, '\0');
    xsession s;
    startsetupprogram(s, old);
    if (HasFatalFailure()) return;
    waitforfirstframes(s);
    pointerspots spots;
    ASSERT_TRUE(spots.sync(s));
    screenstate w;
    w.width = c.width;
    expectscreen(s, w, "the width read from the file");
    leaveandwait(s, 0);
    std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
    expectsettings(file, {c.width, c.wantheight, 0, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0});
  }
}

//--------------------------------------------------------------------------- the window
TEST(SetupProgram, WindowIsTitledAndShowsTheHeadingInWhite) {
  xsession s;
  startsetupprogram(s);
  if (HasFatalFailure()) return;
  EXPECT_EQ(windowtitle(s), "Vantorel Setup");
  xcapture c;
  ASSERT_TRUE(waitforcapture(s, headingshown, 10000, &c)) << programerrors(s);
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 480);
  // White glyphs inside the heading's ten cells (grey edges alike in all three components), and
  // nothing in the empty lines around them.
  EXPECT_GE(c.brightest(0, 96, 160, 112), 250);
  int coloured = 0;
  for (int y = 96; y < 112; ++y) {
    for (int x = 0; x < 160; ++x) {
      const unsigned char* p = c.pixel(x, y);
      if (p[0] != p[1] || p[1] != p[2]) ++coloured;
    }
  }
  EXPECT_EQ(coloured, 0);
  EXPECT_EQ(c.brightest(0, 24, 640, 94), 0) << "between Done and the heading";
  EXPECT_EQ(c.brightest(160, 96, 640, 112), 0) << "right of the heading";
  leaveandwait(s, 0);
}

TEST(SetupProgram, HiddenAndShownAgainItStillDrawsAndWorks) {
  xsession s;
  startsetupprogram(s);
  if (HasFatalFailure()) return;
  waitforfirstframes(s);
  // Unmapped and mapped again, as a window manager does when the window is minimised and restored:
  // the program becomes active again, sets its video mode anew and uploads the font once more.
  XUnmapWindow(s.display, s.window);
  XSync(s.display, False);
  XMapWindow(s.display, s.window);
  XSync(s.display, False);
  XSetInputFocus(s.display, s.window, RevertToPointerRoot, CurrentTime);
  XSync(s.display, False);
  pointerspots spots;
  ASSERT_TRUE(spots.sync(s)) << "no frames after the window came back";
  screenstate w;
  expectscreen(s, w, "after the window came back");
  w.sound = 0;
  pressuntil(s, spots, XK_s, w, "S after the window came back");
  leaveandwait(s, 0);
  expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), {640, 480, 0, 0, 1, 1, 1.0f, 1.0f, 1.0f, 0});
}

TEST(SetupProgram, IconComesFromVtlBmpAndIsOptional) {
  for (bool withicon : {true, false}) {
    SCOPED_TRACE(withicon ? "with vtl.bmp" : "without vtl.bmp");
    xsession s;
    ASSERT_TRUE(withicon ? startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup")
                         : startstaged(s, {"vantorel-setup", "font.bmp"}, "vantorel-setup", "Vantorel Setup"));
    waitforfirstframes(s);
    EXPECT_EQ(windowhasicon(s), withicon);
    leaveandwait(s, 0);
    EXPECT_EQ(programerrors(s), "");
  }
}

// Without its font the screen shows no word: the player is told in one line, and the program
// runs and saves as it does with the font.
TEST(SetupProgram, WithoutItsFontItSaysSoAndStillSaves) {
  struct fontcase {
    const char* name;
    bool folder;         // a folder named font.bmp in place of the file
    const char* reason;  // the system's words, or the loader's
  };
  const fontcase cases[] = {
      {"no font.bmp", false, "No such file or directory"},
      {"a folder named font.bmp", true, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xsession s;
    ASSERT_TRUE(
        startstaged(s, {"vantorel-setup", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup", [&](xsession& staged) {
          if (c.folder) std::filesystem::create_directory(stagedfile(staged, "font.bmp"));
        }));
    messagebox box;
    EXPECT_TRUE(answermessagebox(s, box)) << "no message box: " << programerrors(s);
    pause(500);
    tapkey(s, XK_f, 300);
    leaveandwait(s, 0);
    expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), {640, 480, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0});
    const std::string line = std::string("vantorel-setup: cannot read font.bmp: ") + c.reason +
                             "; the screen's text and pointer cannot be shown without it";
    EXPECT_EQ(programerrors(s), line + "\n");
    EXPECT_EQ(box.words, line);
    EXPECT_EQ(box.title, "Vantorel Setup");
  }
}

//--------------------------------------------------------------------------- failures
// The program runs as root in CI, so a read-only folder would not stop it: a full disk (a file
// size limit, which holds for root as well) or a folder standing where the file has to go does.
TEST(SetupProgram, SaveThatFailsKeepsWhatIsOnDiskAndEndsWithStatus1) {
  std::string old;
  for (int32_t v : {1, 1024, 768, 16, 1, 1, 0, 1}) old += le32(v);
  struct block {
    const char* name;
    long filelimit;      // bytes the program may write to a file; 0: no limit
    const char* folder;  // made a directory in the program's folder before the start, or null
    bool oldfile;        // an old "hwconfig.cfg" there
  };
  const block blocks[] = {
      {"a full disk with an old file", 200, nullptr, true},
      {"a folder named hwconfig.cfg", 0, "hwconfig.cfg", false},
  };
  for (const block& b : blocks) {
    SCOPED_TRACE(b.name);
    xsession s;
    s.filelimit = b.filelimit;
    ASSERT_TRUE(startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup",
                            [&](xsession& staged) {
                              if (b.oldfile) writewholefile(stagedfile(staged, "hwconfig.cfg"), old);
                              if (b.folder) std::filesystem::create_directory(stagedfile(staged, b.folder));
                            }));
    waitforfirstframes(s);
    tapkey(s, XK_f);  // a change that would show in the file
    messagebox box;
    leaveandwait(s, 1, &box);
    if (b.oldfile) {
      EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), old);
    }
    if (b.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(stagedfile(s, b.folder)));
      EXPECT_TRUE(std::filesystem::is_empty(stagedfile(s, b.folder)));
    }
    EXPECT_EQ(leftovers(s), "");
    std::string errors = programerrors(s);
    EXPECT_EQ(errors.rfind("vantorel-setup: cannot save hwconfig.cfg: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(box.words + "\n", errors);
  }
}

// A settings file that is there but that the player may not read: the screen opens on the defaults
// with a notice under its items, the player is told once, and leaving writes nothing over the file
// and ends with status 1. Root reads any file, so the program runs as an unprivileged user then.
TEST(SetupProgram, AnUnreadableSettingsFileIsNeverWrittenOver) {
  std::string old;
  for (int32_t v : {1, 1024, 768, 16, 1, 1, 0, 1}) old += le32(v);
  xsession s;
  s.user = geteuid() == 0 ? 65534 : 0;
  ASSERT_TRUE(startxserver(s));
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
  writewholefile(stagedfile(s, "hwconfig.cfg"), old);
  ASSERT_EQ(chmod(stagedfile(s, "hwconfig.cfg").c_str(), 0), 0);
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  messagebox box;  // told before the window opens
  EXPECT_TRUE(answermessagebox(s, box)) << "no message box: " << programerrors(s);
  ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
  xcapture shown;
  EXPECT_TRUE(waitforcapture(
      s, [](const xcapture& c) { return headingshown(c) && c.countabove(4, 416, 500, 448, 200) > 100; }, 10000, &shown))
      << "no notice under the items";
  EXPECT_TRUE(near(labelbrightness(shown, labels[r640]), full)) << "the defaults are not shown";
  EXPECT_TRUE(near(labelbrightness(shown, labels[r1024]), normal)) << "the file's width is shown";
  tapkey(s, XK_f);
  leaveandwait(s, 1);
  chmod(stagedfile(s, "hwconfig.cfg").c_str(), 0600);
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), old);
  EXPECT_EQ(leftovers(s), "");
  EXPECT_EQ(programerrors(s),
            "vantorel-setup: cannot read hwconfig.cfg: Permission denied; give yourself the right to read it (chmod "
            "u+r), or start the program as the user it belongs to; until then nothing is saved over it\n");
  EXPECT_EQ(box.words + "\n", programerrors(s));
}

// Started from a desktop menu on a display without OpenGL: the window cannot open, and the player,
// who has no terminal, sees why in a box; answered by Return, the program ends with status 1.
TEST(SetupProgram, WithoutOpenGLTheBoxSaysWhyTheWindowCannotOpen) {
  xsession s;
  s.withoutgl = true;
  ASSERT_TRUE(startxserver(s));
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
  const std::string old = "\x04\x00\x00\x00 not a whole file";
  writewholefile(stagedfile(s, "hwconfig.cfg"), old);
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  messagebox box;
  EXPECT_TRUE(answermessagebox(s, box)) << "no message box: " << programerrors(s);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 1);
  const std::string errors = programerrors(s);
  EXPECT_EQ(errors.rfind("vantorel-setup: cannot open the 640x480 OpenGL window: ", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(box.words + "\n", errors);
  EXPECT_EQ(box.title, "Vantorel Setup");
  EXPECT_GT(box.inked, 200) << "the box shows no words";
  EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), old);
}

// Without a display SDL would fall back to a text-mode driver that takes over the terminal with
// escape codes before failing, and SDL 2 under sdl12-compat to one that draws offscreen, where the
// player sees nothing: the program must say in one line why no window opens instead.
TEST(SetupProgram, WithoutAWindowItSaysWhyInOneLineAndLeavesTheFile) {
  const char* library = getenv("VANTOREL_E2E_SDL");
  const bool compat = library && std::string(library) == "sdl12-compat";
  const bool classic = library && std::string(library) == "classic";
  struct nowindow {
    const char* name;
    const char* display;            // relative to the program's folder when it holds '/'; "" unsets DISPLAY
    const char* driver;             // SDL_VIDEODRIVER; "" unsets it
    const char* start;              // of the one line
    const char* wayland = nullptr;  // WAYLAND_DISPLAY, as display; null unsets it
    bool empty = false;             // DISPLAY, and WAYLAND_DISPLAY when not null, set but empty
  };
  const char* nodisplay =
      "vantorel-setup: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\r\n";
  const nowindow cases[] = {
      {"no display", "", "", nodisplay},
      {"DISPLAY set but empty", "", "", nodisplay, nullptr, true},
      {"DISPLAY and WAYLAND_DISPLAY set but empty", "", "", nodisplay, "", true},
      // Wayland is asked for by name: SDL 2 finds no compositor, classic SDL 1.2 has no driver for it.
      {"WAYLAND_DISPLAY alone, without a compositor", "", "",
       compat    ? "vantorel-setup: cannot initialise SDL video: "
       : classic ? "vantorel-setup: cannot open a window: this is a Wayland session without an X display"
                 : "vantorel-setup: cannot ",
       "/no-compositor"},
      {"a display without a server", "/no-server:0", "", "vantorel-setup: cannot initialise SDL video: "},
      {"a text-mode driver asked for", "", "caca",
       "vantorel-setup: cannot open a window: SDL_VIDEODRIVER=caca draws on the terminal; "},
      // Only SDL 2 has it; classic SDL 1.2 knows no such driver.
      {"an offscreen driver asked for", "", "offscreen",
       compat    ? "vantorel-setup: cannot open a window: SDL's video driver \"offscreen\" shows none; "
       : classic ? "vantorel-setup: cannot initialise SDL video: "
                 : "vantorel-setup: cannot "},
  };
  for (const nowindow& c : cases) {
    SCOPED_TRACE(c.name);
    xsession s;
    ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
    const std::string old = "\x04\x00\x00\x00 not a whole file";
    writewholefile(stagedfile(s, "hwconfig.cfg"), old);
    const std::string display = *c.display ? s.folder + c.display : "";
    const std::string wayland = c.wayland && *c.wayland ? s.folder + c.wayland : "";
    environmentchanges changes = {{"SDL_VIDEODRIVER", c.driver}};
    const std::string display0 = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    const std::string wayland0 = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
    if (c.empty) {  // an empty change unsets a name: these empty values come from this process
      setenv("DISPLAY", "", 1);
      c.wayland ? setenv("WAYLAND_DISPLAY", "", 1) : unsetenv("WAYLAND_DISPLAY");
    } else {
      changes.insert(changes.end(), {{"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}});
    }
    terminalrun run = runonterminal(stagedfile(s, "vantorel-setup"), changes);
    for (const auto& [name, value] : {std::pair{"DISPLAY", display0}, std::pair{"WAYLAND_DISPLAY", wayland0}})
      value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
    EXPECT_EQ(run.status, 1) << run.shown;
    EXPECT_EQ(run.shown.find('\x1b'), std::string::npos) << "escape codes on the terminal: " << run.shown;
    EXPECT_EQ(run.shown.rfind(c.start, 0), 0u) << run.shown;
    EXPECT_EQ(std::count(run.shown.begin(), run.shown.end(), '\n'), 1) << run.shown;
    if (!display.empty()) {
      EXPECT_NE(run.shown.find("(DISPLAY=" + display + ")"), std::string::npos) << run.shown;
    }
    EXPECT_EQ(readwholefile(stagedfile(s, "hwconfig.cfg")), old);
    EXPECT_EQ(leftovers(s), "");
  }
}

//--------------------------------------------------------------------------- taps
// Every kind of item acts once on a key or a click that goes down and up again between two frames
// (sent together, as automation, remote desktops and fast fingers send them), and twice between
// the same two frames counts as once: a toggle tapped twice there is flipped once.
TEST(SetupProgram, EachKindOfItemActsOnceOnATapBetweenTwoFrames) {
  xsession s;
  pointerspots spots;
  screenstate w;
  startonfirstframes(s, spots, w);
  if (HasFatalFailure()) return;

  enum tapkind { key, click };
  struct tap {
    const char* step;
    tapkind kind;
    KeySym keysym;  // for a key
    slot item;      // for a click: the label clicked
    int taps;
    std::function<void(screenstate&)> change;
  };
  const tap taps[] = {
      {"a choice's shortcut key", key, XK_2, done, 1, [](screenstate& v) { v.width = 800; }},
      {"a keypad key folded onto the shortcut", key, XK_KP_3, done, 1, [](screenstate& v) { v.width = 1024; }},
      {"a toggle's shortcut key", key, XK_f, done, 1, [](screenstate& v) { v.fullscreen = 1; }},
      {"a toggle's shortcut key twice", key, XK_s, done, 2, [](screenstate& v) { v.sound = 0; }},
      {"a click on a choice", click, 0, r1280, 1, [](screenstate& v) { v.width = 1280; }},
      {"a click on a toggle", click, 0, sound, 1, [](screenstate& v) { v.sound = 1; }},
      {"two clicks on a toggle", click, 0, mouseunlocked, 2, [](screenstate& v) { v.mouseunlocked = 0; }},
      {"a click on a toggle without a shortcut", click, 0, lowdetail, 1,
       [](screenstate& v) { v.lowtexturedetail = 1; }},
      {"the editor's shortcut key", key, XK_t, done, 1, [](screenstate& v) { v.textcolor = 1; }},
  };
  for (const tap& t : taps) {
    if (t.kind == key) {
      instantkey(s, t.keysym, t.taps);
    } else {
      movepointer(s, labels[t.item].x + 2, labels[t.item].y + 2);
      instantclick(s, 1, t.taps);
    }
    ASSERT_TRUE(spots.sync(s)) << t.step;
    t.change(w);
    expectscreen(s, w, t.step);
  }

  // An edit bar takes a click where it went down; Shift, held across the frames, makes all three grey.
  presskey(s, XK_Shift_L);
  movepointer(s, 288 + 64, 48);
  instantclick(s);
  releasekey(s, XK_Shift_L);
  ASSERT_TRUE(spots.sync(s));
  w.grey = 0.25f;
  expectscreen(s, w, "a click in the red bar");

  // The right button is not a click on an item.
  movepointer(s, labels[interface].x + 2, labels[interface].y + 2);
  instantclick(s, 3);
  ASSERT_TRUE(spots.sync(s));
  expectscreen(s, w, "a right click on a toggle");

  movepointer(s, labels[color].x + 2, labels[color].y + 2);
  instantclick(s);
  ASSERT_TRUE(spots.sync(s));
  w.textcolor = 0;
  expectscreen(s, w, "a click on Color closes the editor");

  instantkey(s, XK_Escape);
  if (!endswithin(s, 3000)) {
    ADD_FAILURE() << "a tapped Escape should end the program";
    closewindow(s);  // to judge the file all the same
  }
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
  expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), {1280, 960, 1, 1, 0, 1, 0.25f, 0.25f, 0.25f, 1});
}

//--------------------------------------------------------------------------- the whole screen
TEST(SetupProgram, EveryItemByMouseAndKeyLandsInTheFile) {
  xsession s;
  pointerspots spots;
  screenstate w;
  startonfirstframes(s, spots, w);
  if (HasFatalFailure()) return;

  // Resolutions by click, then by their digit keys and by keypad 3.
  const struct {
    slot item;
    int width;
  } choices[] = {{r800, 800}, {r1024, 1024}, {r1280, 1280}, {r640, 640}};
  for (const auto& c : choices) {
    w.width = c.width;
    clickuntil(s, spots, c.item, full, w, labels[c.item].text);
  }
  const struct {
    KeySym key;
    int width;
  } digits[] = {{XK_2, 800}, {XK_4, 1280}, {XK_1, 640}, {XK_3, 1024}, {XK_1, 640}, {XK_KP_3, 1024}};
  for (const auto& d : digits) {
    w.width = d.width;
    pressuntil(s, spots, d.key, w, XKeysymToString(d.key));
  }

  // Toggles: a click, then the keys; a key held over many frames toggles once.
  w.fullscreen = 1;
  clickuntil(s, spots, fullscreen, full, w, "click Fullscreen");
  w.fullscreen = 0;
  pressuntil(s, spots, XK_f, w, "F");
  w.fullscreen = 1;
  presskey(s, XK_f);
  expectscreen(s, w, "F held");
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(spots.sync(s));
    EXPECT_EQ(screenmismatch(capturewindow(s), w), "") << "F held, frame " << i;
  }
  releasekey(s, XK_f);
  ASSERT_TRUE(spots.sync(s));
  EXPECT_EQ(screenmismatch(capturewindow(s), w), "") << "F held over frames toggles once";
  w.mouseunlocked = 0;
  pressuntil(s, spots, XK_m, w, "M");
  w.sound = 0;
  pressuntil(s, spots, XK_s, w, "S");
  w.interface = 0;
  pressuntil(s, spots, XK_i, w, "I");
  w.interface = 1;
  clickuntil(s, spots, interface, full, w, "click Interface");
  w.interface = 0;
  clickuntil(s, spots, interface, pointed, w, "click Interface again");

  // "Low Texture Detail" and "Color" have no shortcut.
  for (KeySym k : {XK_l, XK_c, XK_d}) pressuntil(s, spots, k, w, "a key without an item");
  w.lowtexturedetail = 1;
  clickuntil(s, spots, lowdetail, full, w, "click Low Texture Detail");

  // The colour editor: T opens it, the bars show their gradients.
  w.textcolor = 1;
  pressuntil(s, spots, XK_t, w, "T opens the editor");
  xcapture c = capturewindow(s);
  expectgradient(c, 48, 0, "red bar");
  expectgradient(c, 112, 1, "green bar");
  expectgradient(c, 176, 2, "blue bar");
  savepicture(c);

  // Shift held while dragging in the red bar makes all three components the same grey.
  presskey(s, XK_Shift_L);
  movepointer(s, 320, 48);
  pressbutton(s);
  auto markerat = [](int x) {
    return [x](const xcapture& shot) {
      const unsigned char* p = shot.pixel(x, 176);
      return std::abs(p[0] - 128) < 8 && std::abs(p[1] - 128) < 8 && std::abs(p[2] - 128) < 8;
    };
  };
  EXPECT_TRUE(waitforcapture(s, markerat(320))) << "the blue marker follows the red bar";
  movepointer(s, 380, 40);
  movepointer(s, 416, 48);
  EXPECT_TRUE(waitforcapture(s, markerat(416))) << "the drag goes on while the button is held";
  releasebutton(s);
  releasekey(s, XK_Shift_L);
  ASSERT_TRUE(spots.sync(s));
  w.grey = 0.5f;  // (416 - 288) / 256
  expectscreen(s, w, "Color turns grey");

  // T closes the editor; "Color" opens and closes it by click.
  w.textcolor = 0;
  pressuntil(s, spots, XK_t, w, "T closes the editor");
  w.textcolor = 1;
  clickuntil(s, spots, color, static_cast<int>(full * 0.5f), w, "click Color opens");
  w.textcolor = 0;
  clickuntil(s, spots, color, static_cast<int>(pointed * 0.5f), w, "click Color closes");

  leaveandwait(s, 0);
  expectsettings(readwholefile(stagedfile(s, "hwconfig.cfg")), {1024, 768, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1});
}
