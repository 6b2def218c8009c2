// Text boxes of every value type driven by arbitrary frames of key and mouse state, through the
// menu's own check and drawing. The input is: the label length of the boxes, the size of the string
// variable, its starting text, the starting numbers, then frames of (key count, keys, mouse x, y,
// buttons), at most 64 of them. After every frame the edit state stays inside its buffers and the string variable
// stays terminated inside its own storage.
#include <cstring>
#include <memory>
#include <string>

#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"
#include "support.h"

namespace {
bool haveglcontext;

void checkeditstate() {
  size_t length = strnlen(menuinput, sizeof menuinput);
  FUZZCHECK(length < sizeof menuinput);
  FUZZCHECK(menuinputcursorpos >= 0 && static_cast<size_t>(menuinputcursorpos) <= length);
  FUZZCHECK(menuinputselectpos >= 0 && static_cast<size_t>(menuinputselectpos) <= length);
  FUZZCHECK(menuinputinsert == 0 || menuinputinsert == 1);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  haveglcontext = makefuzzglcontext();
  if (haveglcontext) glGenTextures(1, &texture[fonttexture].name);
  setupmenuitems();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  inputreader in{data, size};
  int labellength = static_cast<int>(in.byte() % 70);
  int stringsize = 1 + static_cast<int>(in.word() % 300);
  // The variable is exactly as big as the box is told, so any write past it is caught.
  std::unique_ptr<char[]> text(new char[stringsize]);
  for (int i = 0; i < stringsize - 1; ++i) text[i] = static_cast<char>(in.byte());
  text[stringsize - 1] = '\0';
  int integer = static_cast<int>(in.dword());
  unsigned whole = in.dword();
  float real;
  uint32_t bits = in.dword();
  memcpy(&real, &bits, sizeof real);

  std::string label(labellength, ' ');
  memset(menuitem, 0, sizeof menuitem);
  memset(keyboard, 0, sizeof keyboard);
  memset(prevkeyboard, 0, sizeof prevkeyboard);
  mouse = prevmouse = mousetype{};
  memset(menuinput, 0, sizeof menuinput);
  menuinputcursorpos = menuinputselectpos = menuinputinsert = 0;
  menuinputkeyboard = 0;
  resetmenuitems();

  // Each frame draws a few hundred characters; a bounded number of them per input keeps the
  // fuzzer trying new inputs instead of drawing.
  for (int frame = 0; frame < 64 && in.size > 0; ++frame) {
    numofmenuitems = 0;
    createmenuitem(label.c_str(), 0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    setmenuitem(3, &integer);
    setmenuitem(1, 'i');
    createmenuitem(label.c_str(), 0, 40, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    setmenuitem(4, &whole);
    createmenuitem(label.c_str(), 0, 80, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    setmenuitem(5, &real);
    setmenuitem(1, 'f');
    createmenuitem(label.c_str(), 0, 120, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    setmenuitem(6, text.get(), stringsize);
    setmenuitem(1, 's');

    memcpy(prevkeyboard, keyboard, sizeof keyboard);
    memset(keyboard, 0, sizeof keyboard);
    for (int keys = static_cast<int>(in.byte() % 6); keys > 0; --keys) keyboard[1 + in.word() % (numofkeys - 1)] = 1;
    prevmouse = mouse;
    mouse.x = static_cast<int16_t>(in.word());
    mouse.y = static_cast<int16_t>(in.word());
    int buttons = static_cast<int>(in.byte());
    mouse.leftbutton = buttons & 1;
    mouse.rightbutton = (buttons >> 1) & 1;
    mouse.leftreleased = prevmouse.leftbutton && !mouse.leftbutton;
    mouse.rightreleased = prevmouse.rightbutton && !mouse.rightbutton;

    checkmenuitems();
    checkeditstate();
    FUZZCHECK(strnlen(text.get(), stringsize) < static_cast<size_t>(stringsize));
    // Drawing costs a hundred times the rest of a frame; every eighth frame and the last one show
    // the edit states the frames build up.
    if (haveglcontext && (frame % 8 == 7 || in.size == 0)) {
      setuptextdisplay();
      drawmenuitems();
      checkeditstate();
    }
  }
  return 0;
}
