// check.cpp: the menu's reaction to the frame's input, and the toggle and choice actions.
#include "input/input.h"
#include "menu/menu.h"

// Turns the frame's mouse and keyboard snapshots into item activation and highlights, then runs
// the actions of active items. Actions get no argument and find their item through
// currentmenuitem. Text box focus is worked out last, so menuinputkeyboard blocks shortcuts from
// the next call on. The snapshots and the item table must be filled beforehand.
int currentmenuitem;
int menuinputkeyboard;

namespace {

int menuitemcount() {
  if (numofmenuitems < 0) return 0;
  if (numofmenuitems > maxmenuitems) return maxmenuitems;
  return numofmenuitems;
}

bool freshpress() {
  return mouse.leftbutton != 0 && prevmouse.leftbutton == 0;
}

bool undermouse(const menuitemtype& item) {
  const long long x = item.x, y = item.y;
  // Right and bottom edges are exclusive: x 100 with 5 cells of 16 covers 100 to 179. The wide
  // type keeps large sums from overflowing.
  const long long right = x + static_cast<long long>(item.length) * item.size;
  const long long bottom = y + static_cast<long long>(item.lines) * item.size;
  return x <= mouse.x && mouse.x < right && y <= mouse.y && mouse.y < bottom;
}

bool shortcutfires(const menuitemtype& item) {
  if (menuinputkeyboard != 0) return false;
  if (item.key < 0 || item.key >= numofkeys) return false;
  if (keyboard[item.key] == 0) return false;
  return prevkeyboard[item.key] == 0 || item.keyrepeat != 0;
}

int targetvalue(const menuitemtype& item) {
  return *static_cast<const int*>(item.target);
}

void testmenuitem(menuitemtype& item, bool press) {
  item.highlight = highlightnormal;
  if (undermouse(item)) {
    item.highlight = highlightpointed;
    if (press) item.active = 1;
  }
  if (shortcutfires(item)) item.active = 1;
  if (item.type == itemtoggle && item.target && targetvalue(item) != 0) item.highlight = highlighton;
  if (item.type == itemchoice && item.target && targetvalue(item) == item.setvalue) item.highlight = highlighton;
  if (item.active) item.highlight = highlighton;
}

}  // namespace

void checkmenuitems() {
  const bool press = freshpress();
  const int count = menuitemcount();
  for (int i = 0; i < count; ++i) {
    // A new click anywhere drops every activation, so clicking outside a text box ends its
    // editing.
    if (press || menuitem[i].keyrepeat) menuitem[i].active = 0;
  }
  for (int i = 0; i < count; ++i) {
    if (menuitem[i].highlight != highlightinert) testmenuitem(menuitem[i], press);
  }
  // An action may change the count or the activation of other items, so both are read afresh.
  for (currentmenuitem = 0; currentmenuitem < menuitemcount(); ++currentmenuitem) {
    menuitemtype& item = menuitem[currentmenuitem];
    if (item.active && item.action) item.action();
    // A text box stays active and runs its action every frame; other items with an action run it
    // once per activation.
    if (item.type != itemtextbox && item.action) item.active = 0;
    item.prevactive = item.active;
  }
  menuinputkeyboard = 0;
  const int last = menuitemcount();
  for (int i = 0; i < last; ++i) {
    if (menuitem[i].active && menuitem[i].type == itemtextbox) menuinputkeyboard = 1;
  }
}

void menutoggle() {
  // After a full table's loop the index can rest at 256, one past the last slot.
  if (currentmenuitem < 0 || currentmenuitem >= maxmenuitems) return;
  int* target = static_cast<int*>(menuitem[currentmenuitem].target);
  // Only bit 0 changes: 0 becomes 1, 5 becomes 4.
  if (target) *target ^= 1;
}

void menuset() {
  if (currentmenuitem < 0 || currentmenuitem >= maxmenuitems) return;
  int* target = static_cast<int*>(menuitem[currentmenuitem].target);
  if (target) *target = menuitem[currentmenuitem].setvalue;
}
