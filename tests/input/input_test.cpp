// input_test.cpp: keyboard folding, mouse scaling and clamps, the event pump, the joystick switch.
#include "input/input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(640, 480, 0, SDL_SWSURFACE), nullptr) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
  void SetUp() override {
    windowinfo = {640, 480, 0, 0, 0, 1};
    // Presses a test before left unread are taken in and forgotten.
    checksystemmessages();
    checkkeyboard();
    checkmouse();
    std::memset(keyboard, 0, sizeof keyboard);
    std::memset(prevkeyboard, 0, sizeof prevkeyboard);
    mouse = prevmouse = winmouse = {};
    clearsdlkeys();
  }
  static Uint8* sdlkeys() { return SDL_GetKeyState(nullptr); }
  static void clearsdlkeys() { std::memset(sdlkeys(), 0, numofkeys); }
};

struct FoldCase {
  int source;
  int target;  // -1: the key counts only as itself
};
constexpr FoldCase kFoldCases[] = {
    {SDLK_KP_ENTER, SDLK_RETURN},
    {SDLK_RCTRL, SDLK_LCTRL},
    {SDLK_RSHIFT, SDLK_LSHIFT},
    {SDLK_KP_MINUS, SDLK_MINUS},
    {SDLK_KP0, SDLK_0},
    {SDLK_KP1, SDLK_1},
    {SDLK_KP5, SDLK_5},
    {SDLK_KP9, SDLK_9},
    {SDLK_RALT, -1},
    {SDLK_KP_PLUS, -1},
    {SDLK_KP_PERIOD, -1},
    {SDLK_KP_DIVIDE, -1},
    {SDLK_a, -1},
};

// Checks the whole key table for each source, so a fold onto a wrong key fails as well as a
// missing one. With SDLK_KP5 down, only SDLK_KP5 and SDLK_5 may read 1.
TEST_F(InputTest, KeypadAndRightHandKeysAlsoSetTheirMainKey) {
  for (const auto& c : kFoldCases) {
    clearsdlkeys();
    sdlkeys()[c.source] = 1;
    checkkeyboard();
    for (int k = 0; k < numofkeys; ++k) {
      // A target of -1 matches no k, because k starts at 0, so those rows expect the source key
      // alone.
      const int want = (k == c.source || k == c.target) ? 1 : 0;
      EXPECT_EQ(keyboard[k], want) << "source " << c.source << " key " << k;
    }
  }
}

// Relies on SDL numbering both digit runs consecutively, so the same offset d reaches the keypad
// key and its main key.
TEST_F(InputTest, AllKeypadDigitsFoldOntoTheDigitRow) {
  for (int d = 0; d <= 9; ++d) {
    clearsdlkeys();
    sdlkeys()[SDLK_KP0 + d] = 1;
    checkkeyboard();
    EXPECT_EQ(keyboard[SDLK_0 + d], 1) << d;
    EXPECT_EQ(keyboard[SDLK_KP0 + d], 1) << d;
  }
}

TEST_F(InputTest, ReleasedKeypadEnterClearsReturnButAHeldReturnStays) {
  sdlkeys()[SDLK_KP_ENTER] = 1;
  checkkeyboard();
  // The second poll moves the folded state into prevkeyboard and must build keyboard afresh from
  // SDL; a fold that only ever set keys would leave Return stuck down.
  sdlkeys()[SDLK_KP_ENTER] = 0;
  checkkeyboard();
  EXPECT_EQ(keyboard[SDLK_RETURN], 0);
  EXPECT_EQ(keyboard[SDLK_KP_ENTER], 0);
  EXPECT_EQ(prevkeyboard[SDLK_RETURN], 1) << "the previous snapshot is folded too";
  EXPECT_EQ(prevkeyboard[SDLK_KP_ENTER], 1);

  sdlkeys()[SDLK_RETURN] = 1;  // Return down, keypad Enter up: the fold leaves Return alone
  checkkeyboard();
  EXPECT_EQ(keyboard[SDLK_RETURN], 1);
}

