// glcontext.h: an offscreen OpenGL context (OSMesa) and GL feedback capture for tests.
#pragma once
#include <functional>
#include <vector>

#include "display/display.h"  // OpenGL, with the system macros that clash with the framework undone

bool makeglcontext(int width = 640, int height = 480);  // RGBA context, current on return
void freeglcontext();
const unsigned char* glcontextpixels();  // the colour buffer, bottom row first, 4 bytes a pixel

// One vertex as GL_3D_COLOR_TEXTURE feedback reports it: window coordinates (y from the bottom).
struct feedbackvertex {
  float x, y, z;
  float r, g, b, a;
  float s, t, p, q;
};
struct feedbackpolygon {
  std::vector<feedbackvertex> vertices;
};
// Runs draw in feedback mode and returns every polygon it emitted, in order.
std::vector<feedbackpolygon> capturepolygons(const std::function<void()>& draw);
