// textbox.cpp: a menu item of type itemtextbox that edits one variable (int, unsigned, float or string) as text.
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

char menuinput[menuinputsize];
char menuinputtemp[menuinputsize];
int menuinputcursorpos;
int menuinputselectpos;
int menuinputinsert;

namespace {

constexpr int maxinputtext = menuinputsize - 1;  // a string target is read up to this many characters
constexpr int editlimit = 192;                   // editing works within the first 192 characters
constexpr int shiftkey = SDLK_LSHIFT;            // the right Shift key is folded onto it

// What the open string box's target was known to hold when it opened: the text and its terminator, or
// the 255 bytes that were read when no terminator came. Writing back may use this much room even where
// the box itself is narrower.
void* openedtarget = nullptr;
int openedtargetroom = 0;

struct keychar {
  int key;
  char letter;
};
constexpr std::array<keychar, 7> punctuationkeys = {{{SDLK_SLASH, '/'},
                                                     {SDLK_SEMICOLON, ';'},
                                                     {SDLK_MINUS, '-'},
                                                     {SDLK_EQUALS, '='},
                                                     {SDLK_COMMA, ','},
                                                     {SDLK_BACKSLASH, '\\'},
                                                     {SDLK_QUOTE, '\''}}};
constexpr std::array<keychar, 18> shiftedkeys = {{{SDLK_0, ')'},
                                                  {SDLK_1, '!'},
                                                  {SDLK_2, '@'},
                                                  {SDLK_3, '#'},
                                                  {SDLK_4, '$'},
                                                  {SDLK_5, '%'},
                                                  {SDLK_6, '^'},
                                                  {SDLK_7, '&'},
                                                  {SDLK_8, '*'},
                                                  {SDLK_9, '('},
                                                  {SDLK_SLASH, '?'},
                                                  {SDLK_SEMICOLON, ':'},
                                                  {SDLK_MINUS, '_'},
                                                  {SDLK_EQUALS, '+'},
                                                  {SDLK_PERIOD, '>'},
                                                  {SDLK_COMMA, '<'},
                                                  {SDLK_BACKSLASH, '|'},
                                                  {SDLK_QUOTE, '"'}}};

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

// The character or editing code of the keys that fire, the last tested winning; inputnothing
// when none does.
int readinputletter(int repeat, int classes) {
  int result = inputnothing;
  const bool shift = keyboard[shiftkey] != 0;
  if (classes & classletters) {
    for (int key = SDLK_a; key <= SDLK_z; ++key)
      if (keyfires(key, repeat)) result = key;
    if (result >= 'a' && result <= 'z' && shift) result -= 'a' - 'A';
  }
  if ((classes & classspace) && keyfires(SDLK_SPACE, repeat)) result = ' ';
  if (!shift) {
    if (classes & classdigits)
      for (int key = SDLK_0; key <= SDLK_9; ++key)
        if (keyfires(key, repeat)) result = key;
    if ((classes & classperiod) && keyfires(SDLK_PERIOD, repeat)) result = '.';
    if ((classes & classminus) && keyfires(SDLK_MINUS, repeat)) result = '-';
    if (classes & classpunctuation)
      for (const keychar& k : punctuationkeys)
        if (keyfires(k.key, repeat)) result = k.letter;
  } else if (classes & classpunctuation) {
    for (const keychar& k : shiftedkeys)
      if (keyfires(k.key, repeat)) result = k.letter;
  }

  if (keyfires(SDLK_KP_PERIOD, repeat)) result = inputdeleteforward;
  if (keyfires(SDLK_DELETE, repeat)) result = inputdeleteforward;
  if (keyfires(SDLK_BACKSPACE, repeat)) result = inputdeletebackward;
  if (keywentdown(SDLK_RETURN) || keywentdown(SDLK_ESCAPE)) result = inputclose;
  if (keywentdown(SDLK_TAB)) result = inputnextbox;
  return result;
}

// Insert, Home, End and the arrows; with Shift the anchor stays, so the text between is selected.
void moveinputcursor(int repeat) {
  const bool shift = keyboard[shiftkey] != 0;
  const int length = menuinputlength();
  if (keyfires(SDLK_INSERT, repeat)) menuinputinsert = menuinputinsert ? 0 : 1;
  if (keyfires(SDLK_HOME, repeat)) {
    menuinputcursorpos = 0;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(SDLK_END, repeat)) {
    menuinputcursorpos = length;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(SDLK_LEFT, repeat)) {
    if (menuinputcursorpos > 0) --menuinputcursorpos;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  if (keyfires(SDLK_RIGHT, repeat)) {
    if (menuinputcursorpos < length) ++menuinputcursorpos;
    if (!shift) menuinputselectpos = menuinputcursorpos;
  }
  clampmenuinput();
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
  if (item.valuetype == valueint || item.valuetype == valueunsigned || item.valuetype == valuefloat) {
    formatmenuvalue(item, menuinput, maxinputtext);
    return;
  }
  // Without a stated size the caller promises a terminated text of fewer than 256 characters.
  int readable = maxinputtext;
  if (item.targetsize != 0) readable = std::clamp(item.targetsize, 0, maxinputtext);
  const int length = formatmenuvalue(item, menuinput, readable);
  // The room known to be there: the text and its terminator. A text of 255 characters is
  // legal only with its terminator at index 255, which then counts as room as well.
  const char* text = static_cast<const char*>(item.target);
  bool terminated = length < readable;
  if (!terminated && item.targetsize == 0 && length == maxinputtext) terminated = text[maxinputtext] == 0;
  openedtargetroom = length + (terminated ? 1 : 0);
}

void writebackmenuinput(const menuitemtype& item) {
  if (!item.target) return;
  switch (item.valuetype) {
    case valueint:
      std::sscanf(menuinput, "%d", static_cast<int*>(item.target));
      break;
    case valueunsigned:
      std::sscanf(menuinput, "%u", static_cast<unsigned*>(item.target));
      break;
    case valuefloat:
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
    if (menuitem[i].type == itemtextbox) {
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
  const int code = getinputletter(0, classall);
  if (code >= 32) {
    typemenuinputchar(item, code);
  } else if (code == inputdeleteforward) {
    deletemenuinputforward();
  } else if (code == inputdeletebackward) {
    deletemenuinputbackward();
  } else if (code == inputnextbox) {
    nextmenutextbox(current);
  }
  if (keywentdown(SDLK_RETURN) || keywentdown(SDLK_ESCAPE)) item.active = 0;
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
  const int result = readinputletter(repeat, classes);
  moveinputcursor(repeat);
  return result;
}

int formatmenuvalue(const menuitemtype& item, char* text, int readable) {
  text[0] = 0;
  if (!item.target) return 0;
  switch (item.valuetype) {
    case valueint:
      return std::max(std::snprintf(text, menuinputsize, "%d", *static_cast<const int*>(item.target)), 0);
    case valueunsigned:
      return std::max(std::snprintf(text, menuinputsize, "%u", *static_cast<const unsigned*>(item.target)), 0);
    case valuefloat:
      return std::max(
          std::snprintf(text, menuinputsize, "%g", static_cast<double>(*static_cast<const float*>(item.target))), 0);
    default: {
      const int room = std::clamp(readable, 0, menuinputsize - 1);
      const size_t length = strnlen(static_cast<const char*>(item.target), static_cast<size_t>(room));
      std::memcpy(text, item.target, length);
      text[length] = 0;
      return static_cast<int>(length);
    }
  }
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
