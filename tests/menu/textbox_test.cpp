// textbox_test.cpp: text boxes edited through the real menu table and check, with the keyboard and mouse
// snapshots set frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "input/input.h"
#include "menu/menu.h"

namespace {

constexpr int kshift = 304, kleft = 276, kright = 275, khome = 278, kend = 279, kinsert = 277;
constexpr int kreturn = 13, kescape = 27, ktab = 9, kbackspace = 8, kdelete = 127, kkpperiod = 266;

// A box at (100, 200), cells of 16 units: its box line runs from y 216 to 231, cell k from 100 + 16k.
constexpr int boxx = 100, boxy = 200, cell = 16;
constexpr int boxliney = boxy + cell + 4;
int cellx(int k) {
  return boxx + k * cell + 5;
}

struct mousestate {
  int x = 600, y = 470;  // away from every item
  int down = 0;
};
mousestate away() {
  return {};
}
mousestate at(int x, int y, int down = 1) {
  return {x, y, down};
}

class TextBox : public ::testing::Test {
 protected:
  std::function<void()> build;  // creates this test's items, every frame

  void SetUp() override {
    std::memset(keyboard, 0, sizeof keyboard);
    std::memset(prevkeyboard, 0, sizeof prevkeyboard);
    mouse = prevmouse = mousetype{};
    resetmenuitems();
    numofmenuitems = 0;
    menuinputkeyboard = 0;
    menuinputinsert = 0;
    std::memset(menuinput, 0, sizeof menuinput);
    menuinputcursorpos = menuinputselectpos = 0;
  }

