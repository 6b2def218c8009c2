// items.cpp: the menu item table, its constructors and the item modifiers.
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "menu/menu.h"

menuitemtype menuitem[maxmenuitems];
int numofmenuitems;

namespace {

constexpr uint32_t alignflagcentre = alignmentcentre;
constexpr uint32_t alignflagend = alignmentend;

// The item that setmenuitem changes: the one created last in this frame, or null.
menuitemtype* lastmenuitem() {
  if (numofmenuitems <= 0 || numofmenuitems > maxmenuitems) return nullptr;
  return &menuitem[numofmenuitems - 1];
}

// The slot that the next constructor fills, or null when the table is full.
menuitemtype* nextmenuitem() {
  if (numofmenuitems < 0 || numofmenuitems >= maxmenuitems) return nullptr;
  return &menuitem[numofmenuitems];
}

// Applies the centre and end flags and keeps the low 16 bits. Unsigned arithmetic gives the
// two's-complement wrap of a position that the subtraction takes below 0.
void alignmenuitem(menuitemtype& item, int x, int y) {
  const uint32_t length = static_cast<uint32_t>(item.length);
  const uint32_t size = static_cast<uint32_t>(item.size);
  uint32_t ux = static_cast<uint32_t>(x);
  uint32_t uy = static_cast<uint32_t>(y);
  if (ux & alignflagcentre) ux -= (length * size) / 2;
  if (uy & alignflagcentre) uy -= static_cast<uint32_t>(item.size / 2);
  if (ux & alignflagend) ux -= length * size;
  if (uy & alignflagend) uy -= size;
  item.x = static_cast<int>(ux & 0xFFFF);
  item.y = static_cast<int>(uy & 0xFFFF);
}

void maketextbox(void* target, int valuetype, int targetsize) {
  menuitemtype* item = lastmenuitem();
  if (!item) return;
  item->type = itemtextbox;
  item->valuetype = valuetype;
  item->target = target;
  item->targetsize = targetsize;
  item->action = menutextbox;
  item->lines = 2;
}

}  // namespace

void createmenuitem(const char* text, int x, int y, int size, float red, float green, float blue, float alpha) {
  (void)alpha;  // labels are always drawn opaque
  menuitemtype* item = nextmenuitem();
  if (!item) return;
  std::memset(item->text, 0, sizeof item->text);
  if (text) std::memcpy(item->text, text, strnlen(text, sizeof item->text - 1));
  item->length = static_cast<int>(std::strlen(item->text));
  item->size = size;
  alignmenuitem(*item, x, y);
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->type = itemplain;
  item->lines = 1;
  item->key = 0;
  item->keyrepeat = 0;
  item->highlight = highlightnormal;
  item->setvalue = 0;
  item->valuetype = valueint;
  item->target = nullptr;
  item->action = nullptr;
  item->targetsize = 0;
  ++numofmenuitems;  // active and prevactive carry over from the last frame
}

void createmenuitemempty() {
  menuitemtype* item = nextmenuitem();
  if (!item) return;
  std::memset(item->text, 0, sizeof item->text);
  item->x = item->y = item->size = 0;
  item->red = item->green = item->blue = 0.0f;
  item->type = item->length = item->lines = item->key = 0;
  item->highlight = item->setvalue = item->valuetype = 0;
  item->target = nullptr;
  item->action = nullptr;
  item->targetsize = 0;
  ++numofmenuitems;  // keyrepeat, active and prevactive stay as the slot holds them
}

void resetmenuitems() {
  for (menuitemtype& item : menuitem) {
    item.active = 0;
    item.prevactive = 0;
  }
}

void setmenuitem(int kind) {
  menuitemtype* item = lastmenuitem();
  if (item && kind == setitemkeyrepeat) item->keyrepeat = 1;
}

void setmenuitem(int kind, int value) {
  menuitemtype* item = lastmenuitem();
  if (!item) return;
  if (kind == setitemkey) item->key = value;
  if (kind == setitemhighlight) item->highlight = value;
}

void setmenuitem(int kind, int* target) {
  if (kind == setitemint) maketextbox(target, valueint, 0);
  if (kind != setitemtoggle) return;
  menuitemtype* item = lastmenuitem();
  if (!item) return;
  item->type = itemtoggle;
  item->target = target;
  item->action = menutoggle;
}

void setmenuitem(int kind, unsigned* target) {
  if (kind == setitemunsigned) maketextbox(target, valueunsigned, 0);
}

void setmenuitem(int kind, float* target) {
  if (kind == setitemfloat) maketextbox(target, valuefloat, 0);
}

void setmenuitem(int kind, char* target) {
  if (kind == setitemstring) maketextbox(target, valuestring, 0);
}

void setmenuitem(int kind, char* target, int size) {
  if (kind == setitemstring) maketextbox(target, valuestring, size > 0 ? size : 0);
}

void setmenuitem(int kind, void (*action)()) {
  menuitemtype* item = lastmenuitem();
  if (item && kind == setitemaction) item->action = action;
}

void setmenuitem(int kind, int* target, int value) {
  menuitemtype* item = lastmenuitem();
  if (!item || kind != setitemchoice) return;
  item->type = itemchoice;
  item->target = target;
  item->setvalue = value;
  item->action = menuset;
}
