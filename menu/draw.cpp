// draw.cpp: key names and the drawing of the frame's menu items.
#include <array>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"

char keyboardlabel[numofkeys][16];

namespace {

struct keyname {
  int key;
  const char* name;
};

// Named keys beyond the letters and digits. The keypad keys carry their navigation names.
constexpr std::array<keyname, 20> keynames = {{
    {SDLK_RETURN, "Enter"}, {SDLK_SPACE, "Space"},  {SDLK_COMMA, "Comma"},   {SDLK_PERIOD, "Period"},
    {SDLK_KP0, "Ins"},      {SDLK_KP1, "End"},      {SDLK_KP3, "PgDn"},      {SDLK_KP5, "Center"},
    {SDLK_KP7, "Home"},     {SDLK_KP9, "PgUp"},     {SDLK_KP_PERIOD, "Del"}, {SDLK_KP_MINUS, "Minus"},
    {SDLK_KP_PLUS, "Plus"}, {SDLK_UP, "Up"},        {SDLK_DOWN, "Down"},     {SDLK_RIGHT, "Right"},
    {SDLK_LEFT, "Left"},    {SDLK_LSHIFT, "Shift"}, {SDLK_LCTRL, "Ctrl"},    {SDLK_LALT, "Alt"},
}};

// Each named key, letter and digit has its entry in the label table, whatever numbers this
// build's SDL gives keys.
constexpr bool nameswithinkeys() {
  for (const keyname& entry : keynames)
    if (entry.key <= 0 || entry.key >= numofkeys) return false;
  return SDLK_z < numofkeys && SDLK_9 < numofkeys;
}
static_assert(nameswithinkeys(), "a named key is past the key label table");

constexpr char cellglyph[] = "\x7f";

struct colour {
  float r, g, b;
};

// The item's colour scaled by numerator / denominator, in single precision.
colour scaled(const menuitemtype& item, int numerator, float denominator) {
  const float n = static_cast<float>(numerator);
  return {n * item.red / denominator, n * item.green / denominator, n * item.blue / denominator};
}

// The key name's single character when the item may single out a shortcut letter, else 0.
// A longer name still ends the search at its first matching character.
char shortcutname(const menuitemtype& item, bool& longname) {
  longname = false;
  if (item.highlight == highlightinert || item.key < 0 || item.key >= numofkeys) return 0;
  const char* name = keyboardlabel[item.key];
  longname = name[0] != 0 && name[1] != 0;
  return name[0];
}

char uppercase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void drawlabel(const menuitemtype& item) {
  const colour dim = scaled(item, item.highlight + 5, 8.0f);
  bool longname = false;
  char wanted = shortcutname(item, longname);
  const int count = item.length < 0 ? 0 : item.length;
  for (int j = 0; j < count && j < static_cast<int>(sizeof item.text) && item.text[j] != 0; ++j) {
    colour c = dim;
    if (wanted != 0 && uppercase(item.text[j]) == wanted) {
      if (!longname) c = {item.red, item.green, item.blue};
      wanted = 0;  // only the first match counts
    }
    drawtext("/c", item.x + j * item.size, item.y, item.size, c.r, c.g, c.b, 1.0f,
             static_cast<int>(static_cast<unsigned char>(item.text[j])));
  }
}

// The value of a box that is not being edited, as text in menuinputtemp.
void formatvalue(const menuitemtype& item) {
  int readable = menuinputsize - 1;
  if (item.targetsize > 0 && item.targetsize < readable) readable = item.targetsize;
  formatmenuvalue(item, menuinputtemp, readable);
}

bool selected(int k) {
  return (menuinputselectpos <= k && k < menuinputcursorpos) || (menuinputcursorpos <= k && k < menuinputselectpos);
}

void drawtextbox(const menuitemtype& item) {
  int dx = 0, dy = item.size;
  if (item.lines == 1) {
    dx = static_cast<int>(strnlen(item.text, sizeof item.text)) * item.size;
    dy = 0;
  }
  const int left = item.x + dx, top = item.y + dy;
  const colour cell = scaled(item, item.highlight + 1, 32.0f);
  const colour text = scaled(item, item.highlight + 5, 8.0f);
  for (int k = 0; k < item.length; ++k) {
    drawtext(cellglyph, left + k * item.size, top, item.size, cell.r, cell.g, cell.b, 1.0f);
  }
  if (!item.active) {
    formatvalue(item);
    drawtext("/s", left, top, item.size, text.r, text.g, text.b, 1.0f, menuinputtemp);
    return;
  }
  char edited[sizeof menuinput];  // the edit buffer, terminated whatever it holds
  const size_t n = strnlen(menuinput, sizeof menuinput - 1);
  std::memcpy(edited, menuinput, n);
  edited[n] = 0;
  drawtext("/s", left, top, item.size, text.r, text.g, text.b, 1.0f, edited);
  for (int k = 0; k < item.length; ++k) {
    if (selected(k)) drawtext(cellglyph, left + k * item.size, top, item.size, text.r, text.g, text.b, 0.5f);
  }
  const int cursor = left + menuinputcursorpos * item.size;
  if (menuinputinsert == 0) {
    drawtext("_", cursor, top, item.size, text.r, text.g, text.b, 1.0f);
  } else {
    drawtext(cellglyph, cursor, top, item.size, text.r, text.g, text.b, 0.5f);
  }
}

}  // namespace

void setupmenuitems() {
  for (int k = 0; k < 26; ++k) {
    keyboardlabel[SDLK_a + k][0] = static_cast<char>('A' + k);
    keyboardlabel[SDLK_a + k][1] = 0;
  }
  for (int k = 0; k < 10; ++k) {
    keyboardlabel[SDLK_0 + k][0] = static_cast<char>('0' + k);
    keyboardlabel[SDLK_0 + k][1] = 0;
  }
  for (const keyname& entry : keynames) {
    std::snprintf(keyboardlabel[entry.key], sizeof keyboardlabel[entry.key], "%s", entry.name);
  }
}

void drawmenuitems() {
  const int count = numofmenuitems < 0 ? 0 : (numofmenuitems > maxmenuitems ? maxmenuitems : numofmenuitems);
  for (int i = 0; i < count; ++i) {
    drawlabel(menuitem[i]);
    if (menuitem[i].type == itemtextbox) drawtextbox(menuitem[i]);
  }
}
