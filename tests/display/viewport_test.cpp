// viewport_test.cpp: view rectangles, projections and the camera and object transforms, read back from a
// real OpenGL context.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"

namespace {

using matrix = std::array<float, 16>;  // column-major, as OpenGL keeps it

matrix currentmatrix(GLenum which) {
  matrix m{};
  glGetFloatv(which, m.data());
  return m;
}

constexpr matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void expectmatrix(const matrix& got, const matrix& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " element " << i;
}

// The matrix that glFrustum builds, written out.
matrix frustum(double l, double r, double b, double t, double n, double f) {
  matrix m{};
  m[0] = static_cast<float>(2 * n / (r - l));
  m[5] = static_cast<float>(2 * n / (t - b));
  m[8] = static_cast<float>((r + l) / (r - l));
  m[9] = static_cast<float>((t + b) / (t - b));
  m[10] = static_cast<float>(-(f + n) / (f - n));
  m[11] = -1;
  m[14] = static_cast<float>(-2 * f * n / (f - n));
  return m;
}

// Where the current model-view matrix takes a point.
std::array<float, 3> transform(float x, float y, float z) {
  const matrix m = currentmatrix(GL_MODELVIEW_MATRIX);
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

class Viewport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(makeglcontext(64, 64)); }
  void TearDown() override { freeglcontext(); }
  // Makes every matrix something other than the identity, so a reset shows.
  void dirtymatrices() {
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
      glTranslatef(3, 4, 5);
    }
  }
};

struct RectCase {
  int windowwidth, windowheight;
  std::array<int, 4> rect;  // interface units: left, top, width, height
  std::array<int, 4> want;  // window pixels: left, bottom, width, height
};

constexpr RectCase kRectCases[] = {
    {640, 480, {0, 0, 320, 240}, {0, 240, 320, 240}},       // top-left quarter
    {640, 480, {0, 240, 320, 240}, {0, 0, 320, 240}},       // bottom-left quarter
    {800, 600, {100, 50, 200, 100}, {125, 412, 250, 125}},  // 330 * 600 / 480 = 412.5, cut to 412
    {1024, 768, {0, 0, 640, 480}, {0, 0, 1024, 768}},
    {1024, 768, {7, 5, 13, 11}, {11, 742, 20, 17}},      // every quotient truncated
    {800, 600, {-10, 470, 20, 20}, {-12, -12, 25, 25}},  // toward zero, also below the window's edge
};

TEST_F(Viewport, RectanglesBecomeWindowPixels) {
  for (const RectCase& c : kRectCases) {
    windowinfo.width = c.windowwidth;
    windowinfo.height = c.windowheight;
    for (int perspective : {1, 0}) {
      glViewport(1, 2, 3, 4);
      if (perspective) {
        setupperspectiveviewport(c.rect[0], c.rect[1], c.rect[2], c.rect[3], 1, 100);
      } else {
        setuporthoviewport(c.rect[0], c.rect[1], c.rect[2], c.rect[3], 1, 1, 1);
      }
      std::array<GLint, 4> got{};
      glGetIntegerv(GL_VIEWPORT, got.data());
      EXPECT_EQ(got, c.want) << c.windowwidth << "x" << c.windowheight << " " << c.rect[0] << "," << c.rect[1]
                             << " perspective " << perspective;
    }
  }
}

TEST_F(Viewport, PerspectiveIsNinetyDegreesAcrossWithTheWindowAspect) {
  windowinfo.width = 1024;
  windowinfo.height = 768;
  dirtymatrices();
  setupperspectiveviewport(0, 0, 640, 480, 1, 100);
  expectmatrix(currentmatrix(GL_PROJECTION_MATRIX), frustum(-1, 1, -0.75, 0.75, 1, 100), "projection");
  expectmatrix(currentmatrix(GL_TEXTURE_MATRIX), identity, "texture");
  expectmatrix(currentmatrix(GL_MODELVIEW_MATRIX), identity, "model-view");
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // The aspect comes from the pixel sizes: 200 x 100 units in 800 x 600 are 250 x 125 pixels.
  windowinfo.width = 800;
  windowinfo.height = 600;
  setupperspectiveviewport(100, 50, 200, 100, 2, 50);
  expectmatrix(currentmatrix(GL_PROJECTION_MATRIX), frustum(-2, 2, -1, 1, 2, 50), "projection 800x600");
}

