// glcontext.h: an offscreen OpenGL context (OSMesa) and GL feedback capture for tests.
#pragma once
#include <GL/gl.h>

#include <functional>
#include <vector>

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

// One character quad as drawtext sends it (feedback returns it as two triangles), back in the
// 640x480 interface units of the text display mode (y from the top).
struct feedbackcell {
  float left, right, top, bottom;
  float sleft, sright, ttop, tbottom;  // its texture corners
  float r, g, b, a;                    // the colour of its first vertex
  int code;                            // the font cell its texture names: row * 16 + column
  bool cornersmatch;                   // every vertex carries the texture corner of its own position
  bool samecolour;                     // every vertex carries the first one's colour
};
// Each pair of polygons as one cell. With wide > 1 the caller widened the projection by that
// factor (so that far positions survive clipping) and the positions are scaled back.
std::vector<feedbackcell> quadcells(const std::vector<feedbackpolygon>& polygons, float wide = 1.0f);
