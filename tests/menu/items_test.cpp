// items_test.cpp: item construction, alignment, the typed modifiers and the persistent state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/menu.h"

namespace {

// Zeroes the whole table, not just the slots in use, because creating an item keeps the slot's
// activation and would otherwise carry it over from an earlier case. With the count at 0, the next
// item created lands in slot 0.
void clearmenu() {
  std::memset(menuitem, 0, sizeof menuitem);
  numofmenuitems = 0;
}

// x and y carry alignment flags above their low 16 bits: 0x10000 takes off half the label's
// extent, 0x20000 all of it. The wanted values are what remains after cutting to 16 bits, so they
// are never negative.
struct AlignCase {
  const char* text;
  int x, y, size;
  int wantx, wanty;
};
// "Done" at size 16 is 4 * 16 = 64 wide, so x 320 becomes 320 - 32 = 288 or 320 - 64 = 256.
// Vertically the extent is the size alone: 100 - 15 / 2 = 93. Twenty characters are 320 wide, and
// 10 - 160 = -150 wraps to 65386.
constexpr AlignCase kAlignCases[] = {
    {"Done", 0x10000 + 320, 4, 16, 288, 4},
    {"Done", 0x20000 + 320, 4, 16, 256, 4},
    {"Done", 10, 0x10000 + 100, 15, 10, 93},
    {"Done", 10, 0x20000 + 100, 16, 10, 84},
    {"Done", 0x30000 + 320, 0x30000 + 100, 16, 224, 76},  // both flags: both subtractions
    {"12345678901234567890", 0x10000 + 10, 0, 16, 65386, 0},
    {"Done", 0x20000 + 54, 5, 16, 65526, 5},       // 54 - 64 = -10 wraps
    {"Done", 10, 0x10000 + 4, 16, 10, 65532},      // 4 - 8 = -4 wraps
    {"Done", 10, 0x20000 + 10, 16, 10, 65530},     // 10 - 16 = -6 wraps
    {"Done", 10, -10, 16, 10, 65502},              // a negative y carries both flags: -10 - 8 - 16
    {"Done", 0x40000 + 7, 0x80000 + 9, 16, 7, 9},  // higher bits are no flags and are dropped
    {"abc", 0x10000 + 100, 0, 5, 93, 0},           // 15 / 2 truncates
    {"", 0x30000 + 50, 0x10000 + 50, 16, 50, 42},
};

TEST(MenuItemCreate, AlignsAndWrapsToSixteenBits) {
  for (const auto& c : kAlignCases) {
    clearmenu();
    createmenuitem(c.text, c.x, c.y, c.size, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(menuitem[0].x, c.wantx) << c.text << " x " << std::hex << c.x;
    EXPECT_EQ(menuitem[0].y, c.wanty) << c.text << " y " << std::hex << c.y;
  }
}

TEST(MenuItemCreate, CentringTakesTheProductAsUnsigned) {
  clearmenu();
  // 4 x -16 as an unsigned 32-bit number halved is 0x7FFFFFE0; its low 16 bits come off x.
  createmenuitem("Done", 0x10000 + 100, 0, -16, 1.0f, 1.0f, 1.0f, 1.0f);
  // In sixteen bits this is 0x0064 - 0xFFE0, which wraps to 0x0084, so x comes out as 132.
  EXPECT_EQ(menuitem[0].x, (0x10000 + 100 - 0x7FFFFFE0) & 0xFFFF);
}

TEST(MenuItemCreate, FillsTheRecordAndKeepsTheActivation) {
  clearmenu();
  // The slot is filled with stale values first, so the checks below can tell fields that creation
  // resets from the two it must leave alone. Menus are rebuilt every frame, and an open item stays
  // open only because its slot keeps active and prevactive.
  menuitem[0].active = 1;
  menuitem[0].prevactive = 1;
  menuitem[0].key = 99;
  menuitem[0].target = &menuitem[1];
  menuitem[0].targetsize = 7;
  createmenuitem("Fullscreen", 20, 30, 16, 0.25f, 0.5f, 0.75f, 0.0f);
  const menuitemtype& m = menuitem[0];
  EXPECT_STREQ(m.text, "Fullscreen");
  EXPECT_EQ(m.length, 10);
  EXPECT_EQ(m.size, 16);
  EXPECT_EQ(m.red, 0.25f);
  EXPECT_EQ(m.green, 0.5f);
  EXPECT_EQ(m.blue, 0.75f);
  EXPECT_EQ(m.type, 0);
  EXPECT_EQ(m.lines, 1);
  EXPECT_EQ(m.key, 0);
  EXPECT_EQ(m.keyrepeat, 0);
  EXPECT_EQ(m.highlight, highlightnormal);
  EXPECT_EQ(m.target, nullptr);
  EXPECT_EQ(m.action, nullptr);
  EXPECT_EQ(m.targetsize, 0);
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(m.prevactive, 1);
  EXPECT_EQ(numofmenuitems, 1);
}

TEST(MenuItemCreate, CutsLongLabelsAndAlignsOnTheStoredLabel) {
  clearmenu();
  const std::string longlabel(100, 'x');
  // Size 1 makes the width equal the character count, so the right-aligned x shows which length
  // was used: 2000 - 63 = 1937 for the stored label, where the full 100 characters would give
  // 1900.
  createmenuitem(longlabel.c_str(), 0x20000 + 2000, 0, 1, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(std::string(menuitem[0].text), std::string(63, 'x'));
  EXPECT_EQ(menuitem[0].length, 63);
  EXPECT_EQ(menuitem[0].x, 2000 - 63);
  createmenuitem(nullptr, 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);  // no label at all: an empty one
  EXPECT_STREQ(menuitem[1].text, "");
  EXPECT_EQ(menuitem[1].length, 0);
}

TEST(MenuItemCreate, TableHoldsAtMost256Items) {
  clearmenu();
  for (int i = 0; i < maxmenuitems; ++i) createmenuitem("a", i, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  menuitemtype before[maxmenuitems];
  // Taken once the table is full, so any byte written by the two refused calls below shows up in
  // the comparison.
  std::memcpy(before, menuitem, sizeof menuitem);
  createmenuitem("overflow", 1, 1, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  createmenuitemempty();
  EXPECT_EQ(numofmenuitems, maxmenuitems);
  EXPECT_EQ(std::memcmp(before, menuitem, sizeof menuitem), 0) << "no slot written";
  // The modifiers act on the item at numofmenuitems - 1. The refused calls must not have moved the
  // count, or this would miss slot 255.
  setmenuitem(setitemkey, 102);  // changes the 256th item
  EXPECT_EQ(menuitem[255].key, 102);
}

TEST(MenuItemCreate, EmptyItemOccupiesASlotAndKeepsItsPersistentFields) {
  clearmenu();
  for (int i = 0; i < 5; ++i) createmenuitem("Item", 10, 10 + i * 16, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  // A nonzero pattern in every byte proves that the zeros checked below were written by the call.
  // The three fields that must survive are then set to 1, a value the checks can recognise.
  std::memset(&menuitem[5], 0x5a, sizeof menuitem[5]);
  menuitem[5].keyrepeat = 1;
  menuitem[5].active = 1;
  menuitem[5].prevactive = 1;
  createmenuitemempty();
  const menuitemtype& m = menuitem[5];
  for (char c : m.text) EXPECT_EQ(c, 0);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.size, 0);
  EXPECT_EQ(m.red, 0.0f);
  EXPECT_EQ(m.length, 0);
  EXPECT_EQ(m.lines, 0);
  EXPECT_EQ(m.key, 0);
  EXPECT_EQ(m.highlight, highlightinert);
  EXPECT_EQ(m.type, 0);
  EXPECT_EQ(m.target, nullptr);
  EXPECT_EQ(m.action, nullptr);
  EXPECT_EQ(m.keyrepeat, 1);
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(m.prevactive, 1);
  // Activation belongs to a slot number, so an absent item still has to use up its slot; otherwise
  // the items after it would inherit their neighbours' state.
  createmenuitem("Next", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_STREQ(menuitem[6].text, "Next");
  EXPECT_EQ(numofmenuitems, 7);
}

TEST(MenuItemReset, ClearsActivationOfAllSlots) {
  clearmenu();
  for (auto& m : menuitem) {
    m.active = 1;
    m.prevactive = 1;
    m.key = 5;
  }
  // Only two slots count as used, yet the reset must reach all of them, while fields such as key
  // stay untouched.
  numofmenuitems = 2;
  resetmenuitems();
  for (const auto& m : menuitem) {
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(m.prevactive, 0);
    EXPECT_EQ(m.key, 5);
  }
}

// Does nothing; its address is what the tests compare, and it also serves as a function argument
// for a kind that expects data.
void someaction() {}

TEST(MenuItemSet, EachKindSetsItsFields) {
  int i = 0;
  unsigned u = 0;
  float f = 0.0f;
  char s[32] = "";

  clearmenu();
  createmenuitem("Int   ", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  menuitem[0].key = 33;
  setmenuitem(setitemint, &i);
  EXPECT_EQ(menuitem[0].type, 1);
  EXPECT_EQ(menuitem[0].valuetype, 0);
  EXPECT_EQ(menuitem[0].target, &i);
  EXPECT_EQ(menuitem[0].action, &menutextbox);
  EXPECT_EQ(menuitem[0].lines, 2);
  EXPECT_EQ(menuitem[0].key, 33) << "kind 3 leaves the key";

  // Each kind needs a differently typed pointer, so the call is wrapped in a function instead of
  // being stored as data. Lambdas convert to plain function pointers only without captures, which
  // is why the pointers they use are static.
  struct BoxCase {
    void (*set)();
    int valuetype;
    int targetsize;
  };
  static unsigned* up = &u;
  static float* fp = &f;
  static char* sp = s;
  const BoxCase boxes[] = {
      {[] { setmenuitem(setitemunsigned, up); }, 1, 0},
      {[] { setmenuitem(setitemfloat, fp); }, 2, 0},
      {[] { setmenuitem(setitemstring, sp); }, 3, 0},
      {[] { setmenuitem(setitemstring, sp, 32); }, 3, 32},
  };
  // Runs parallel to boxes: entry n is the target that boxes[n] must have stored, so both lists
  // have to be changed together.
  const void* targets[] = {&u, &f, s, s};
  for (int n = 0; n < 4; ++n) {
    clearmenu();
    createmenuitem("Box", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    boxes[n].set();
    EXPECT_EQ(menuitem[0].type, 1) << n;
    EXPECT_EQ(menuitem[0].valuetype, boxes[n].valuetype) << n;
    EXPECT_EQ(menuitem[0].target, targets[n]) << n;
    EXPECT_EQ(menuitem[0].targetsize, boxes[n].targetsize) << n;
    EXPECT_EQ(menuitem[0].action, &menutextbox) << n;
    EXPECT_EQ(menuitem[0].lines, 2) << n;
  }

  clearmenu();
  createmenuitem("Fullscreen", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  setmenuitem(setitemtoggle, &i);
  // The key is set after the toggle to show that modifiers add up on the same item without undoing
  // each other.
  setmenuitem(setitemkey, 102);
  EXPECT_EQ(menuitem[0].type, 2);
  EXPECT_EQ(menuitem[0].target, &i);
  EXPECT_EQ(menuitem[0].action, &menutoggle);
  EXPECT_EQ(menuitem[0].key, 102);
  EXPECT_EQ(menuitem[0].highlight, highlightnormal);
  setmenuitem(setitemaction, someaction);  // a later kind 7 replaces the action but keeps the type
  EXPECT_EQ(menuitem[0].action, &someaction);
  EXPECT_EQ(menuitem[0].type, 2);
  setmenuitem(setitemhighlight, highlightinert);
  EXPECT_EQ(menuitem[0].highlight, highlightinert);
  setmenuitem(setitemkeyrepeat);
  EXPECT_EQ(menuitem[0].keyrepeat, 1);

  clearmenu();
  createmenuitem("800x600", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  // The 800 is kept in the item as setvalue, beside the target it belongs to.
  setmenuitem(setitemchoice, &i, 800);
  EXPECT_EQ(menuitem[0].type, 3);
  EXPECT_EQ(menuitem[0].target, &i);
  EXPECT_EQ(menuitem[0].setvalue, 800);
  EXPECT_EQ(menuitem[0].action, &menuset);
}

TEST(MenuItemSet, MismatchedKindsAndNoItemChangeNothing) {
  int i = 0;
  unsigned u = 0;
  float f = 0.0f;
  char s[8] = "";
  clearmenu();
  // Written straight into slot 0 while the count is 0, so a modifier that wrongly addressed the
  // first slot would overwrite the 7.
  menuitem[0].key = 7;
  setmenuitem(setitemkey, 102);  // no item yet in this frame
  setmenuitem(setitemtoggle, &i);
  EXPECT_EQ(menuitem[0].key, 7);
  EXPECT_EQ(menuitem[0].target, nullptr);

  createmenuitem("Item", 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  // Snapshot of a freshly created item. All the calls that follow are judged by one comparison at
  // the end, so a failure does not say which of them wrote something.
  menuitemtype before = menuitem[0];
  setmenuitem(11, 5);
  setmenuitem(0, 5);
  setmenuitem(setitemkey);         // a key needs a number
  setmenuitem(setitemchoice, &i);  // a choice needs its value
  // The pointer type must match the kind exactly: even int and unsigned are not interchangeable,
  // and data and function pointers cannot stand in for each other.
  setmenuitem(setitemint, &u);
  setmenuitem(setitemunsigned, &i);
  setmenuitem(setitemfloat, s);
  setmenuitem(setitemstring, &f);
  setmenuitem(setitemaction, &i);
  setmenuitem(setitemtoggle, someaction);
  // Extra arguments also disqualify a call: key repeat takes no value, and a size is accepted only
  // with a string target.
  setmenuitem(setitemkeyrepeat, 1);
  setmenuitem(setitemint, &i, 4);
  setmenuitem(setitemfloat, s, 8);
  EXPECT_EQ(std::memcmp(&before, &menuitem[0], sizeof before), 0);
}

}  // namespace
