// glcontext.cpp: OSMesa context and feedback parsing.
#include "glcontext.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Keeps one offscreen OpenGL context and the pixel memory it draws into, and turns feedback output
// into quads that tests can compare. makeglcontext has to succeed before anything is drawn, read
// or captured, because the rest works on the current context. The polygons of capturepolygons go
// on to quadcells, which joins them in pairs.
OSMesaContext context = nullptr;
std::vector<unsigned char> colourbuffer;
}  // namespace

bool makeglcontext(int width, int height) {
  // The old context goes first, since it draws straight into the buffer that is reassigned below.
  freeglcontext();
  context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 0, nullptr);
  if (!context) return false;
  colourbuffer.assign(static_cast<size_t>(width) * height * 4, 0);
  if (!OSMesaMakeCurrent(context, colourbuffer.data(), GL_UNSIGNED_BYTE, width, height)) return false;
  glViewport(0, 0, width, height);
  return true;
}

void freeglcontext() {
  if (context) glFinish();  // Mesa crashes destroying a context with drawing still queued
  if (context) OSMesaDestroyContext(context);
  context = nullptr;
}

const unsigned char* glcontextpixels() {
  // Drawing may still be queued, so it is finished before the bytes are read.
  glFinish();
  return colourbuffer.data();
}

std::vector<feedbackpolygon> capturepolygons(const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint used = glRenderMode(GL_RENDER);
  std::vector<feedbackpolygon> polygons;
  for (GLint i = 0; i < used;) {
    GLint token = static_cast<GLint>(buffer[i++]);
    if (token == GL_POLYGON_TOKEN) {
      GLint count = static_cast<GLint>(buffer[i++]);
      feedbackpolygon polygon;
      for (GLint k = 0; k < count; ++k, i += 11) {
        const GLfloat* v = &buffer[i];
        polygon.vertices.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
      }
      polygons.push_back(polygon);
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
               token == GL_COPY_PIXEL_TOKEN) {
      i += 11;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      i += 22;
    } else {
      // The length of an unknown token is unknown too, so the walk ends here with the polygons
      // found so far.
      break;
    }
  }
  return polygons;
}

std::vector<feedbackcell> quadcells(const std::vector<feedbackpolygon>& polygons, float wide) {
  std::vector<feedbackcell> cells;
  // Undoes the widening about the window's centre: with wide 2, x = 400 gives 320 + 0.25 * 2 * 320
  // = 480.
  auto u = [&](const feedbackvertex& v) { return 320.0f + (v.x / 320.0f - 1.0f) * wide * 320.0f; };
  // Also turns y over, 0.75 * 320 being half the height: with wide 1, y = 480 gives 0, the top.
  auto w = [&](const feedbackvertex& v) { return 240.0f - (v.y / 240.0f - 1.0f) * 0.75f * wide * 320.0f; };
  // Polygons 0 and 1 make the first cell, 2 and 3 the next; a last one without a partner is
  // dropped.
  for (size_t p = 0; p + 1 < polygons.size(); p += 2) {
    std::vector<feedbackvertex> vertices = polygons[p].vertices;
    vertices.insert(vertices.end(), polygons[p + 1].vertices.begin(), polygons[p + 1].vertices.end());
    if (vertices.empty()) continue;
    const feedbackvertex& first = vertices[0];
    feedbackcell c{1e9f,    -1e9f,   1e9f,    -1e9f,   1e9f, -1e9f, 1e9f, -1e9f,
                   first.r, first.g, first.b, first.a, 0,    true,  true};
    for (const auto& v : vertices) {
      c.left = std::min(c.left, u(v));
      c.right = std::max(c.right, u(v));
      c.top = std::min(c.top, w(v));
      c.bottom = std::max(c.bottom, w(v));
      c.sleft = std::min(c.sleft, v.s);
      c.sright = std::max(c.sright, v.s);
      c.ttop = std::min(c.ttop, v.t);
      c.tbottom = std::max(c.tbottom, v.t);
    }
    // Positions scaled back by wide carry rounding errors that grow with it, so the tolerance
    // grows too.
    const float tolerance = 0.01f * wide;
    for (const auto& v : vertices) {
      const bool left = std::fabs(u(v) - c.left) < tolerance;
      const bool top = std::fabs(w(v) - c.top) < tolerance;
      c.cornersmatch = c.cornersmatch && v.s == (left ? c.sleft : c.sright) && v.t == (top ? c.ttop : c.tbottom);
      c.samecolour = c.samecolour && std::fabs(v.r - c.r) < 1e-3f && std::fabs(v.g - c.g) < 1e-3f &&
                     std::fabs(v.b - c.b) < 1e-3f && std::fabs(v.a - c.a) < 1e-3f;
    }
    // The font has 16 cells a side: ttop 0.25 and sleft 0.0625 give 4 * 16 + 1 = 65.
    c.code = static_cast<int>(std::floor(c.ttop * 16.0f)) * 16 + static_cast<int>(std::floor(c.sleft * 16.0f));
    cells.push_back(c);
  }
  return cells;
}