TEST_F(Viewport, RectangleWithoutPixelsLeavesAnIdentityProjection) {
  windowinfo.width = 640;
  windowinfo.height = 480;
  dirtymatrices();
  setupperspectiveviewport(10, 10, 0, 100, 1, 100);
  const matrix m = currentmatrix(GL_PROJECTION_MATRIX);
  for (float v : m) EXPECT_TRUE(std::isfinite(v));
  expectmatrix(m, identity, "projection");
}

TEST_F(Viewport, OrthographicSpansTheGivenBox) {
  windowinfo.width = 640;
  windowinfo.height = 480;
  dirtymatrices();
  setuporthoviewport(0, 0, 640, 480, 4, 2, 10);
  expectmatrix(currentmatrix(GL_PROJECTION_MATRIX), {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1},
               "projection");
  expectmatrix(currentmatrix(GL_TEXTURE_MATRIX), identity, "texture");
  expectmatrix(currentmatrix(GL_MODELVIEW_MATRIX), identity, "model-view");
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(Viewport, CameraAndObjectTurnOppositeWays) {
  float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  setupviewpoint(nullptr, turn);
  expectmatrix(currentmatrix(GL_MODELVIEW_MATRIX), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "viewpoint");
  auto p = transform(1, 0, 0);  // -90 degrees about z: x goes to -y
  EXPECT_NEAR(p[0], 0, 1e-6f);
  EXPECT_NEAR(p[1], -1, 1e-6f);

  glLoadIdentity();
  setupobjectrender(nullptr, turn);
  expectmatrix(currentmatrix(GL_MODELVIEW_MATRIX), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "object");
  p = transform(1, 0, 0);  // +90 degrees: x goes to +y
  EXPECT_NEAR(p[0], 0, 1e-6f);
  EXPECT_NEAR(p[1], 1, 1e-6f);
}

TEST_F(Viewport, CameraThenObjectComposeInOrder) {
  // A camera at (1, 2, 3) turned -90 degrees and an object at (5, 0, 0) turned +90 degrees: the object's
  // own x axis points along world y; from the camera, world y is seen along +x.
  float camera[3] = {1, 2, 3}, object[3] = {5, 0, 0};
  float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  setupviewpoint(camera, turn);
  setupobjectrender(object, turn);
  // The object's origin: world (5, 0, 0), less the camera (4, -2, -3), turned: (-2, -4, -3).
  auto p = transform(0, 0, 0);
  EXPECT_NEAR(p[0], -2, 1e-5f);
  EXPECT_NEAR(p[1], -4, 1e-5f);
  EXPECT_NEAR(p[2], -3, 1e-5f);
  // One unit along the object's x: world (5, 1, 0), seen one unit further along +x.
  p = transform(1, 0, 0);
  EXPECT_NEAR(p[0], -1, 1e-5f);
  EXPECT_NEAR(p[1], -4, 1e-5f);
}

TEST_F(Viewport, NullPointersOnlySelectTheModelView) {
  for (int camera : {1, 0}) {
    dirtymatrices();
    glMatrixMode(GL_PROJECTION);
    const matrix before = currentmatrix(GL_MODELVIEW_MATRIX);
    if (camera) {
      setupviewpoint(nullptr, nullptr);
    } else {
      setupobjectrender(nullptr, nullptr);
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW) << camera;
    expectmatrix(currentmatrix(GL_MODELVIEW_MATRIX), before, "model-view");
  }
}

}  // namespace