TEST_F(InputTest, KeyZeroIsNeverDown) {
  // The second frame matters for prevkeyboard: it receives the first frame's keyboard, so a key 0
  // that slipped through would show up there.
  for (int frame = 0; frame < 2; ++frame) {
    sdlkeys()[0] = 1;
    checkkeyboard();
    EXPECT_EQ(keyboard[0], 0) << "frame " << frame;
    EXPECT_EQ(prevkeyboard[0], 0) << "frame " << frame;
  }
}

TEST_F(InputTest, KeyStateIsCopiedWholeUpToTheLastKey) {
  sdlkeys()[SDLK_UNDO] = 1;  // 322, the last key number
  sdlkeys()[SDLK_f] = 1;
  checkkeyboard();
  EXPECT_EQ(keyboard[SDLK_UNDO], 1);
  EXPECT_EQ(keyboard[SDLK_f], 1);
}

struct MouseCase {
  int width, height, active;
  int column, row;  // as SDL reports them: rows counted down from the top edge
  int wantx, wanty;
};
// At 800x600, column 400 gives 400*640/800 = 320 and row 150 gives 150*480/600 = 120. The two axes
// treat fractions differently: at 1280x960, column 1279 is 639.5 and becomes 639, while row 959 is
// 479.5 and becomes 480. Only the inactive row shows that 480, as the active clamp brings it back
// to 479.
constexpr MouseCase kMouseCases[] = {
    {640, 480, 1, 0, 0, 0, 0},           {640, 480, 1, 639, 479, 639, 479},
    {640, 480, 1, 320, 100, 320, 100},  // 100 pixels below the top edge
    {640, 480, 1, 700, -5, 639, 0},     // clamped while active
    {640, 480, 0, 700, -5, 700, -5},    // not clamped while inactive
    {640, 480, 1, -3, 490, 0, 479},      {1280, 960, 1, 640, 480, 320, 240},
    {1280, 960, 1, 1279, 959, 639, 479},  // the bottom row scales to 480 and is clamped
    {1280, 960, 0, 1279, 959, 639, 480}, {800, 600, 1, 400, 150, 320, 120},
};

TEST_F(InputTest, WindowPositionScalesToTheUiSpaceFromTheTopEdge) {
  for (const auto& c : kMouseCases) {
    windowinfo.width = c.width;
    windowinfo.height = c.height;
    windowinfo.active = c.active;
    setmousefromwindow(c.column, c.row, 0);
    EXPECT_EQ(mouse.x, c.wantx) << c.width << "x" << c.height << " at " << c.column << "," << c.row;
    EXPECT_EQ(mouse.y, c.wanty) << c.width << "x" << c.height << " at " << c.column << "," << c.row;
  }
}

// A zero size leaves nothing to divide by when scaling, so the old position is kept, yet the
// button mask must still be applied.
TEST_F(InputTest, WindowWithoutASizeLeavesThePositionAlone) {
  windowinfo.width = 0;
  windowinfo.height = 0;
  mouse.x = 320;
  mouse.y = 240;
  setmousefromwindow(100, 50, SDL_BUTTON(1));
  EXPECT_EQ(mouse.x, 320);
  EXPECT_EQ(mouse.y, 240);
  EXPECT_EQ(mouse.leftbutton, 1);
}

TEST_F(InputTest, ButtonsAndReleasedEdgesFollowTheMask) {
  struct Frame {
    int mask;
    int left, leftreleased, right, rightreleased;
  };
  // SDL_BUTTON(n) is the bit 1 << (n - 1), so the masks are 1, 5, 3, 0 and 10. A released flag
  // lasts a single frame: the left one is 1 in frame 3, when the mask drops to 0, and 0 again in
  // frame 4.
  constexpr Frame frames[] = {
      {SDL_BUTTON(1), 1, 0, 0, 0},
      {SDL_BUTTON(1) | SDL_BUTTON(3), 1, 0, 1, 0},
      {SDL_BUTTON(1) | SDL_BUTTON(2), 1, 0, 0, 1},  // middle ignored, right went up
      {0, 0, 1, 0, 0},
      {SDL_BUTTON(2) | SDL_BUTTON(4), 0, 0, 0, 0},  // middle and wheel ignored
  };
  int n = 0;
  for (const auto& f : frames) {
    // Calling setmousefromwindow directly bypasses checkmouse, so the test takes the previous
    // snapshot itself; a release is judged against the frame before.
    prevmouse = mouse;
    setmousefromwindow(10, 10, f.mask);
    EXPECT_EQ(mouse.leftbutton, f.left) << "frame " << n;
    EXPECT_EQ(mouse.leftreleased, f.leftreleased) << "frame " << n;
    EXPECT_EQ(mouse.rightbutton, f.right) << "frame " << n;
    EXPECT_EQ(mouse.rightreleased, f.rightreleased) << "frame " << n;
    ++n;
  }
}