  // One frame: the snapshots move on, the given keys are down, the items are rebuilt and checked.
  void frame(const std::vector<int>& keys = {}, mousestate m = away()) {
    std::memcpy(prevkeyboard, keyboard, sizeof keyboard);
    std::memset(keyboard, 0, sizeof keyboard);
    for (int k : keys) keyboard[k] = 1;
    prevmouse = mouse;
    mouse.x = m.x;
    mouse.y = m.y;
    mouse.leftbutton = m.down;
    numofmenuitems = 0;
    build();
    checkmenuitems();
  }
  // Keys pressed together in one frame and released in the next.
  void tap(const std::vector<int>& keys) {
    frame(keys);
    frame();
  }
  void typetext(const char* text) {
    for (const char* c = text; *c; ++c) tap({*c});
  }
  void clickcell(int k) {
    frame({}, at(cellx(k), boxliney));
    frame({}, at(cellx(k), boxliney, 0));
  }
  std::string input() const { return menuinput; }
};

void textbox(const char* label, int x, int y) {
  createmenuitem(label, x, y, cell, 1, 1, 1, 1);
}

//--------------------------------------------------------------------------- opening

TEST_F(TextBox, ClickOpensAtTheClickedCellWithoutSelection) {
  int value = 1234;
  build = [&] {
    textbox("Number: ", boxx, boxy);
    setmenuitem(setitemint, &value);
  };
  frame({}, at(cellx(2), boxliney));
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(input(), "1234");
  EXPECT_EQ(menuinputcursorpos, 2);
  EXPECT_EQ(menuinputselectpos, 2);
  frame({}, at(cellx(2), boxliney, 0));
  typetext("5");
  EXPECT_EQ(input(), "12534");
  EXPECT_EQ(value, 12534);
}

TEST_F(TextBox, ClickPastTheTextOrLeftOfTheBoxIsClampedToTheText) {
  unsigned value = 42;
  build = [&] {
    textbox("Unsigned", boxx, boxy);
    setmenuitem(setitemunsigned, &value);
  };
  frame({}, at(cellx(6), boxliney));
  EXPECT_EQ(menuinputcursorpos, 2);
  EXPECT_EQ(menuinputselectpos, 2);
  // Dragging to the left of the box while the button stays down selects back to the start.
  frame({}, at(boxx - 40, boxliney));
  EXPECT_EQ(menuinputcursorpos, 0);
  EXPECT_EQ(menuinputselectpos, 2);
  frame({}, away());  // the button goes up: nothing moves
  EXPECT_EQ(menuinputcursorpos, 0);
  typetext("7");
  EXPECT_EQ(value, 7u);
}

TEST_F(TextBox, ShortcutOpensWithTheWholeTextSelectedAndIsNotTyped) {
  int value = 1234;
  build = [&] {
    textbox("Number: ", boxx, boxy);
    setmenuitem(setitemint, &value);
    setmenuitem(setitemkey, 'k');
  };
  // The opening frame also has Return going down; neither key acts, then or while Return stays held.
  frame({'k', kreturn});
  frame({'k', kreturn});
  frame({kreturn});
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(input(), "1234");
  EXPECT_EQ(menuinputselectpos, 0);
  EXPECT_EQ(menuinputcursorpos, 4);
  frame();
  tap({'k'});  // the box holds the keyboard now, so the shortcut is typed like any letter
  EXPECT_EQ(input(), "k");
  EXPECT_EQ(value, 1234);  // "k" does not scan as a number
}

TEST_F(TextBox, FloatIsRewrittenWithSixSignificantDigitsJustByOpening) {
  float value = 1.2345678f;
  build = [&] {
    textbox("Float:  ", boxx, boxy);
    setmenuitem(setitemfloat, &value);
    setmenuitem(setitemkey, 'f');
  };
  tap({'f'});
  tap({kescape});
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(value, 1.23457f);
}

//--------------------------------------------------------------------------- editing

// Sequences of key frames applied to a string box of 16 cells holding "abc", opened by a click on a cell.
struct EditCase {
  const char* name;
  int clickcell;
  int overwrite;
  std::vector<std::vector<int>> taps;
  const char* want;
  int wantcursor;
  int wantanchor;
};

const std::vector<EditCase> kEditCases = {
    {"insert in the middle", 1, 0, {{'x'}}, "axbc", 2, 2},
    {"overwrite in the middle", 1, 1, {{'x'}}, "axc", 2, 2},
    {"insert at the end appends", 3, 0, {{'x'}}, "abcx", 4, 4},
    {"overwrite at the end appends", 3, 1, {{'x'}}, "abcx", 4, 4},
    {"Insert key switches to overwrite", 1, 0, {{kinsert}, {'x'}}, "axc", 2, 2},
    {"shift selects the last letter, typing replaces it", 3, 0, {{kshift, kleft}, {'x'}}, "abx", 3, 3},
    {"shift with Home selects to the start", 2, 0, {{kshift, khome}}, "abc", 0, 2},
    {"Home without shift drops the selection", 2, 0, {{kshift, khome}, {khome}}, "abc", 0, 0},
    {"End with shift selects to the end", 1, 0, {{kshift, kend}, {kdelete}}, "a", 1, 1},
    {"Right without shift collapses a selection", 0, 0, {{kshift, kright}, {kright}}, "abc", 2, 2},
    {"arrows stop at both ends", 0, 0, {{kleft}, {kend}, {kright}}, "abc", 3, 3},
    {"Backspace at the start does nothing", 0, 0, {{kbackspace}}, "abc", 0, 0},
    {"Backspace removes the letter before the cursor", 2, 0, {{kbackspace}}, "ac", 1, 1},
    {"Delete at the end does nothing", 3, 0, {{kdelete}}, "abc", 3, 3},
    {"Delete removes the letter at the cursor", 1, 0, {{kdelete}}, "ac", 1, 1},
    {"keypad period deletes forward", 0, 0, {{kkpperiod}}, "bc", 0, 0},
    {"Backspace with a selection deletes just the selection",
     3,
     0,
     {{kshift, kleft}, {kshift, kleft}, {kbackspace}},
     "a",
     1,
     1},
    {"Delete with a selection deletes just the selection", 0, 0, {{kshift, kright}, {kdelete}}, "bc", 0, 0},
    {"shift gives capitals and symbols", 3, 0, {{kshift, 'q'}, {kshift, '2'}, {kshift, 39}}, "abcQ@\"", 6, 6},
    {"keypad digits with shift act as the digit row", 3, 0, {{kshift, 257, '1'}, {kshift, 265, '9'}}, "abc!(", 5, 5},
};

TEST_F(TextBox, EditingSequences) {
  for (const EditCase& c : kEditCases) {
    SetUp();
    char text[32] = "abc";
    build = [&] {
      textbox("String:         ", boxx, boxy);
      setmenuitem(setitemstring, text, static_cast<int>(sizeof text));
    };
    menuinputinsert = c.overwrite;
    clickcell(c.clickcell);
    for (const auto& keys : c.taps) tap(keys);
    frame();
    EXPECT_EQ(input(), c.want) << c.name;
    EXPECT_STREQ(text, c.want) << c.name;
    EXPECT_EQ(menuinputcursorpos, c.wantcursor) << c.name;
    EXPECT_EQ(menuinputselectpos, c.wantanchor) << c.name;
    EXPECT_EQ(menuitem[0].active, 1) << c.name;
  }
}

TEST_F(TextBox, HeldKeysActOnce) {
  char text[32] = "abc";
  build = [&] {
    textbox("String:         ", boxx, boxy);
    setmenuitem(setitemstring, text);
  };
  clickcell(3);
  for (int key : {int{'x'}, kbackspace, kleft}) {
    for (int i = 0; i < 4; ++i) frame({key});
    frame();
  }
  EXPECT_STREQ(text, "abc");  // x typed once, then one Backspace
  EXPECT_EQ(menuinputcursorpos, 2);
}

TEST_F(TextBox, TextStaysShorterThanTheBox) {
  char text[8] = "";
  build = [&] {
    textbox("Name", boxx, boxy);  // four cells: three characters
    setmenuitem(setitemstring, text, static_cast<int>(sizeof text));
  };
  clickcell(0);
  typetext("abcd");
  EXPECT_STREQ(text, "abc");
  tap({kshift, kleft});
  typetext("xy");  // x replaces the selected c, y finds the box full
  EXPECT_STREQ(text, "abx");
  menuinputinsert = 1;
  tap({khome});
  typetext("z");  // overwriting does not get round the limit
  EXPECT_STREQ(text, "abx");
}

TEST_F(TextBox, NumbersThatDoNotScanLeaveTheTarget) {
  int value = 55;
  build = [&] {
    textbox("Number: ", boxx, boxy);
    setmenuitem(setitemint, &value);
  };
  clickcell(2);
  tap({kbackspace});
  EXPECT_EQ(value, 5);
  tap({kbackspace});
  EXPECT_EQ(input(), "");
  EXPECT_EQ(value, 5);
  tap({'-'});
  EXPECT_EQ(value, 5);
  typetext("12a");
  EXPECT_EQ(value, -12);
}

TEST_F(TextBox, ReturnAndEscapeCloseAndKeepTheTypedValue) {
  for (int closer : {kreturn, kescape}) {
    SetUp();
    int value = 9;
    build = [&] {
      textbox("Number: ", boxx, boxy);
      setmenuitem(setitemint, &value);
      setmenuitem(setitemkey, 'n');
    };
    tap({'n'});
    typetext("31");
    tap({closer});
    EXPECT_EQ(menuitem[0].active, 0);
    EXPECT_EQ(menuinputkeyboard, 0);
    EXPECT_EQ(value, 31);
    typetext("5");  // closed: nothing is typed any more
    EXPECT_EQ(value, 31);
  }
}

// The key that closes a box is not also a shortcut in that frame, nor while it stays held: "Done"
// (key 27) and an item on Return stay as they were. Pressed again, it reaches them.
TEST_F(TextBox, TheKeyThatClosesABoxActivatesNothingElse) {
  for (int closer : {kescape, kreturn}) {
    SetUp();
    int value = 9, flag = 0;
    build = [&] {
      textbox("Done", 4, 4);
      setmenuitem(setitemkey, kescape);
      textbox("Number: ", boxx, boxy);
      setmenuitem(setitemint, &value);
      textbox("Enter", 400, 20);
      setmenuitem(setitemtoggle, &flag);
      setmenuitem(setitemkey, kreturn);
    };
    clickcell(0);
    ASSERT_EQ(menuitem[1].active, 1);
    frame({closer});
    EXPECT_EQ(menuitem[1].active, 0) << closer;
    EXPECT_EQ(menuitem[0].active, 0) << closer << " closed the box and activated Done";
    EXPECT_EQ(flag, 0) << closer << " closed the box and toggled the item on Return";
    frame({closer});  // held: no fresh key
    frame();
    EXPECT_EQ(menuitem[0].active, 0) << closer;
    EXPECT_EQ(flag, 0) << closer;
    frame({closer});  // a fresh press with no box open
    EXPECT_EQ(closer == kescape ? menuitem[0].active : flag, 1) << closer;
  }
}

// A fresh press that hits no item closes the open box; nothing typed afterwards reaches it.
TEST_F(TextBox, PressOnEmptyScreenClosesTheBox) {
  int value = 12;
  build = [&] {
    textbox("Number: ", boxx, boxy);
    setmenuitem(setitemint, &value);
  };
  clickcell(2);
  ASSERT_EQ(menuitem[0].active, 1);
  frame({}, at(600, 470));
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(menuinputkeyboard, 0);
  frame({}, at(600, 470, 0));
  typetext("5");
  EXPECT_EQ(value, 12);
  EXPECT_EQ(menuitem[0].active, 0);
}

//--------------------------------------------------------------------------- Tab

TEST_F(TextBox, TabGoesToTheNextBoxAndSelectsItsText) {
  int first = 1, second = 1234;
  build = [&] {
    textbox("First:  ", boxx, boxy);
    setmenuitem(setitemint, &first);
    textbox("Second: ", boxx, boxy + 64);
    setmenuitem(setitemint, &second);
  };
  clickcell(0);
  tap({ktab});
  EXPECT_EQ(menuitem[0].active, 0);
  EXPECT_EQ(menuitem[1].active, 1);
  EXPECT_EQ(input(), "1234");  // opened later in the same frame
  EXPECT_EQ(menuinputselectpos, 0);
  EXPECT_EQ(menuinputcursorpos, 4);
  typetext("7");
  EXPECT_EQ(second, 7);
  EXPECT_EQ(first, 1);
}

TEST_F(TextBox, TabFromTheLastBoxWrapsToTheFirst) {
  int a = 10, b = 20, flag = 0;
  build = [&] {
    textbox("A:      ", boxx, boxy);
    setmenuitem(setitemint, &a);
    textbox("Toggle", 400, 20);
    setmenuitem(setitemtoggle, &flag);
    textbox("B:      ", boxx, boxy + 64);
    setmenuitem(setitemint, &b);
  };
  frame({}, at(cellx(1), boxliney + 64));
  frame();
  ASSERT_EQ(menuitem[2].active, 1);
  frame({ktab});
  EXPECT_EQ(menuitem[2].active, 0);
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(input(), "20");  // the first box opens in the next frame
  frame();
  EXPECT_EQ(input(), "10");
  EXPECT_EQ(menuinputcursorpos, 2);
  EXPECT_EQ(menuinputselectpos, 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(b, 20);
}

TEST_F(TextBox, TabWithASingleBoxKeepsEditing) {
  for (int slot : {0, 2}) {
    SetUp();
    int value = 123;
    build = [&] {
      for (int i = 0; i < slot; ++i) createmenuitem("label", 400, 20 * i, cell, 1, 1, 1, 1);
      textbox("Number: ", boxx, boxy);
      setmenuitem(setitemint, &value);
    };
    clickcell(1);
    tap({ktab});
    EXPECT_EQ(menuitem[slot].active, 1) << slot;
    EXPECT_EQ(menuitem[slot].prevactive, 1) << slot;  // not reopened
    EXPECT_EQ(menuinputcursorpos, 1) << slot;
    typetext("9");
    EXPECT_EQ(value, 1923) << slot;
  }
}

// Return or Escape going down with Tab: Tab moves the focus first, then the closing key ends the
// box it was typed in. With another box the focus lands there; alone, the box closes.
TEST_F(TextBox, ReturnOrEscapeWithTabInOneFrame) {
  struct {
    const char* what;
    int closer;
    int boxes;  // 1 or 2
    int slot;   // where the first box lies
    int want0;  // active of the first box afterwards
    int want1;  // of the second, when there is one
  } cases[] = {
      {"Return and Tab, two boxes", kreturn, 2, 0, 0, 1},
      {"Escape and Tab, two boxes", kescape, 2, 0, 0, 1},
      {"Return and Tab, one box in slot 0", kreturn, 1, 0, 0, 0},
      {"Escape and Tab, one box in slot 2", kescape, 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    int first = 1, second = 2345;
    build = [&] {
      for (int i = 0; i < c.slot; ++i) createmenuitem("label", 400, 20 * i, cell, 1, 1, 1, 1);
      textbox("First:  ", boxx, boxy);
      setmenuitem(setitemint, &first);
      if (c.boxes == 2) {
        textbox("Second: ", boxx, boxy + 64);
        setmenuitem(setitemint, &second);
      }
    };
    clickcell(1);
    typetext("7");
    frame({c.closer, ktab});
    EXPECT_EQ(menuitem[c.slot].active, c.want0) << c.what;
    EXPECT_EQ(first, 17) << c.what;
    if (c.boxes == 2) {
      EXPECT_EQ(menuitem[c.slot + 1].active, c.want1) << c.what;
      EXPECT_EQ(input(), "2345") << c.what << ": the second box opened with its whole text selected";
      EXPECT_EQ(menuinputselectpos, 0) << c.what;
      EXPECT_EQ(menuinputcursorpos, 4) << c.what;
    }
    frame();
    EXPECT_EQ(menuinputkeyboard, c.want0 || c.want1) << c.what;
  }
}

//--------------------------------------------------------------------------- bounds

TEST_F(TextBox, StringTargetIsReadAndWrittenOnlyWithinItsSize) {
  struct {
    char text[8];
    char guard[8];
  } target;
  std::memcpy(target.text, "abcdefgh", 8);  // no terminator within its 8 bytes
  std::memset(target.guard, 'Q', sizeof target.guard);
  build = [&] {
    textbox("Str ", boxx, boxy);
    setmenuitem(setitemstring, target.text, static_cast<int>(sizeof target.text));
  };
  clickcell(1);
  EXPECT_EQ(input(), "abcdefgh");
  EXPECT_EQ(std::string(target.text, 8), std::string("abcdefg\0", 8));
  tap({kdelete});
  EXPECT_STREQ(target.text, "acdefgh");
  EXPECT_EQ(std::string(target.guard, 8), "QQQQQQQQ");
}

TEST_F(TextBox, LongStringTargetKeepsWithinTheRoomItHeld) {
  struct {
    char text[40];
    char guard[8];
  } target;
  std::memset(&target, 'Q', sizeof target);
  std::memcpy(target.text, "abcdefghijklmnopqrst", 21);  // longer than its box of 8 cells
  build = [&] {
    textbox("Long:   ", boxx, boxy);
    setmenuitem(setitemstring, target.text);
  };
  clickcell(0);
  EXPECT_EQ(input(), "abcdefghijklmnopqrst");
  tap({kdelete});
  EXPECT_STREQ(target.text, "bcdefghijklmnopqrst");
  EXPECT_EQ(target.text[21], 'Q');
  typetext("x");  // the box is full, the text stays as it is
  EXPECT_STREQ(target.text, "bcdefghijklmnopqrst");
}

TEST_F(TextBox, UnterminatedStringWithoutSizeIsReadUpTo255Characters) {
  struct {
    char text[255];
    char guard[16];
  } target;
  std::memset(target.text, 'a', sizeof target.text);
  std::memset(target.guard, 'Q', sizeof target.guard);
  build = [&] {
    textbox("Text:   ", boxx, boxy);
    setmenuitem(setitemstring, target.text);
  };
  clickcell(0);
  EXPECT_EQ(input(), std::string(255, 'a'));
  EXPECT_EQ(std::string(target.text), std::string(254, 'a'));
  EXPECT_EQ(std::string(target.guard, 16), std::string(16, 'Q'));
  tap({kdelete});  // editing works within the first 192 characters
  EXPECT_EQ(input(), std::string(191, 'a'));
  EXPECT_EQ(std::string(target.text), std::string(191, 'a'));
}

// A terminated text of 255 characters is the longest a string target may hold; opening its box
// and closing it again keeps every character, with or without a stated size.
TEST_F(TextBox, LongestLegalStringSurvivesOpeningAndClosing) {
  for (int size : {0, 256}) {
    SetUp();
    struct {
      char text[256];
      char guard[16];
    } target;
    std::memset(target.text, 'a', 255);
    target.text[254] = 'z';
    target.text[255] = 0;
    std::memset(target.guard, 'Q', sizeof target.guard);
    build = [&] {
      textbox("Text:   ", boxx, boxy);
      if (size) setmenuitem(setitemstring, target.text, size);
      if (!size) setmenuitem(setitemstring, target.text);
      setmenuitem(setitemkey, 'k');
    };
    tap({'k'});
    EXPECT_EQ(input(), std::string(254, 'a') + "z") << "size " << size;
    tap({kescape});
    EXPECT_EQ(menuitem[0].active, 0) << "size " << size;
    EXPECT_EQ(std::string(target.text), std::string(254, 'a') + "z") << "size " << size;
    EXPECT_EQ(std::string(target.guard, 16), std::string(16, 'Q')) << "size " << size;
  }
}

TEST_F(TextBox, BoxOnItsLabelLineMeasuresClicksFromWhereTheBoxStarts) {
  int value = 1234;
  build = [&] {
    textbox("N:", boxx, boxy);
    setmenuitem(setitemint, &value);
    menuitem[0].lines = 1;
    menuitem[0].length = 8;  // label of two cells, then the box
  };
  frame({}, at(boxx + 2 * cell + 3 * cell + 5, boxy + 4));
  EXPECT_EQ(menuinputcursorpos, 3);
}

TEST_F(TextBox, ZeroCellSizeDoesNotFault) {
  int value = 77;
  build = [&] {
    createmenuitem("Zero", boxx, boxy, 0, 1, 1, 1, 1);
    setmenuitem(setitemint, &value);
    setmenuitem(setitemkey, 'z');
  };
  // Opened by its key while the button goes down: the click column has no cells to count.
  frame({'z'}, at(boxx + 40, boxy));
  EXPECT_EQ(menuitem[0].active, 1);
  EXPECT_EQ(menuinputcursorpos, 0);
  EXPECT_EQ(menuinputselectpos, 0);
  frame({}, at(boxx + 80, boxy));
  EXPECT_EQ(menuinputcursorpos, 0);
  EXPECT_EQ(value, 77);
}

//--------------------------------------------------------------------------- the editing functions on their own

struct LetterCase {
  std::vector<int> keys;
  std::vector<int> prevkeys;
  int repeat;
  int classes;
  int want;
};

const std::vector<LetterCase> kLetterCases = {
    {{'a'}, {}, 0, 255, 'a'},
    {{'a'}, {'a'}, 0, 255, -1},  // held, no repeat
    {{'a'}, {'a'}, 1, 255, 'a'},
    {{'a', kshift}, {}, 0, 1, 'A'},
    {{'a', 'z'}, {}, 0, 255, 'z'},  // the last key tested wins
    {{'a', '5'}, {}, 0, 255, '5'},
    {{'5'}, {}, 0, 1, -1},  // digits need class 2
    {{'5', kshift}, {}, 0, 2, -1},
    {{'5', kshift}, {}, 0, 32, '%'},
    {{'0', kshift}, {}, 0, 32, ')'},
    {{46}, {}, 0, 4, '.'},
    {{46}, {}, 0, 251, -1},
    {{46, kshift}, {}, 0, 32, '>'},
    {{45}, {}, 0, 16, '-'},
    {{45}, {}, 0, 32, '-'},
    {{45, kshift}, {}, 0, 32, '_'},
    {{92, kshift}, {}, 0, 32, '|'},
    {{92}, {}, 0, 32, '\\'},
    {{39}, {}, 0, 32, '\''},
    {{32, kshift}, {}, 0, 8, ' '},
    {{32}, {}, 0, 247, -1},
    {{kdelete}, {}, 0, 0, 9},
    {{kkpperiod, kshift}, {}, 0, 0, 9},
    {{kbackspace}, {kbackspace}, 1, 0, 10},
    {{kreturn}, {}, 0, 0, 11},
    {{kescape}, {}, 0, 0, 11},
    {{kreturn}, {kreturn}, 1, 255, -1},  // Return, Escape and Tab act only when they go down
    {{ktab}, {ktab}, 1, 255, -1},
    {{kreturn, ktab}, {}, 0, 255, 12},
    {{'a', kdelete}, {}, 0, 255, 9},
    {{273, 274, 301}, {}, 0, 255, -1},
};

TEST(GetInputLetter, KeyTable) {
  for (const LetterCase& c : kLetterCases) {
    std::memset(keyboard, 0, sizeof keyboard);
    std::memset(prevkeyboard, 0, sizeof prevkeyboard);
    for (int k : c.keys) keyboard[k] = 1;
    for (int k : c.prevkeys) prevkeyboard[k] = 1;
    std::strcpy(menuinput, "");
    EXPECT_EQ(getinputletter(c.repeat, c.classes), c.want) << "first key " << c.keys[0] << " classes " << c.classes;
  }
  std::memset(keyboard, 0, sizeof keyboard);
}

TEST(GetInputLetter, CursorKeysClampAndToggleInsert) {
  std::memset(keyboard, 0, sizeof keyboard);
  std::memset(prevkeyboard, 0, sizeof prevkeyboard);
  std::strcpy(menuinput, "abcd");
  menuinputcursorpos = 90;
  menuinputselectpos = -7;
  EXPECT_EQ(getinputletter(0, 255), -1);
  EXPECT_EQ(menuinputcursorpos, 4);
  EXPECT_EQ(menuinputselectpos, 0);
  const int mode = menuinputinsert;
  keyboard[kinsert] = 1;
  getinputletter(0, 255);
  EXPECT_EQ(menuinputinsert, 1 - mode);
  getinputletter(0, 255);  // prevkeyboard was not moved on, so Insert goes down again
  EXPECT_EQ(menuinputinsert, mode);
  keyboard[kinsert] = 0;
  keyboard[kleft] = keyboard[kshift] = 1;
  getinputletter(1, 255);
  getinputletter(1, 255);
  EXPECT_EQ(menuinputcursorpos, 2);
  EXPECT_EQ(menuinputselectpos, 0);
  std::memset(keyboard, 0, sizeof keyboard);
}

TEST(AddMenuInputChar, StopsAt192AndKeepsTheTextTerminated) {
  std::memset(menuinput, 'z', sizeof menuinput);  // garbage beyond the text too
  std::memset(menuinput, 'a', 191);
  menuinput[191] = 0;
  menuinputinsert = 1;
  menuinputcursorpos = menuinputselectpos = 191;
  addmenuinputchar('b');  // overwrite mode at the end appends
  EXPECT_EQ(std::string(menuinput), std::string(191, 'a') + "b");
  EXPECT_EQ(menuinputcursorpos, 192);
  addmenuinputchar('c');
  EXPECT_EQ(std::string(menuinput), std::string(191, 'a') + "b");
  EXPECT_EQ(menuinputcursorpos, 192);

  menuinputinsert = 0;
  std::strcpy(menuinput, "ab");
  menuinputcursorpos = -3;  // clamped, never written before the buffer
  addmenuinputchar(0x178);  // only the low byte is stored
  EXPECT_STREQ(menuinput, "xab");
  EXPECT_EQ(menuinputselectpos, 1);
}

TEST(DeleteSelectedText, CutsToTheEditingRangeAndClampsTheCursor) {
  std::memset(menuinput, 'a', 250);
  menuinput[250] = 0;
  menuinputselectpos = 200;
  menuinputcursorpos = 1000;
  EXPECT_EQ(deleteselectedtext(), 1);
  EXPECT_EQ(std::string(menuinput), std::string(192, 'a'));
  EXPECT_EQ(menuinputcursorpos, 192);
  EXPECT_EQ(menuinputselectpos, 192);
  EXPECT_EQ(std::strlen(menuinput + 193), 0u);  // nothing of the old text left past the terminator

  std::strcpy(menuinput, "hello");
  menuinputcursorpos = menuinputselectpos = 2;
  EXPECT_EQ(deleteselectedtext(), 0);
  EXPECT_STREQ(menuinput, "hello");
  menuinputselectpos = 4;
  EXPECT_EQ(deleteselectedtext(), 1);
  EXPECT_STREQ(menuinput, "heo");
  EXPECT_EQ(menuinputcursorpos, 2);

  std::memset(menuinput, 'q', sizeof menuinput);  // no terminator at all
  menuinputcursorpos = menuinputselectpos = 0;
  deleteselectedtext();
  EXPECT_EQ(std::string(menuinput), std::string(192, 'q'));
}

// An index outside the table touches nothing: not the table, not the edit state. The edit buffer
// is all guard bytes without a terminator and the cursors lie outside the text, so any load,
// clamp, key or write-back would show.
TEST(MenuTextBox, IgnoresAnItemIndexOutsideTheTable) {
  static menuitemtype tablebefore[maxmenuitems];
  std::memset(menuitem, 0x5A, sizeof menuitem);
  for (menuitemtype& item : menuitem) {
    item.target = nullptr;
    item.action = nullptr;
  }
  std::memcpy(tablebefore, menuitem, sizeof menuitem);
  std::memset(menuinput, 'G', sizeof menuinput);
  std::memset(menuinputtemp, 'T', sizeof menuinputtemp);
  std::memset(keyboard, 0, sizeof keyboard);
  keyboard['a'] = 1;  // a key that any editing would type
  numofmenuitems = 3;
  for (int index : {-1, maxmenuitems, 100000}) {
    menuinputcursorpos = 300;
    menuinputselectpos = -5;
    currentmenuitem = index;
    menutextbox();
    ASSERT_EQ(std::count(menuinput, std::end(menuinput), 'G'), 256) << "guard bytes of menuinput, index " << index;
    ASSERT_EQ(std::count(menuinputtemp, std::end(menuinputtemp), 'T'), 256)
        << "guard bytes of menuinputtemp, index " << index;
    ASSERT_EQ(menuinputcursorpos, 300) << "index " << index;
    ASSERT_EQ(menuinputselectpos, -5) << "index " << index;
    ASSERT_EQ(std::memcmp(menuitem, tablebefore, sizeof menuitem), 0) << "index " << index;
    ASSERT_EQ(currentmenuitem, index);
  }
  std::memset(keyboard, 0, sizeof keyboard);
  std::memset(menuitem, 0, sizeof menuitem);
  std::memset(menuinput, 0, sizeof menuinput);
  numofmenuitems = 0;
  currentmenuitem = 0;
}

}  // namespace
