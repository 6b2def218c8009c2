// textbox.cpp: a menu item of type 1 that edits one variable (int, unsigned, float or string) as text.
//
// Only one box is edited at a time; its text, cursor, selection anchor and insert/overwrite mode live in
// the menuinput globals. Every function here keeps its reads and writes inside menuinput, menuinputtemp
// and the caller's target, whatever those buffers or the cursor globals hold on entry, so they may also
// be called on their own (by tests and fuzzers) with arbitrary state.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "input/input.h"
#include "menu/menu.h"

char menuinput[256];
char menuinputtemp[256];
int menuinputcursorpos;
int menuinputselectpos;
int menuinputinsert;

namespace {

constexpr int menuinputsize = 256;
constexpr int maxinputtext = menuinputsize - 1;  // a string target is read up to this many characters
constexpr int editlimit = 192;                   // editing works within the first 192 characters
constexpr int shiftkey = 304;

// What the open string box's target was known to hold when it opened: the text and its terminator, or
// the 255 bytes that were read when no terminator came. Writing back may use this much room even where
// the box itself is narrower.
void* openedtarget = nullptr;
int openedtargetroom = 0;

struct keychar {
  int key;
  char letter;
};
constexpr std::array<keychar, 7> punctuationkeys = {
    {{47, '/'}, {59, ';'}, {45, '-'}, {61, '='}, {44, ','}, {92, '\\'}, {39, '\''}}};
constexpr std::array<keychar, 18> shiftedkeys = {{{48, ')'},
                                                  {49, '!'},
                                                  {50, '@'},
                                                  {51, '#'},
                                                  {52, '$'},
                                                  {53, '%'},
                                                  {54, '^'},
                                                  {55, '&'},
                                                  {56, '*'},
                                                  {57, '('},
                                                  {47, '?'},
                                                  {59, ':'},
                                                  {45, '_'},
                                                  {61, '+'},
                                                  {46, '>'},
                                                  {44, '<'},
                                                  {92, '|'},
                                                  {39, '"'}}};

// Length of the edit text; the last byte of the buffer is kept zero so the text always ends inside it.
int menuinputlength() {
  menuinput[maxinputtext] = 0;
  return static_cast<int>(std::strlen(menuinput));
}

void clampmenuinput() {
  const int length = menuinputlength();
  menuinputselectpos = std::clamp(menuinputselectpos, 0, length);
  menuinputcursorpos = std::clamp(menuinputcursorpos, 0, length);
}

bool keyfires(int key, int repeat) {
  return keyboard[key] && (repeat || !prevkeyboard[key]);
}
bool keywentdown(int key) {
  return keyboard[key] && !prevkeyboard[key];
}

// The character cell of the box under the mouse. A box made by setmenuitem (lines 2) starts at the
// item's x on the line below the label; a box on the label's own line (lines 1) starts right after the
// label, where the drawing puts it, so a click is measured from x + label length * size.
int mousecolumn(const menuitemtype& item) {
  long long boxx = item.x;
  if (item.lines == 1) boxx += static_cast<long long>(strnlen(item.text, sizeof item.text)) * item.size;
  if (item.size == 0) return 0;
  return static_cast<int>(std::clamp((mouse.x - boxx) / item.size, -1LL, static_cast<long long>(menuinputsize)));
}

// Room in bytes, terminator included, that a string target offers for reading and writing.
int stringtargetroom(const menuitemtype& item) {
  if (item.targetsize != 0) return std::max(item.targetsize, 0);
  int room = std::max(item.length, 0);
  if (item.target == openedtarget) room = std::max(room, openedtargetroom);
  return room;
}

void loadmenuinput(const menuitemtype& item) {
  std::memset(menuinput, 0, sizeof menuinput);
  openedtarget = item.target;
  openedtargetroom = 0;
  if (!item.target) return;
  switch (item.valuetype) {
    case 0:
      std::snprintf(menuinput, sizeof menuinput, "%d", *static_cast<const int*>(item.target));
      break;
    case 1:
      std::snprintf(menuinput, sizeof menuinput, "%u", *static_cast<const unsigned*>(item.target));
      break;
    case 2:
      std::snprintf(menuinput, sizeof menuinput, "%g", static_cast<double>(*static_cast<const float*>(item.target)));
      break;
    default: {
      // Without a stated size the caller promises a terminated text of fewer than 256 characters.
      int readable = maxinputtext;
      if (item.targetsize != 0) readable = std::clamp(item.targetsize, 0, maxinputtext);
      const char* text = static_cast<const char*>(item.target);
      const size_t length = strnlen(text, static_cast<size_t>(readable));
      std::memcpy(menuinput, text, length);
      // The room known to be there: the text and its terminator. A text of 255 characters is
      // legal only with its terminator at index 255, which then counts as room as well.
      bool terminated = static_cast<int>(length) < readable;
      if (!terminated && item.targetsize == 0 && length == maxinputtext) terminated = text[maxinputtext] == 0;
      openedtargetroom = static_cast<int>(length) + (terminated ? 1 : 0);
      break;
    }
  }
}

void writebackmenuinput(const menuitemtype& item) {
  if (!item.target) return;
  switch (item.valuetype) {
    case 0:
      std::sscanf(menuinput, "%d", static_cast<int*>(item.target));
      break;
    case 1:
      std::sscanf(menuinput, "%u", static_cast<unsigned*>(item.target));
      break;
    case 2:
      std::sscanf(menuinput, "%g", static_cast<float*>(item.target));
      break;
    default: {
      const int room = stringtargetroom(item);
      if (room <= 0) return;
      char* text = static_cast<char*>(item.target);
      const size_t length = std::min(static_cast<size_t>(menuinputlength()), static_cast<size_t>(room - 1));
      std::memcpy(text, menuinput, length);
      text[length] = 0;
      break;
    }
  }
}

void openmenutextbox(const menuitemtype& item) {
  loadmenuinput(item);
  if (mouse.leftbutton) {
    menuinputselectpos = menuinputcursorpos = mousecolumn(item);
  } else {
    menuinputselectpos = 0;
    menuinputcursorpos = menuinputlength();
  }
  clampmenuinput();
}

// Tab: the next text box in table order after the current one, wrapping to slot 0. Coming round to the
// current item again means there is no other box, and editing goes on.
void nextmenutextbox(int current) {
  const int count = std::clamp(numofmenuitems, 0, maxmenuitems);
  int i = current;
  for (int step = 0; step <= count; ++step) {
    ++i;
    if (i >= count) i = 0;
    if (i == current && current != 0) return;
    if (menuitem[i].type == 1) {
      menuitem[current].active = 0;
      menuitem[i].active = 1;
      return;
    }
    if (i == current) return;
  }
}

void typemenuinputchar(const menuitemtype& item, int code) {
  deleteselectedtext();
  if (menuinputlength() < static_cast<long long>(item.length) - 1) addmenuinputchar(code);
}

void deletemenuinputforward() {
  if (deleteselectedtext()) return;
  const int length = menuinputlength();
  if (menuinputcursorpos >= length) return;
  std::memmove(menuinput + menuinputcursorpos, menuinput + menuinputcursorpos + 1, length - menuinputcursorpos);
}

void deletemenuinputbackward() {
  if (deleteselectedtext()) return;
  const int length = menuinputlength();
  if (menuinputcursorpos <= 0) return;
  std::memmove(menuinput + menuinputcursorpos - 1, menuinput + menuinputcursorpos, length - menuinputcursorpos + 1);
  menuinputselectpos = --menuinputcursorpos;
}

void editmenutextbox(menuitemtype& item, int current) {
  if (mouse.leftbutton) {
    const int column = mousecolumn(item);
    if (!prevmouse.leftbutton) menuinputselectpos = column;
    menuinputcursorpos = column;
    clampmenuinput();
  }
  const int code = getinputletter(0, 255);
  if (code >= 32) {
    typemenuinputchar(item, code);
  } else if (code == 9) {
    deletemenuinputforward();
  } else if (code == 10) {
    deletemenuinputbackward();
  } else if (code == 12) {
    nextmenutextbox(current);
  }
  if (keywentdown(13) || keywentdown(27)) item.active = 0;
}

}  // namespace