TEST_F(InputTest, CheckMouseTakesSdlsPointerAndKeepsThePreviousSnapshot) {
  // Starts with the left button down at the centre. SDL has no button held, so the poll must
  // report a release as well as the new position, and the old values must end up in prevmouse.
  mouse = {320, 240, 1, 0, 0, 0};
  SDL_WarpMouse(100, 50);
  checksystemmessages();
  checkmouse();
  EXPECT_EQ(winmouse.x, 100);
  EXPECT_EQ(winmouse.y, 50);
  EXPECT_EQ(mouse.x, 100);
  EXPECT_EQ(mouse.y, 50);
  EXPECT_EQ(mouse.leftbutton, 0);
  EXPECT_EQ(mouse.leftreleased, 1);
  EXPECT_EQ(prevmouse.x, 320);
  EXPECT_EQ(prevmouse.y, 240);
  EXPECT_EQ(prevmouse.leftbutton, 1);
}

//--------------------------------------------------------------------------- taps between snapshots
// Events as SDL queues them; pushing them leaves SDL's own key and button state alone, as a press
// and its release drained together leave it.
void pushkey(int type, int key) {
  SDL_Event event{};
  event.type = static_cast<Uint8>(type);
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = static_cast<SDLKey>(key);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void pushbutton(int type, int button, int x, int y) {
  SDL_Event event{};
  event.type = static_cast<Uint8>(type);
  event.button.button = static_cast<Uint8>(button);
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = static_cast<Uint16>(x);
  event.button.y = static_cast<Uint16>(y);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void snapshot() {
  checksystemmessages();
  checkkeyboard();
  checkmouse();
}

struct TapCase {
  const char* name;
  int key;     // 0: a button
  int button;  // SDL_BUTTON_LEFT or SDL_BUTTON_RIGHT
  int taps;    // down and up again, this many times between the same two snapshots
  int folded;  // the main key a keypad key also sets, or 0
};
constexpr TapCase kTapCases[] = {
    {"a letter", SDLK_f, 0, 1, 0},
    {"Escape", SDLK_ESCAPE, 0, 1, 0},
    {"keypad 2", SDLK_KP2, 0, 1, SDLK_2},
    {"a letter twice", SDLK_a, 0, 2, 0},
    {"the left button", 0, SDL_BUTTON_LEFT, 1, 0},
    {"the right button", 0, SDL_BUTTON_RIGHT, 1, 0},
    {"the left button twice", 0, SDL_BUTTON_LEFT, 2, 0},
    {"the right button twice", 0, SDL_BUTTON_RIGHT, 2, 0},
};

int buttonheld(const mousetype& m, int button) {
  return button == SDL_BUTTON_LEFT ? m.leftbutton : m.rightbutton;
}
int buttonreleased(const mousetype& m, int button) {
  return button == SDL_BUTTON_LEFT ? m.leftreleased : m.rightreleased;
}

// Down in the next snapshot, released in the one after, then nothing: once, however many taps.
TEST_F(InputTest, ATapBetweenTwoSnapshotsIsDownInTheNextAndReleasedInTheOneAfter) {
  for (const TapCase& c : kTapCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int i = 0; i < c.taps; ++i) {
      if (c.key) {
        pushkey(SDL_KEYDOWN, c.key);
        pushkey(SDL_KEYUP, c.key);
      } else {
        pushbutton(SDL_MOUSEBUTTONDOWN, c.button, 100, 50);
        pushbutton(SDL_MOUSEBUTTONUP, c.button, 100, 50);
      }
    }
    const int want[3][2] = {{1, 0}, {0, 1}, {0, 0}};  // down now, down before
    for (int frame = 0; frame < 3; ++frame) {
      snapshot();
      const int now = want[frame][0], before = want[frame][1];
      if (c.key) {
        EXPECT_EQ(keyboard[c.key], now) << "frame " << frame;
        EXPECT_EQ(prevkeyboard[c.key], before) << "frame " << frame;
        if (c.folded) {
          EXPECT_EQ(keyboard[c.folded], now) << "frame " << frame;
        }
      } else {
        EXPECT_EQ(buttonheld(mouse, c.button), now) << "frame " << frame;
        EXPECT_EQ(buttonheld(prevmouse, c.button), before) << "frame " << frame;
        EXPECT_EQ(buttonreleased(mouse, c.button), before) << "frame " << frame;
        const int other = c.button == SDL_BUTTON_LEFT ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        EXPECT_EQ(buttonheld(mouse, other), 0) << "frame " << frame;
      }
    }
    int down = 0;
    for (int k = 0; k < numofkeys; ++k) down += keyboard[k] + prevkeyboard[k];
    EXPECT_EQ(down, 0) << "no other key";
  }
}

// A key held across snapshots reads as SDL's state has it: its press adds no frame to it.
TEST_F(InputTest, AKeyHeldAcrossSnapshotsIsSeenAsSdlHasIt) {
  pushkey(SDL_KEYDOWN, SDLK_s);
  sdlkeys()[SDLK_s] = 1;  // still down when the snapshot is taken
  snapshot();
  EXPECT_EQ(keyboard[SDLK_s], 1);
  snapshot();  // held, no event
  EXPECT_EQ(keyboard[SDLK_s], 1);
  EXPECT_EQ(prevkeyboard[SDLK_s], 1);
  pushkey(SDL_KEYUP, SDLK_s);
  sdlkeys()[SDLK_s] = 0;
  snapshot();  // released between these two: up at once
  EXPECT_EQ(keyboard[SDLK_s], 0);
  EXPECT_EQ(prevkeyboard[SDLK_s], 1);
  snapshot();
  EXPECT_EQ(prevkeyboard[SDLK_s], 0);
}

// A click that is over by the snapshot counts where it went down, wherever the pointer is by then;
// the snapshot after has the pointer where SDL has it.
TEST_F(InputTest, AClickAlreadyOverCountsWhereItWentDown) {
  pushbutton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50);
  pushbutton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50);
  pushbutton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 400);  // the second of a double tap
  pushbutton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 400);
  SDL_WarpMouse(500, 300);
  snapshot();
  EXPECT_EQ(mouse.leftbutton, 1);
  EXPECT_EQ(winmouse.x, 100);
  EXPECT_EQ(winmouse.y, 50);
  EXPECT_EQ(mouse.x, 100);
  EXPECT_EQ(mouse.y, 50);
  snapshot();
  EXPECT_EQ(mouse.leftreleased, 1);
  EXPECT_EQ(mouse.x, 500);
  EXPECT_EQ(mouse.y, 300);
}

