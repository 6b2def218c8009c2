// glcontext.cpp: OSMesa context and feedback parsing.
#include "glcontext.h"

#include <GL/osmesa.h>

#include <cstdlib>

namespace {
OSMesaContext context = nullptr;
std::vector<unsigned char> colourbuffer;
}  // namespace

bool makeglcontext(int width, int height) {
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
      break;
    }
  }
  return polygons;
}