void menutextbox() {
  const int current = currentmenuitem;
  if (current < 0 || current >= maxmenuitems) return;
  menuitemtype& item = menuitem[current];
  if (item.prevactive == 0) {
    openmenutextbox(item);  // no key acts in the frame the box opens
  } else {
    editmenutextbox(item, current);
  }
  writebackmenuinput(item);
}

int getinputletter(int repeat, int classes) {
  int result = -1;
  const bool shift = keyboard[shiftkey] != 0;
  if (classes & 1) {
    for (int key = 'a'; key <= 'z'; ++key)
      if (keyfires(key, repeat)) result = key;
    if (result >= 'a' && result <= 'z' && shift) result -= 'a' - 'A';
  }
  if ((classes & 8) && keyfires(32, repeat)) result = ' ';
  if (!shift) {
    if (classes & 2)
      for (int key = '0'; key <= '9'; ++key)
        if (keyfires(key, repeat)) result = key;
    if ((classes & 4) && keyfires(46, repeat)) result = '.';
    if ((classes & 16) && keyfires(45, repeat)) result = '-';
    if (classes & 32)
      for (const keychar& k : punctuationkeys)
        if (keyfires(k.key, repeat)) result = k.letter;
  } else if (classes & 32) {
    for (const keychar& k : shiftedkeys)
      if (keyfires(k.key, repeat)) result = k.letter;
  }

  if (keyfires(266, repeat)) result = 9;
  if (keyfires(127, repeat)) result = 9;
  if (keyfires(8, repeat)) result = 10;
  if (keywentdown(13) || keywentdown(27)) result = 11;
  if (keywentdown(9)) result = 12;

  const int length = menuinputlength();
  if (keyfires(277, repeat)) menuinputinsert = menuinputinsert ? 0 : 1;
  if (keyfires(278, repeat)) {
    menuinputcursorpos = 0;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(279, repeat)) {
    menuinputcursorpos = length;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(276, repeat)) {
    if (menuinputcursorpos > 0) --menuinputcursorpos;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(275, repeat)) {
    if (menuinputcursorpos < length) ++menuinputcursorpos;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  clampmenuinput();
  return result;
}

void addmenuinputchar(int code) {
  clampmenuinput();
  const int length = menuinputlength();
  const int cursor = menuinputcursorpos;
  if (cursor >= editlimit) return;
  if (menuinputinsert == 0) {
    for (int i = editlimit; i > cursor; --i) menuinput[i] = menuinput[i - 1];
  } else if (cursor == length) {
    menuinput[cursor + 1] = 0;  // appending in overwrite mode: the text ends right after the new character
  }
  menuinput[cursor] = static_cast<char>(code & 0xff);
  menuinputselectpos = menuinputcursorpos = cursor + 1;
}

int deleteselectedtext() {
  clampmenuinput();
  const int length = menuinputlength();
  const int first = std::min(menuinputselectpos, menuinputcursorpos);
  const int last = std::max(menuinputselectpos, menuinputcursorpos);
  std::memset(menuinputtemp, 0, sizeof menuinputtemp);
  int kept = 0;
  for (int i = 0; i < editlimit && i < length; ++i)
    if (i < first || i >= last) menuinputtemp[kept++] = menuinput[i];
  // The whole buffer is copied back, so nothing of a longer old text survives past the terminator.
  std::memcpy(menuinput, menuinputtemp, sizeof menuinput);
  menuinputselectpos = menuinputcursorpos = std::min(first, kept);
  return last > first ? 1 : 0;
}
