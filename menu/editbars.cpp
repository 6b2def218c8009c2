// editbars.cpp: horizontal sliders that set a float between 0 and 1 with the mouse.

#include <cmath>

#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"

editbartype editbar[maxeditbars];
int numofeditbars;

namespace {

int editbarcount() {
  if (numofeditbars < 0) return 0;
  return numofeditbars > maxeditbars ? maxeditbars : numofeditbars;
}

bool editbarhit(const editbartype& bar) {
  const long long x = bar.x, y = bar.y;
  return x <= mouse.x && mouse.x < x + bar.width && y <= mouse.y && mouse.y < y + bar.height;
}

// Nearest eighth, a tie going up: the scaling in single precision, floor and step in double.
float snaptoeighths(float value) {
  const float steps = value / 0.125f + 0.5f;
  return static_cast<float>(std::floor(static_cast<double>(steps)) * 0.125);
}

void rendergradient(const editbartype& bar) {
  const float left = static_cast<float>(bar.x);
  const float top = static_cast<float>(bar.y);
  const float right = static_cast<float>(static_cast<long long>(bar.x) + bar.width);
  const float bottom = static_cast<float>(static_cast<long long>(bar.y) + bar.height);
  glColor3f(0.0f, 0.0f, 0.0f);
  interfacevertex(left, top);
  glColor3fv(&bar.red);
  interfacevertex(right, top);
  glColor3fv(&bar.red);
  interfacevertex(right, bottom);
  glColor3f(0.0f, 0.0f, 0.0f);
  interfacevertex(left, bottom);
}

void rendermarker(const editbartype& bar) {
  const float m = static_cast<float>(bar.x) + static_cast<float>(bar.width) * *bar.value;
  const float top = static_cast<float>(bar.y) - 2.5f;
  const float bottom = (static_cast<float>(bar.height) + static_cast<float>(bar.y)) + 2.5f;
  // A colour with every vertex: OpenGL would carry the first one over, but OpenGL emulations over
  // WebGL count colours and vertices alike in one glBegin and stop at glEnd when they differ.
  const float corners[4][2] = {{m - 2.5f, top}, {m + 2.5f, top}, {m + 2.5f, bottom}, {m - 2.5f, bottom}};
  for (const auto& corner : corners) {
    glColor3f(0.5f, 0.5f, 0.5f);
    interfacevertex(corner[0], corner[1]);
  }
}

}  // namespace

void checkeditbars() {
  if (mouse.leftbutton == 0) return;
  const int count = editbarcount();
  for (int i = 0; i < count; ++i) {
    const editbartype& bar = editbar[i];
    if (!bar.value || !editbarhit(bar)) continue;
    *bar.value = static_cast<float>(static_cast<long long>(mouse.x) - bar.x) / static_cast<float>(bar.width);
    if (keyboard[SDLK_LCTRL]) *bar.value = snaptoeighths(*bar.value);
    if (keyboard[SDLK_LSHIFT]) {
      const float grey = *bar.value;
      for (editbartype& other : editbar) {
        if (other.value) *other.value = grey;
      }
    }
  }
}

void rendereditbars() {
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  const int count = editbarcount();
  for (int i = 0; i < count; ++i) {
    rendergradient(editbar[i]);
    if (editbar[i].value) rendermarker(editbar[i]);
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
}