// Keys SDL numbers outside the snapshot, key 0 and the other buttons are not taken as presses.
TEST_F(InputTest, TapsOfNoKeyOrAnotherButtonShowNothing) {
  pushkey(SDL_KEYDOWN, 0);
  pushkey(SDL_KEYDOWN, numofkeys);
  pushkey(SDL_KEYDOWN, numofkeys + 1000);
  for (int button : {SDL_BUTTON_MIDDLE, SDL_BUTTON_WHEELUP, SDL_BUTTON_WHEELDOWN})
    pushbutton(SDL_MOUSEBUTTONDOWN, button, 10, 10);
  snapshot();
  int down = 0;
  for (int k = 0; k < numofkeys; ++k) down += keyboard[k];
  EXPECT_EQ(down, 0);
  EXPECT_EQ(mouse.leftbutton, 0);
  EXPECT_EQ(mouse.rightbutton, 0);
}

// A failed ASSERT here returns from this helper only, so the calling test carries on to its own
// checks.
void pushactivation(int gain, int state) {
  SDL_Event event{};
  event.type = SDL_ACTIVEEVENT;
  event.active.gain = static_cast<Uint8>(gain);
  event.active.state = static_cast<Uint8>(state);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void pushquit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// What the program registered for the window's return: here a count of its runs.
int reactivations = 0;
void countreactivation() {
  reactivations++;
}

// Both events are queued before a single call, so the pump has to drain the queue rather than stop
// after the first event it handles.
TEST_F(InputTest, ReactivationAndQuitInOneFrameBothTakeEffect) {
  reactivationwork = countreactivation;
  reactivations = 0;
  windowinfo.active = 0;
  pushactivation(1, SDL_APPACTIVE);
  pushquit();
  checksystemmessages();
  EXPECT_EQ(windowinfo.quit, 1);
  EXPECT_EQ(windowinfo.active, 1);
  EXPECT_EQ(reactivations, 1) << "the registered work runs on reactivation, even without windowinfo.opengl";

  checksystemmessages();  // nothing queued: quit stays set
  EXPECT_EQ(windowinfo.quit, 1);
  EXPECT_EQ(reactivations, 1);
  // The hook is a global that outlives the test, so it is cleared before another test can trigger
  // it.
  reactivationwork = nullptr;
}

// Reactivation takes both a gain and the SDL_APPACTIVE bit, and each of the first two events lacks
// one of them. The Escape key press must neither quit nor activate.
TEST_F(InputTest, OtherActivationEventsChangeNothing) {
  reactivationwork = countreactivation;
  reactivations = 0;
  windowinfo.active = 0;
  pushactivation(0, SDL_APPACTIVE);                          // lost
  pushactivation(1, SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS);  // gained, but not the application
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&key), 0);
  checksystemmessages();
  EXPECT_EQ(windowinfo.active, 0);
  EXPECT_EQ(windowinfo.quit, 0);
  EXPECT_EQ(reactivations, 0) << "no work without reactivation";
  reactivationwork = nullptr;
}

