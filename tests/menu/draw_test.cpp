// draw_test.cpp: key names, label brightness, shortcut letters and text boxes as OpenGL draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"
#include "input/input.h"
#include "menu/menu.h"

namespace {

// One character cell as it reached OpenGL, back in interface units.
struct cell {
  // Upper left corner and width, rounded to whole units because feedback returns floats. The
  // height is not kept.
  int u, v, size;
  float r, g, b, a;
  // Character code. 127 is the cell that box backgrounds, selections and the insert cursor are
  // drawn with.
  int ch;
};

// drawtext sends each character as one quad, which feedback returns as two triangles.
std::vector<cell> drawncells() {
  std::vector<cell> cells;
  // The cells stay in drawing order, and the tests index into it. For a text box that is label,
  // box cells, value or edit text, then selection and cursor.
  for (const feedbackcell& c : quadcells(capturepolygons(drawmenuitems)))
    cells.push_back({static_cast<int>(std::lround(c.left)), static_cast<int>(std::lround(c.top)),
                     static_cast<int>(std::lround(c.right - c.left)), c.r, c.g, c.b, c.a, c.code});
  return cells;
}

// Stops at the last cell, so a count such as 100 or 1000 means everything from that position on.
std::string textof(const std::vector<cell>& cells, size_t from, size_t count) {
  std::string s;
  for (size_t i = from; i < from + count && i < cells.size(); ++i) s += static_cast<char>(cells[i].ch);
  return s;
}

// Each test draws in its own 640x480 context with an empty menu. Nothing here runs checkmenuitems,
// so tests set highlight and active by hand.
class MenuDraw : public ::testing::Test {
 protected:
  // Fills the key names, which the shortcut letter in a label is looked up by. Once for the suite
  // is enough.
  static void SetUpTestSuite() { setupmenuitems(); }
  void SetUp() override {
    // A failure here ends SetUp and skips the test body, so nothing is drawn without a context.
    ASSERT_TRUE(makeglcontext(640, 480));
    windowinfo.width = 640;
    windowinfo.height = 480;
    setuptextdisplay();
    std::memset(menuitem, 0, sizeof menuitem);
    numofmenuitems = 0;
    std::memset(menuinput, 0, sizeof menuinput);
    menuinputcursorpos = menuinputselectpos = menuinputinsert = 0;
  }
  void TearDown() override { freeglcontext(); }
};

// Three different values, so swapped channels would show, and all below 1, so a wrong factor is
// not hidden by clamping.
constexpr float red = 0.8f, green = 0.4f, blue = 0.2f;

// The factor scales the colour alone; alpha is compared as given.
void expectcolour(const cell& c, float factor, float alpha, const std::string& what) {
  EXPECT_FLOAT_EQ(c.r, red * factor) << what;
  EXPECT_FLOAT_EQ(c.g, green * factor) << what;
  EXPECT_FLOAT_EQ(c.b, blue * factor) << what;
  EXPECT_FLOAT_EQ(c.a, alpha) << what;
}

struct LabelCase {
  const char* text;
  int key;
  int highlight;
  int full;  // index of the character at full colour, -1 none
};
// The marked letter is the first one that equals the key's one-letter name, ignoring case. In "Low
// Texture Detail" that is the D at index 12. Keys with longer names, no name or a number outside
// the table mark nothing.
constexpr LabelCase kLabelCases[] = {
    {"1. 640x480", SDLK_1, highlightnormal, 0},
    {"1. 640x480", SDLK_1, highlightpointed, 0},
    {"Mouse Unlocked", SDLK_m, highlightnormal, 0},
    {"Text", SDLK_t, highlightnormal, 0},  // the final t stays dim
    {"Low Texture Detail", SDLK_d, highlightnormal, 12},
    {"fullscreen", SDLK_f, highlightnormal, 0},   // lower case matches the key name
    {"Done", SDLK_ESCAPE, highlightnormal, -1},   // no name
    {"Sound", SDLK_SPACE, highlightnormal, -1},   // a five-letter name marks nothing
    {"Sound", SDLK_LSHIFT, highlightnormal, -1},  // "Shift" also begins with S
    {"Nothing here", SDLK_z, highlightnormal, -1},
    {"Fullscreen", SDLK_f, highlightinert, -1},  // inert
    {"Fullscreen", SDLK_f, highlighton, 0},      // active: all at full colour anyway
    {"Fullscreen", 400, highlightnormal, -1},    // a key past the table
    {"Fullscreen", -1, highlightnormal, -1},
};

TEST_F(MenuDraw, LabelIsDimmedByHighlightExceptTheShortcutLetter) {
  for (const auto& c : kLabelCases) {
    numofmenuitems = 0;
    createmenuitem(c.text, 40, 100, 16, red, green, blue, 1.0f);
    setmenuitem(setitemkey, c.key);
    menuitem[0].highlight = c.highlight;
    const std::vector<cell> cells = drawncells();
    const size_t length = std::strlen(c.text);
    ASSERT_EQ(cells.size(), length) << c.text;
    EXPECT_EQ(textof(cells, 0, length), c.text);
    // Each step of highlight adds an eighth of the colour: 1 gives 6/8 and 3 gives full colour.
    const float dim = static_cast<float>(c.highlight + 5) / 8.0f;
    for (size_t j = 0; j < length; ++j) {
      const std::string what = std::string(c.text) + " key " + std::to_string(c.key) + " h " +
                               std::to_string(c.highlight) + " char " + std::to_string(j);
      expectcolour(cells[j], static_cast<int>(j) == c.full ? 1.0f : dim, 1.0f, what);
      EXPECT_EQ(cells[j].u, 40 + 16 * static_cast<int>(j)) << what;
      EXPECT_EQ(cells[j].v, 100) << what;
      EXPECT_EQ(cells[j].size, 16) << what;
    }
  }
}

// A and B start at the same point, so the order decides which one lies on top. The empty item
// between them adds no cell.
TEST_F(MenuDraw, LaterItemsAreDrawnAfterEarlierOnesAndNothingWithoutItems) {
  EXPECT_TRUE(drawncells().empty());
  createmenuitem("A", 10, 10, 16, red, green, blue, 1.0f);
  createmenuitemempty();
  createmenuitem("B", 10, 10, 8, red, green, blue, 1.0f);
  const std::vector<cell> cells = drawncells();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(textof(cells, 0, 2), "AB");
  EXPECT_EQ(cells[1].size, 8);
}

struct dummyvalue {
  int i = -3;
  // One above the largest int, so formatting it as signed would give a negative number.
  unsigned u = 2147483648u;
  float f = 0.5f;
  // The slash starts a code in expandtext, so it shows whether a value is drawn as it is.
  char s[300] = "a/b";
};

// The label has 11 characters, trailing spaces included, and the box gets as many cells. That
// makes 11 label cells, 11 box cells and 2 characters of "-3". The box line is one cell height
// down, at 200 + 16 = 216.
TEST_F(MenuDraw, TextBoxCellsAndValueLieOnTheLineBelowTheLabel) {
  int value = -3;
  createmenuitem("Number:    ", 100, 200, 16, red, green, blue, 1.0f);
  setmenuitem(setitemint, &value);
  const std::vector<cell> cells = drawncells();
  ASSERT_EQ(cells.size(), 11u + 11u + 2u);
  for (int k = 0; k < 11; ++k) {
    const cell& c = cells[11 + k];
    EXPECT_EQ(c.ch, 127) << k;
    EXPECT_EQ(c.u, 100 + 16 * k) << k;
    EXPECT_EQ(c.v, 216) << k;
    expectcolour(c, 2.0f / 32.0f, 1.0f, "cell " + std::to_string(k));
  }
  EXPECT_EQ(textof(cells, 22, 2), "-3");
  EXPECT_EQ(cells[22].u, 100);
  EXPECT_EQ(cells[22].v, 216);
  expectcolour(cells[22], 0.75f, 1.0f, "value");

  value = 42;  // a change elsewhere shows in the next frame
  menuitem[0].highlight = highlightpointed;
  const std::vector<cell> again = drawncells();
  EXPECT_EQ(textof(again, 22, 2), "42");
  // Pointing raises the box cells from 2/32 to 3/32 and the value from 6/8 to 7/8.
  expectcolour(again[11], 3.0f / 32.0f, 1.0f, "cell under the mouse");
  expectcolour(again[22], 0.875f, 1.0f, "value under the mouse");
}

// With lines at 1 the box starts right after the two label characters, at 100 + 2 * 16 = 132. Its
// three cells come from length, which is set by hand here.
TEST_F(MenuDraw, BoxOnTheLabelLineFollowsTheLabel) {
  int value = 7;
  createmenuitem("N:", 100, 200, 16, red, green, blue, 1.0f);
  setmenuitem(setitemint, &value);
  menuitem[0].lines = 1;
  menuitem[0].length = 3;
  const std::vector<cell> cells = drawncells();
  ASSERT_EQ(cells.size(), 2u + 3u + 1u);
  EXPECT_EQ(cells[2].u, 132);
  EXPECT_EQ(cells[2].v, 200);
  EXPECT_EQ(cells[5].u, 132);
  EXPECT_EQ(textof(cells, 5, 1), "7");
}

// Type and value type are set directly, to step through 0 to 3 in one loop. The value starts at
// index 4, after two label cells and two box cells.
TEST_F(MenuDraw, ValuesAreFormattedByTypeAndDrawnVerbatim) {
  struct ValueCase {
    int valuetype;
    std::string want;
  };
  dummyvalue v;
  const ValueCase cases[] = {{0, "-3"}, {1, "2147483648"}, {2, "0.5"}, {3, "a/b"}};
  void* targets[] = {&v.i, &v.u, &v.f, v.s};
  for (int n = 0; n < 4; ++n) {
    numofmenuitems = 0;
    createmenuitem("V ", 0, 0, 16, red, green, blue, 1.0f);
    menuitem[0].type = 1;
    menuitem[0].lines = 2;
    menuitem[0].valuetype = cases[n].valuetype;
    menuitem[0].target = targets[n];
    const std::vector<cell> cells = drawncells();
    EXPECT_EQ(textof(cells, 4, 100), cases[n].want) << n;
  }
  // The item is still the one from the last round; only its value type and target change. A float
  // this small comes out in exponent form.
  v.f = 0.00001f;
  menuitem[0].valuetype = 2;
  menuitem[0].target = &v.f;
  EXPECT_EQ(textof(drawncells(), 4, 100), "1e-05");
}

// Neither array has a terminator, so only a limit can end the text: 255 characters when no size is
// given, 4 when the size is 4. At cell size 1 the long string spans 255 units, where size 16 would
// need 4080.
TEST_F(MenuDraw, StringValuesStopAt255CharactersAndAtTheTargetSize) {
  char text[300];
  std::memset(text, 'q', sizeof text);  // no terminator anywhere
  createmenuitem("S", 0, 0, 1, red, green, blue, 1.0f);
  setmenuitem(setitemstring, text);
  std::vector<cell> cells = drawncells();
  EXPECT_EQ(textof(cells, 2, 1000), std::string(255, 'q'));

  char small[4] = {'a', 'b', 'c', 'd'};  // full, unterminated
  numofmenuitems = 0;
  createmenuitem("S", 0, 0, 1, red, green, blue, 1.0f);
  setmenuitem(setitemstring, small, 4);
  cells = drawncells();
  EXPECT_EQ(textof(cells, 2, 1000), "abcd");

  numofmenuitems = 0;
  createmenuitem("S", 0, 0, 1, red, green, blue, 1.0f);
  setmenuitem(setitemstring, static_cast<char*>(nullptr));
  EXPECT_EQ(drawncells().size(), 2u) << "label and cell only";
}

// select and cursor are the two ends of the selection, in either order. selected lists the covered
// positions, from the lower end up to but not including the higher one.
struct EditCase {
  int select, cursor, insert;
  std::vector<int> selected;
};

// While a box is active its edit buffer is drawn instead of the target, so "ab/cde" appears
// although value is 0. Selecting from 5 to 2 or from 2 to 5 covers the same positions 2, 3 and 4,
// and equal ends cover none.
TEST_F(MenuDraw, EditedBoxShowsBufferSelectionAndCursor) {
  const EditCase cases[] = {
      {5, 2, 0, {2, 3, 4}},
      {2, 5, 0, {2, 3, 4}},
      {3, 3, 0, {}},
      {6, 6, 1, {}},
  };
  int value = 0;
  for (const auto& c : cases) {
    numofmenuitems = 0;
    createmenuitem("Name:  ", 100, 200, 16, red, green, blue, 1.0f);
    setmenuitem(setitemint, &value);
    menuitem[0].active = 1;
    menuitem[0].highlight = highlighton;
    std::snprintf(menuinput, sizeof menuinput, "ab/cde");
    menuinputselectpos = c.select;
    menuinputcursorpos = c.cursor;
    menuinputinsert = c.insert;
    const std::vector<cell> cells = drawncells();
    const std::string what = std::to_string(c.select) + "-" + std::to_string(c.cursor);
    ASSERT_EQ(cells.size(), 7u + 7u + 6u + c.selected.size() + 1u) << what;
    EXPECT_EQ(textof(cells, 14, 6), "ab/cde") << what;
    EXPECT_EQ(cells[14].v, 216) << what;
    for (size_t k = 0; k < c.selected.size(); ++k) {
      // The selection starts at index 20, after 7 label cells, 7 box cells and 6 characters.
      const cell& s = cells[20 + k];
      EXPECT_EQ(s.ch, 127) << what;
      EXPECT_EQ(s.u, 100 + 16 * c.selected[k]) << what;
      EXPECT_EQ(s.v, 216) << what;
      expectcolour(s, 1.0f, 0.5f, "selection " + what);
    }
    const cell& cursor = cells.back();
    EXPECT_EQ(cursor.u, 100 + 16 * c.cursor) << what;
    EXPECT_EQ(cursor.v, 216) << what;
    // Insert mode shows a half transparent solid cell, otherwise the cursor is an opaque
    // underscore. It is drawn last, and position 6 puts it just past the text.
    EXPECT_EQ(cursor.ch, c.insert ? 127 : '_') << what;
    expectcolour(cursor, 1.0f, c.insert ? 0.5f : 1.0f, "cursor " + what);
  }
}

// The buffer is filled to its last byte, so the drawing must stop by itself after 255 characters.
// The total is one label cell, one box cell, the text and the cursor; SetUp left both positions at
// 0, so there is no selection.
TEST_F(MenuDraw, UnterminatedEditBufferIsDrawnWithinItsSize) {
  int value = 0;
  createmenuitem("N", 0, 0, 1, red, green, blue, 1.0f);
  setmenuitem(setitemint, &value);
  menuitem[0].active = 1;
  std::memset(menuinput, 'x', sizeof menuinput);
  const std::vector<cell> cells = drawncells();
  EXPECT_EQ(textof(cells, 2, 255), std::string(255, 'x'));
  EXPECT_EQ(cells.size(), 1u + 1u + 255u + 1u);
}

// Uses no fixture and draws nothing, so it fills the name table itself. An empty string means the
// key has no name, as for keypad 2 and 8 or the right Shift.
TEST(KeyNames, LettersDigitsAndNamedKeysOnly) {
  setupmenuitems();
  struct NameCase {
    int key;
    const char* name;
  };
  const NameCase cases[] = {
      {SDLK_a, "A"},
      {SDLK_z, "Z"},
      {SDLK_0, "0"},
      {SDLK_9, "9"},
      {SDLK_RETURN, "Enter"},
      {SDLK_SPACE, "Space"},
      {SDLK_COMMA, "Comma"},
      {SDLK_PERIOD, "Period"},
      {SDLK_KP0, "Ins"},
      {SDLK_KP1, "End"},
      {SDLK_KP2, ""},
      {SDLK_KP3, "PgDn"},
      {SDLK_KP5, "Center"},
      {SDLK_KP7, "Home"},
      {SDLK_KP8, ""},
      {SDLK_KP9, "PgUp"},
      {SDLK_KP_PERIOD, "Del"},
      {SDLK_KP_MINUS, "Minus"},
      {SDLK_KP_PLUS, "Plus"},
      {SDLK_UP, "Up"},
      {SDLK_DOWN, "Down"},
      {SDLK_RIGHT, "Right"},
      {SDLK_LEFT, "Left"},
      {SDLK_LSHIFT, "Shift"},
      {SDLK_LCTRL, "Ctrl"},
      {SDLK_LALT, "Alt"},
      {SDLK_ESCAPE, ""},
      {SDLK_RSHIFT, ""},
      {0, ""},
      {SDLK_UNDO, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(keyboardlabel[c.key], c.name) << c.key;
  int named = 0;
  for (const auto& label : keyboardlabel) named += label[0] != 0;
  // 26 letters, 10 digits and the 20 other names listed above. The total catches a name given to a
  // key that the list does not mention.
  EXPECT_EQ(named, 26 + 10 + 20);
}

}  // namespace
