// feedback.cpp: what GL feedback mode reports of a drawing, as polygons, with any context.
#include "glcontext.h"

// Runs a drawing in feedback mode on the current context, then walks the floats GL wrote, token by
// token, and keeps only the polygons.
std::vector<feedbackpolygon> capturepolygons(const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint used = glRenderMode(GL_RENDER);
  std::vector<feedbackpolygon> polygons;
  // An overflowed buffer makes glRenderMode return a negative count, so the loop does not run and
  // the result is empty.
  for (GLint i = 0; i < used;) {
    GLint token = static_cast<GLint>(buffer[i++]);
    if (token == GL_POLYGON_TOKEN) {
      GLint count = static_cast<GLint>(buffer[i++]);
      feedbackpolygon polygon;
      // A vertex is 11 floats, so a triangle takes 2 + 3 * 11 = 35 with its token and count.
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
