// soak_test.cpp: the real setup program under a private X server, fed random clicks, drags and
// key presses for a long stretch, then left with Escape. It must not crash, its memory must stay
// flat once it has warmed up, and the file it writes must be a valid version-4 file holding only
// values that the screen can produce.
//
// VANTOREL_SOAK_SECONDS sets the length of the stretch (default 120), VANTOREL_SOAK_SEED the
// random sequence (default: a new one, printed, so a failing run can be repeated).
#include <gtest/gtest.h>
// Xlib after the test framework, whose names its macros would shadow.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "configbytes.h"
#include "filebytes.h"
#include "tempfolder.h"
#include "xsession.h"

namespace {

int envnumber(const char* name, long fallback) {
  const char* text = getenv(name);
  return text && *text ? static_cast<int>(strtol(text, nullptr, 10)) : static_cast<int>(fallback);
}

long residentkb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

//--------------------------------------------------------------------------- random input
// Every key the screen reacts to, its keypad twins, and a few it ignores. Escape is left out:
// it is the way out, taken at the end.
constexpr std::array<KeySym, 24> keys = {
    XK_1, XK_2, XK_3, XK_4, XK_KP_1,  XK_KP_2,   XK_KP_3, XK_KP_4,      XK_f,       XK_m,    XK_s,  XK_i,
    XK_t, XK_t, XK_a, XK_z, XK_space, XK_Return, XK_Tab,  XK_BackSpace, XK_Shift_L, XK_Left, XK_F1, XK_KP_Enter};

struct soak {
  xsession& s;
  std::mt19937 random;
  int actions = 0;

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Anywhere in the window but on "Done" (4..68 x 4..20) and a margin around it.
  void pickpoint(int& x, int& y) {
    do {
      if (between(0, 1)) {  // the colour bars and the gaps around them
        x = between(280, 560), y = between(24, 200);
      } else {
        x = between(0, 639), y = between(0, 479);
      }
    } while (x < 80 && y < 28);
  }

  void click() {
    int x, y;
    pickpoint(x, y);
    movepointer(s, x, y);
    pressbutton(s);
    pause(between(0, 40));
    releasebutton(s);
  }

  void drag() {
    KeySym held = std::array<KeySym, 3>{0, XK_Shift_L, XK_Control_L}[between(0, 2)];
    if (held) presskey(s, held);
    int x, y;
    pickpoint(x, y);
    movepointer(s, x, y);
    pressbutton(s);
    for (int steps = between(2, 8); steps > 0; --steps) {
      pickpoint(x, y);
      movepointer(s, x, y);
    }
    releasebutton(s);
    if (held) releasekey(s, held);
  }

  void press() { tapkey(s, keys[between(0, keys.size() - 1)], between(10, 120)); }

  // Every kind of input once, before the random stretch: each key, a click on every item, drags in
  // the three bars alone and with Shift and Ctrl held, the editor open and closed. The first use
  // of a path costs memory once (the OpenGL driver builds code for each new drawing state), so the
  // warm-up baseline is taken only after all of them have run.
  void tour() {
    for (KeySym key : keys) tapkey(s, key);
    tapkey(s, XK_t);  // the editor open, whatever the keys above left
    for (KeySym held : {KeySym(0), KeySym(XK_Shift_L), KeySym(XK_Control_L)}) {
      for (int bar : {48, 112, 176}) {
        if (held) presskey(s, held);
        movepointer(s, 300, bar);
        pressbutton(s);
        movepointer(s, 420, bar - 6);
        movepointer(s, 530, bar);
        releasebutton(s);
        if (held) releasekey(s, held);
      }
    }
    for (int y = 128; y <= 368; y += 16) {  // every item of the column but Done, and Color beside Text
      for (int x : {20, 90}) {
        movepointer(s, x, y + 8);
        pressbutton(s);
        releasebutton(s);
      }
    }
  }

  void step() {
    int choice = between(0, 9);
    if (choice < 4) {
      click();
    } else if (choice < 6) {
      drag();
    } else if (choice < 9) {
      press();
    } else {
      pause(between(10, 80));
    }
    ++actions;
  }
};

//--------------------------------------------------------------------------- the written file

// The colour bars are 256 units wide, so a dragged component is k/256; Ctrl snaps to eighths,
// which are multiples of 1/256 too, up to 1.0; the start value is 1.0.
bool barvalue(float v) {
  float steps = v * 256.0f;
  return steps >= 0.0f && steps <= 256.0f && steps == std::floor(steps);
}

void expectscreenvalues(const std::string& file) {
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 0), 4);
  int width = intat(file, 4);
  EXPECT_TRUE(width == 640 || width == 800 || width == 1024 || width == 1280) << width;
  EXPECT_EQ(intat(file, 8), width * 3 / 4);
  EXPECT_EQ(intat(file, 12), 16);  // bits: not on the screen
  EXPECT_EQ(intat(file, 20), 1);   // unshownflag
  EXPECT_EQ(intat(file, 28), 1);   // usejoystick
  for (size_t toggle : {16, 24, 32, 36, 52}) {
    EXPECT_TRUE(intat(file, toggle) == 0 || intat(file, toggle) == 1) << "offset " << toggle;
  }
  for (size_t colour : {40, 44, 48}) EXPECT_TRUE(barvalue(floatat(file, colour))) << floatat(file, colour);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(floatat(file, 56 + 4 * i), initialmaterialcolor[i]) << i;
  EXPECT_EQ(intat(file, 440), 0);
}

// The soak's length from VANTOREL_SOAK_SECONDS, and the warm-up within it: a quarter of the run, from
// 5 to 20 seconds. Mesa and the X library settle their own memory over the first seconds, longer on
// a loaded machine that draws fewer frames a second.
constexpr int shortestsoak = 20;
int warmupseconds(int seconds) {
  return std::clamp(seconds / 4, 5, 20);
}

