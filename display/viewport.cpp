// viewport.cpp: perspective and orthographic views in a rectangle of the 640x480 interface space, and the
// camera and object transforms on the model-view matrix.
#include "core/core.h"
#include "display/display.h"

namespace {

struct pixelrect {
  int x, y, width, height;
};

// Interface units (top edge, y downward) to window pixels (bottom edge, y upward), in integers: each
// product is formed first, then divided with truncation toward zero.
pixelrect windowrect(int x, int y, int width, int height) {
  const long long bottom = 480LL - (static_cast<long long>(y) + height);
  const long long windowwidth = windowinfo.width;
  const long long windowheight = windowinfo.height;
  return {static_cast<int>(x * windowwidth / 640), static_cast<int>(bottom * windowheight / 480),
          static_cast<int>(width * windowwidth / 640), static_cast<int>(height * windowheight / 480)};
}

pixelrect setupwindowviewport(int x, int y, int width, int height) {
  const pixelrect r = windowrect(x, y, width, height);
  glViewport(r.x, r.y, r.width, r.height);
  return r;
}

void resettextureandmodelview() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

void setupperspectiveviewport(int x, int y, int width, int height, float near, float far) {
  const pixelrect r = setupwindowviewport(x, y, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A rectangle that comes out with no pixels across has no aspect; its projection stays the identity
  // instead of filling with infinities.
  if (r.width > 0 && r.height > 0) {
    const float aspect = static_cast<float>(r.height) / static_cast<float>(r.width);
    glFrustum(-near, near, -aspect * near, aspect * near, near, far);
  }
  resettextureandmodelview();
}

void setuporthoviewport(int x, int y, int width, int height, float xsize, float ysize, float zsize) {
  setupwindowviewport(x, y, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-xsize, xsize, -ysize, ysize, -zsize, zsize);
  resettextureandmodelview();
}

// The camera: the orientation's three vectors as the matrix rows (its transpose), then the move to the
// camera's position undone.
void setupviewpoint(float* position, float* orientation) {
  glMatrixMode(GL_MODELVIEW);
  if (orientation) {
    const float* o = orientation;
    const GLfloat matrix[16] = {o[0], o[3], o[6], 0, o[1], o[4], o[7], 0, o[2], o[5], o[8], 0, 0, 0, 0, 1};
    glMultMatrixf(matrix);
  }
  if (position) glTranslatef(-position[0], -position[1], -position[2]);
}

// An object: moved to its position, then turned by the orientation's three vectors as the matrix columns.
void setupobjectrender(float* position, float* orientation) {
  glMatrixMode(GL_MODELVIEW);
  if (position) glTranslatef(position[0], position[1], position[2]);
  if (orientation) {
    const float* o = orientation;
    const GLfloat matrix[16] = {o[0], o[1], o[2], 0, o[3], o[4], o[5], 0, o[6], o[7], o[8], 0, 0, 0, 0, 1};
    glMultMatrixf(matrix);
  }
}
