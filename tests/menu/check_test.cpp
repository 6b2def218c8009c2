// check_test.cpp: hit tests, shortcuts, latching, key repeat, keyboard focus and the action step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "input/input.h"
#include "menu/menu.h"

namespace {

// One frame as the owner of a menu runs it: rebuild the items, take the input, check.
struct menuframe {
  // Called anew in each frame. run resets only the item count before it, so a latched active flag
  // in menuitem carries over to the next frame.
  std::function<void()> build;
  // The current mouse and keyboard are copied to the prev variables before the new input is
  // written. checkmenuitems needs both to tell a fresh press from a held one, so passing the same
  // key in two successive runs means holding it.
  void run(int x, int y, int left, std::initializer_list<int> keys = {}) {
    numofmenuitems = 0;
    build();
    prevmouse = mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.leftbutton = left;
    std::memcpy(prevkeyboard, keyboard, sizeof keyboard);
    std::memset(keyboard, 0, sizeof keyboard);
    for (int k : keys) keyboard[k] = 1;
    checkmenuitems();
  }
};

// The menu, mouse and keyboard are globals shared by the tests, so each test starts by clearing
// them. Without that, an item latched in one test would still be active in the next.
class MenuCheck : public ::testing::Test {
 protected:
  // Tests that loop over cases also call this directly, to give each case a clean first frame.
  void SetUp() override {
    std::memset(menuitem, 0, sizeof menuitem);
    numofmenuitems = 0;
    currentmenuitem = 0;
    menuinputkeyboard = 0;
    mouse = prevmouse = {};
    std::memset(keyboard, 0, sizeof keyboard);
    std::memset(prevkeyboard, 0, sizeof prevkeyboard);
  }
};

void item(const char* text, int x, int y) {
  createmenuitem(text, x, y, 16, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Used for both x and y. The widest item here, "Fullscreen", ends at 4 + 10 * 16 = 164.
constexpr int away = 600;  // a mouse position over no item

// lines and length replace the item's own values; x and y are the mouse position.
struct HitCase {
  int lines, length;
  int x, y;
  bool hit;
};
// The item starts at 4,4 with cells of 16. Four cells cover x from 4 to 67 (4 + 64 is already
// outside), and one line covers y from 4 to 19. A second line extends y to 35.
constexpr HitCase kHitCases[] = {
    {1, 4, 4, 4, true},  {1, 4, 67, 19, true}, {1, 4, 68, 4, false}, {1, 4, 4, 20, false}, {1, 4, 3, 4, false},
    {1, 4, 4, 3, false}, {2, 4, 4, 35, true},  {2, 4, 4, 36, false}, {1, 0, 4, 4, false},  // no cells, never under the
                                                                                           // mouse
};

TEST_F(MenuCheck, MouseTestIncludesUpperLeftEdgesOnly) {
  for (const auto& c : kHitCases) {
    SetUp();
    menuframe f{[&] {
      item("Done", 4, 4);
      // Overrides the size createmenuitem gave "Done", so the hit area depends on the case alone.
      menuitem[0].lines = c.lines;
      menuitem[0].length = c.length;
    }};
    f.run(c.x, c.y, 1);
    EXPECT_EQ(menuitem[0].highlight, c.hit ? highlighton : highlightnormal)
        << c.x << "," << c.y << " lines " << c.lines;
    EXPECT_EQ(menuitem[0].active, c.hit ? 1 : 0) << c.x << "," << c.y << " lines " << c.lines;
    f.run(c.x, c.y, 0);  // the button up: pointing alone only highlights
    if (c.hit) {
      EXPECT_EQ(menuitem[0].highlight, highlighton) << "latched";
    }
  }
}

// An item with no action stays active after the button or key is released. Only a fresh press
// somewhere else clears it, so the frames below alternate button up and button down with care.
TEST_F(MenuCheck, PlainItemLatchesUntilTheNextPressElsewhere) {
  menuframe f{[] {
    item("Done", 4, 4);
    setmenuitem(setitemkey, SDLK_ESCAPE);
    item("Other", 4, 40);
  }};
  f.run(10, 10, 0);
  EXPECT_EQ(menuitem[0].highlight, highlightpointed);
  EXPECT_EQ(menuitem[0].active, 0);
  f.run(10, 10, 1);
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(menuitem[0].prevactive, 1);
  f.run(away, away, 1);  // held and moved away: not a fresh press
  f.run(away, away, 0);
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(menuitem[0].highlight, highlighton);
  f.run(10, 10, 1);  // a press on the item itself keeps it
  EXPECT_EQ(menuitem[0].active, 1);
  // The button must come up for one frame, or the next line would count as holding it.
  f.run(away, away, 0);
  f.run(away, away, 1);  // a press on empty screen clears it
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(menuitem[0].highlight, highlightnormal);
  f.run(away, away, 0, {SDLK_ESCAPE});  // its key going down latches it again
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(menuitem[1].active, 0);
}

// The target goes from 0 to 1 on the click and back to 0 on the key. Each input is then held for
// two more frames, which must change nothing.
TEST_F(MenuCheck, ToggleFlipsOncePerPressOrKeyDown) {
  int fullscreen = 0;
  menuframe f{[&] {
    item("Fullscreen", 4, 4);
    setmenuitem(setitemtoggle, &fullscreen);
    setmenuitem(setitemkey, SDLK_f);
  }};
  f.run(10, 10, 1);
  EXPECT_EQ(fullscreen, 1);
  EXPECT_EQ(menuitem[0].highlight, highlighton) << "shown on in the frame of the click";
  // The action has already run and the item is inactive again, so a toggle does not latch. Its
  // highlight in later frames comes from the target.
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(menuitem[0].prevactive, 0);
  f.run(10, 10, 1);
  f.run(10, 10, 1);
  EXPECT_EQ(fullscreen, 1) << "holding the button toggles once";
  EXPECT_EQ(menuitem[0].highlight, highlighton) << "target on";
  f.run(away, away, 0, {SDLK_f});
  f.run(away, away, 0, {SDLK_f});
  f.run(away, away, 0, {SDLK_f});
  EXPECT_EQ(fullscreen, 0) << "holding the key toggles once";
  EXPECT_EQ(menuitem[0].highlight, highlightnormal);
}

// With key repeat, holding the key for three frames flips the target three times: 1, 0, 1. The
// frame with the key up leaves it at 1.
TEST_F(MenuCheck, KeyRepeatRunsTheActionInEveryFrameTheKeyIsHeld) {
  int value = 0;
  menuframe f{[&] {
    item("Up", 4, 4);
    setmenuitem(setitemtoggle, &value);
    setmenuitem(setitemkey, SDLK_UP);
    setmenuitem(setitemkeyrepeat);
  }};
  std::vector<int> seen;
  for (int n = 0; n < 3; ++n) {
    f.run(away, away, 0, {SDLK_UP});
    seen.push_back(value);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
  f.run(away, away, 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(menuitem[0].active, 0);
}

// A plain item would stay latched after its key is released; with key repeat it is active only
// while the key is down.
TEST_F(MenuCheck, KeyRepeatItemWithoutActionDoesNotLatch) {
  menuframe f{[] {
    item("Hold", 4, 4);
    setmenuitem(setitemkey, SDLK_h);
    setmenuitem(setitemkeyrepeat);
  }};
  f.run(away, away, 0, {SDLK_h});
  EXPECT_EQ(menuitem[0].active, 1);
  f.run(away, away, 0, {SDLK_h});
  EXPECT_EQ(menuitem[0].active, 1);
  f.run(away, away, 0);
  EXPECT_EQ(menuitem[0].active, 0);
}

// A choice is highlighted when the target equals its own value. Both items look chosen in the
// frame of the change: item 0 is compared while width is still 640, and item 1 is lit because it
// is active.
TEST_F(MenuCheck, ChoiceShowsChosenAndStoresItsValueOnItsKey) {
  int width = 640;
  menuframe f{[&] {
    item("1. 640x480", 4, 4);
    setmenuitem(setitemchoice, &width, 640);
    setmenuitem(setitemkey, SDLK_1);
    item("2. 800x600", 4, 20);
    setmenuitem(setitemchoice, &width, 800);
    setmenuitem(setitemkey, SDLK_2);
  }};
  f.run(away, away, 0);
  EXPECT_EQ(menuitem[0].highlight, highlighton);
  EXPECT_EQ(menuitem[1].highlight, highlightnormal);
  f.run(away, away, 0, {SDLK_2});
  EXPECT_EQ(width, 800);
  EXPECT_EQ(menuitem[1].active, 0);
  EXPECT_EQ(menuitem[1].highlight, highlighton);
  EXPECT_EQ(menuitem[0].highlight, highlighton) << "highlight was set before the action ran";
  f.run(away, away, 0, {SDLK_2});
  EXPECT_EQ(menuitem[0].highlight, highlightnormal);
}

// Does nothing, so the box stays open and no edit interferes while the focus is tested.
void quietaction() {}

TEST_F(MenuCheck, TextBoxFocusStopsShortcutsButNotClicks) {
  int fullscreen = 0;
  int number = 0;
  menuframe f{[&] {
    item("Fullscreen", 4, 4);
    setmenuitem(setitemtoggle, &fullscreen);
    setmenuitem(setitemkey, SDLK_f);
    item("Number  ", 4, 40);
    setmenuitem(setitemint, &number);
    setmenuitem(setitemaction, quietaction);  // keeps type 1 without editing
  }};
  // The box item starts at y 40 with its label on the first 16 units, so y 60 falls on the box
  // line below it.
  f.run(10, 60, 1, {SDLK_f});  // opens the box; the key still works in this frame
  EXPECT_EQ(menuitem[1].active, 1);
  EXPECT_EQ(fullscreen, 1);
  EXPECT_EQ(menuinputkeyboard, 1);
  f.run(10, 60, 0);
  // The frame before had no keys down, so this is a fresh key press and only the focus can be what
  // stops it.
  f.run(10, 60, 0, {SDLK_f});
  EXPECT_EQ(fullscreen, 1) << "shortcut ignored while the box holds the keyboard";
  EXPECT_EQ(menuitem[1].active, 1);
  EXPECT_EQ(menuitem[1].prevactive, 1);
  f.run(10, 60, 1);  // a press on the open box keeps it open
  EXPECT_EQ(menuitem[1].active, 1);
  EXPECT_EQ(menuitem[1].prevactive, 1);
  f.run(10, 10, 0);
  f.run(10, 10, 1);  // a click on the toggle works and takes the focus
  EXPECT_EQ(fullscreen, 0);
  EXPECT_EQ(menuitem[1].active, 0);
  EXPECT_EQ(menuinputkeyboard, 0);
}

// The first item has both a click and its shortcut in one frame, and neither may reach it. The
// second shows that inert items still take part in clearing.
TEST_F(MenuCheck, InertItemIsNeitherPointedAtNorActivatedButAPressStillClearsIt) {
  int fullscreen = 0;
  menuframe f{[&] {
    item("Fullscreen", 4, 4);
    setmenuitem(setitemtoggle, &fullscreen);
    setmenuitem(setitemkey, SDLK_f);
    setmenuitem(setitemhighlight, highlightinert);
    item("Label", 4, 40);
    setmenuitem(setitemhighlight, highlightinert);
  }};
  f.run(10, 10, 1, {SDLK_f});
  EXPECT_EQ(fullscreen, 0);
  EXPECT_EQ(menuitem[0].highlight, highlightinert);
  EXPECT_EQ(menuitem[0].active, 0);
  menuitem[1].active = 1;  // latched from an earlier frame
  f.run(10, 45, 0);
  EXPECT_EQ(menuitem[1].active, 1);
  EXPECT_EQ(menuitem[1].highlight, highlightinert);
  // The press is on the label itself, but an inert item cannot be pointed at, so it counts as a
  // press elsewhere.
  f.run(10, 45, 1);
  EXPECT_EQ(menuitem[1].active, 0);
}

TEST_F(MenuCheck, KeysOutsideTheTableNeverMatch) {
  for (int key : {-1, numofkeys, 100000, -100000}) {
    SetUp();
    menuframe f{[&] {
      item("Key", 4, 4);
      setmenuitem(setitemkey, key);
    }};
    f.run(away, away, 0);
    // Done after run, which would clear the keyboard again. checkmenuitems is then called directly
    // on the item that run built.
    std::memset(keyboard, 1, sizeof keyboard);  // every key went down
    std::memset(prevkeyboard, 0, sizeof prevkeyboard);
    checkmenuitems();
    EXPECT_EQ(menuitem[0].active, 0) << key;
  }
}

TEST_F(MenuCheck, ToggleOrChoiceWithoutTargetDoesNotCrash) {
  menuframe f{[] {
    item("Toggle", 4, 4);
    setmenuitem(setitemtoggle, static_cast<int*>(nullptr));
    item("Choice", 4, 20);
    setmenuitem(setitemchoice, static_cast<int*>(nullptr), 0);
  }};
  f.run(10, 10, 1);
  f.run(10, 10, 0);
  // y 25 lies on the choice, which covers 20 to 35. Its value is 0, yet with no target there is
  // nothing to compare or store.
  f.run(10, 25, 1);
  EXPECT_EQ(menuitem[0].highlight, highlightnormal);
  EXPECT_EQ(menuitem[1].highlight, highlighton);  // active in this frame only
  EXPECT_EQ(menuitem[1].active, 0);
}

// Actions that record the order in which they run and activate another item.
std::vector<int> ran;
// Index of the item the next action will activate, or -1 for none. It is used once, so a chain
// ends after one step.
int activates = -1;
// Records the item index times ten plus its prevactive flag: 20 means item 2 ran with prevactive
// still 0, in its first active frame.
void recordandactivate() {
  ran.push_back(currentmenuitem * 10 + menuitem[currentmenuitem].prevactive);
  if (activates >= 0) menuitem[activates].active = 1;
  activates = -1;
}

// Items are handled in one pass by rising index. Activating a later item takes effect in the same
// pass, while an earlier one has had its turn and waits for the next frame.
TEST_F(MenuCheck, ActionsRunInIndexOrderAndReachLaterItemsInTheSameFrame) {
  menuframe f{[] {
    for (int i = 0; i < 3; ++i) {
      item("Item", 4, 4 + i * 16);
      setmenuitem(setitemaction, recordandactivate);
      setmenuitem(setitemkey, SDLK_a + i);
    }
  }};
  ran.clear();
  activates = 2;
  f.run(away, away, 0, {SDLK_b});  // item 1 activates item 2, which runs in this frame
  EXPECT_EQ(ran, (std::vector<int>{10, 20}));
  // The pass leaves the counter at the number of items, one past the last index.
  EXPECT_EQ(currentmenuitem, 3);
  ran.clear();
  activates = 0;
  f.run(away, away, 0, {SDLK_c});  // item 2 activates item 0, which runs in the next frame
  EXPECT_EQ(ran, (std::vector<int>{20}));
  EXPECT_EQ(menuitem[0].active, 1);
  // No input at all: item 0 runs because its active flag survived the rebuild.
  f.run(away, away, 0);
  EXPECT_EQ(ran, (std::vector<int>{20, 0}));
  EXPECT_EQ(menuitem[0].active, 0);
}

// The count is 0 after SetUp, so the active text box in slot 0 is past the end: it must neither
// take the keyboard nor be cleared by the press.
TEST_F(MenuCheck, NoItemsOnlyResetsTheCounters) {
  currentmenuitem = 7;
  menuinputkeyboard = 1;
  menuitem[0].active = 1;
  menuitem[0].type = 1;
  mouse.leftbutton = 1;
  checkmenuitems();
  EXPECT_EQ(currentmenuitem, 0);
  EXPECT_EQ(menuinputkeyboard, 0);
  EXPECT_EQ(menuitem[0].active, 1);
}

// Both actions work on the item that currentmenuitem selects, here slot 4. Starting from 2 shows
// that only the lowest bit flips, 2 to 3 and back, while menuset replaces the whole value.
TEST(MenuActions, ToggleFlipsTheLowestBitAndSetStoresTheValue) {
  int target = 2;
  std::memset(menuitem, 0, sizeof menuitem);
  menuitem[4].target = &target;
  menuitem[4].setvalue = -7;
  currentmenuitem = 4;
  menutoggle();
  EXPECT_EQ(target, 3);
  menutoggle();
  EXPECT_EQ(target, 2);
  menuset();
  EXPECT_EQ(target, -7);
}

}  // namespace
