// screen.cpp: the content of the setup screen: its twelve menu items and the three colour bars.
#include <SDL.h>

#include <iterator>

#include "app/app.h"
#include "menu/menu.h"

namespace {

// One item of the screen, in slot order. A target with a setvalue is a resolution choice, a target
// without one an on/off toggle; key 0 means no shortcut.
struct setupitem {
  const char* label;
  int x, y;
  int* target;
  int setvalue;
  int key;
  bool intextcolour;  // drawn in the colour the bars edit
};

const setupitem setupitems[] = {
    {"Done", 4, 4, nullptr, 0, SDLK_ESCAPE, false},
    {resolutions[0].label, 4, 128, &config.width, resolutions[0].width, SDLK_1, false},
    {resolutions[1].label, 4, 144, &config.width, resolutions[1].width, SDLK_2, false},
    {resolutions[2].label, 4, 160, &config.width, resolutions[2].width, SDLK_3, false},
    {resolutions[3].label, 4, 176, &config.width, resolutions[3].width, SDLK_4, false},
    {"Fullscreen", 4, 208, &config.fullscreen, 0, SDLK_f, false},
    {"Mouse Unlocked", 4, 240, &config.mouseunlocked, 0, SDLK_m, false},
    {"Sound", 4, 272, &config.sound, 0, SDLK_s, false},
    {"Interface", 4, 304, &config.interface, 0, SDLK_i, false},
    {"Text", 4, 336, &textcolor, 0, SDLK_t, false},
    {"Color", 80, 336, &textcolor, 0, 0, true},
    {"Low Texture Detail", 4, 368, &config.lowtexturedetail, 0, 0, false},
};

static_assert(std::size(resolutions) == 4, "the screen has four resolution items, keys 1 to 4");

struct setupbar {
  int x, y, width, height;
  float red, green, blue;
};

constexpr setupbar setupbars[] = {
    {288, 32, 256, 32, 1.0f, 0.0f, 0.0f},
    {288, 96, 256, 32, 0.0f, 1.0f, 0.0f},
    {288, 160, 256, 32, 0.0f, 0.0f, 1.0f},
};

}  // namespace

void createsetupmenu() {
  for (const auto& item : setupitems) {
    float red = item.intextcolour ? config.textred : 1.0f;
    float green = item.intextcolour ? config.textgreen : 1.0f;
    float blue = item.intextcolour ? config.textblue : 1.0f;
    createmenuitem(item.label, item.x, item.y, 16, red, green, blue, 1.0f);
    if (item.target && item.setvalue) setmenuitem(setitemchoice, item.target, item.setvalue);
    if (item.target && !item.setvalue) setmenuitem(setitemtoggle, item.target);
    if (item.key) setmenuitem(setitemkey, item.key);
  }
}

// Only the geometry: the value pointers are set after the menu check, while the editor is open.
void fillsetupeditbars() {
  numofeditbars = 0;
  for (const auto& bar : setupbars) {
    editbartype& e = editbar[numofeditbars];
    e.x = bar.x;
    e.y = bar.y;
    e.width = bar.width;
    e.height = bar.height;
    e.red = bar.red;
    e.green = bar.green;
    e.blue = bar.blue;
    ++numofeditbars;
  }
}

void pointsetupeditbars() {
  editbar[0].value = &config.textred;
  editbar[1].value = &config.textgreen;
  editbar[2].value = &config.textblue;
}