// What the program holds from malloc, sampled once a second after the warm-up. The heap's bytes in
// use are counted by the program itself (through the frame shim), so they do not move with the
// machine's load as the resident size does, where pages are touched or given back as the allocator
// and the OpenGL driver see fit; a leak of a few bytes a frame shows in them within the run.
// A sample is taken after a swap, while the driver's threads may still hold the frame just sent
// (llvmpipe takes extra 64 KiB blocks for a busy frame and frees them once it is drawn), so a
// single sample may stand half a megabyte high. The line is judged by its floor: the lowest
// sample of the first stretch after the warm-up against the lowest of the last, which a leak
// raises and a frame in flight does not.
struct heapline {
  std::vector<long long> samples;
  void sample(long long bytes) {
    if (bytes >= 0) samples.push_back(bytes);
  }
  long long lowest(size_t from, size_t to) const {
    return samples.empty() ? -1 : *std::min_element(samples.begin() + from, samples.begin() + to);
  }
  size_t stretch() const { return std::clamp<size_t>(samples.size() / 4, 1, 10); }
  long long first() const { return lowest(0, std::min(stretch(), samples.size())); }
  long long last() const { return lowest(samples.size() - std::min(stretch(), samples.size()), samples.size()); }
  long long peak() const { return samples.empty() ? -1 : *std::max_element(samples.begin(), samples.end()); }
  std::string series() const {  // each sample against the first floor, for the message of a failure
    std::string out;
    for (long long bytes : samples) out += " " + std::to_string(bytes - first());
    return out;
  }
};

TEST(Soak, RandomInputForMinutesLeavesFlatMemoryAndAValidFile) {
  const int seconds = envnumber("VANTOREL_SOAK_SECONDS", 120);
  if (seconds < shortestsoak)
    FAIL() << "VANTOREL_SOAK_SECONDS=" << seconds << " is too short: a soak needs at least " << shortestsoak
           << " seconds, a warm-up of " << warmupseconds(shortestsoak) << " and a measured stretch after it";
  const unsigned seed = static_cast<unsigned>(envnumber("VANTOREL_SOAK_SEED", std::random_device{}() & 0x7FFFFFFF));
  std::cout << "[ soak     ] " << seconds << " seconds, seed " << seed << " (VANTOREL_SOAK_SEED repeats it)\n";

  xsession s;
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"})) << "build the program and data first";
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);

  const long firstkb = residentkb(s.programpid);
  soak run{s, std::mt19937(seed)};
  run.tour();
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto warm = start + std::chrono::seconds(warmupseconds(seconds));
  const auto end = start + std::chrono::seconds(seconds);
  long warmkb = -1, peakkb = 0;
  long long warmframes = 0;
  heapline heap;
  auto nextsample = start;
  while (clock::now() < end) {
    run.step();
    ASSERT_GT(residentkb(s.programpid), 0) << "the program ended during the soak: " << programerrors(s);
    if (clock::now() >= nextsample) {
      long kb = residentkb(s.programpid);
      if (clock::now() >= warm) {
        if (warmkb < 0) warmkb = kb, warmframes = swapcount(s);
        peakkb = std::max(peakkb, kb);
        heap.sample(heapinuse(s));
      }
      nextsample = clock::now() + std::chrono::seconds(1);
    }
  }
  const long endkb = residentkb(s.programpid);
  heap.sample(heapinuse(s));
  const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
  const long long frames = swapcount(s);

  // Leave: no key or button may still be down, then Escape, held until the program has ended.
  releasebutton(s);
  releasekey(s, XK_Shift_L);
  releasekey(s, XK_Control_L);
  presskey(s, XK_Escape);
  const bool ended = waitforexit(s);
  releasekey(s, XK_Escape);
  ASSERT_TRUE(ended) << "the program did not end on Escape";
  EXPECT_EQ(s.status, 0) << programerrors(s);
  EXPECT_EQ(programerrors(s), "");

  std::cout << "[ figures  ] " << run.actions << " random actions in " << static_cast<int>(elapsed) << " s; ";
  std::cout << frames << " frames (" << static_cast<long long>(frames / elapsed) << " a second), "
            << frames - warmframes << " of them after warm-up";
  std::cout << "; heap in use " << heap.first() << " bytes at least after warm-up, " << heap.peak() << " at most, "
            << heap.last() << " at least at the end";
  std::cout << "; VmRSS " << firstkb << " kB when the window appeared, " << warmkb << " kB after warm-up, " << peakkb
            << " kB at most, " << endkb << " kB at the end\n";

  EXPECT_GT(frames, 1000) << "too few frames for a soak";
  ASSERT_GT(warmframes, 0) << "no sample after the warm-up";
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's allocator is not the C library's, and freed memory sits in its quarantine;
  // the plain build holds the program to a flat line.
#else
  ASSERT_GT(heap.first(), 0) << "the frame shim gave no heap figures";
  // Flat after the tour and the warm-up: room for what a frame holds while it is drawn (text, the
  // driver's command buffers), no more. A leak of a hundred bytes a frame crosses it within a minute.
  EXPECT_LE(heap.last(), heap.first() + 256 * 1024) << "the heap grew after warm-up:" << heap.series();
  EXPECT_LE(heap.peak(), heap.first() + 1024 * 1024) << "the heap grew after warm-up:" << heap.series();
  // The resident size only for what does not come from malloc (mapped buffers of the driver), with
  // room for the pages a loaded machine leaves touched.
  EXPECT_LE(endkb, warmkb + 16 * 1024) << "resident memory grew after warm-up";
#endif
  expectscreenvalues(readwholefile(stagedfile(s, "hwconfig.cfg")));
}

}  // namespace