// A null hook is a valid state, so the pump has to test it before calling.
TEST_F(InputTest, ReactivationWithNothingRegisteredOnlyActivates) {
  reactivationwork = nullptr;
  windowinfo.active = 0;
  pushactivation(1, SDL_APPACTIVE);
  checksystemmessages();
  EXPECT_EQ(windowinfo.active, 1);
}

// Gives each axis and button its own value, so a shifted or partial copy is noticed. Base 1 fills
// axes 1 to 7 and buttons 101 to 132; base 500 fills 500 to 506 and 600 to 631, so the two
// patterns differ in every slot.
joysticktype pattern(int base) {
  joysticktype j{};
  for (int i = 0; i < 7; ++i) j.axis[i] = base + i;
  for (int i = 0; i < 32; ++i) j.button[i] = base + 100 + i;
  return j;
}

// Compares raw bytes, which is dependable only while joysticktype has no padding between its
// members.
bool samejoystick(const joysticktype& a, const joysticktype& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Switched off, checkjoystick must not even take the previous snapshot: prevjoystick would
// otherwise become pattern(1).
TEST_F(InputTest, JoystickSwitchedOffLeavesBothRecords) {
  config.usejoystick = 0;
  joystick = pattern(1);
  prevjoystick = pattern(500);
  checkjoystick();
  EXPECT_TRUE(samejoystick(joystick, pattern(1)));
  EXPECT_TRUE(samejoystick(prevjoystick, pattern(500)));
}

TEST_F(InputTest, JoystickWithoutAnOpenStickOnlyCopiesThePreviousState) {
  // The joystick subsystem is not started here: polling must still be safe.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  config.usejoystick = 1;
  // With the switch on and no stick open, the snapshot is still taken, so prevjoystick turns from
  // pattern(500) into pattern(1) while joystick keeps its values.
  joy1 = nullptr;
  joystick = pattern(1);
  prevjoystick = pattern(500);
  checkjoystick();
  EXPECT_TRUE(samejoystick(joystick, pattern(1)));
  EXPECT_TRUE(samejoystick(prevjoystick, pattern(1)));
  config.usejoystick = 0;
}

}  // namespace
