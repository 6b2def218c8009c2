// editbars_test.cpp: edit bar values from the mouse, Ctrl snapping, Shift copies and their geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"
#include "input/input.h"
#include "menu/menu.h"

namespace {

float values[3];

class EditBars : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse = prevmouse = {};
    std::memset(keyboard, 0, sizeof keyboard);
    for (int i = 0; i < 3; ++i) {
      values[i] = 0.25f;
      editbar[i] = {64, 100 + 40 * i, 256, 16, 1.0f, 0.5f, 0.25f, &values[i]};
    }
    numofeditbars = 3;
  }
  void press(int x, int y, std::initializer_list<int> keys = {}) {
    mouse.x = x;
    mouse.y = y;
    mouse.leftbutton = 1;
    for (int k : keys) keyboard[k] = 1;
    checkeditbars();
  }
};

struct ValueCase {
  int x, y;
  float want;  // the first bar's target; 0.25 is its value before
};
constexpr ValueCase kValueCases[] = {
    {64, 100, 0.0f},       {64 + 255, 115, 255.0f / 256.0f},
    {64 + 128, 108, 0.5f}, {64 + 256, 108, 0.25f},  // right edge outside
    {64, 116, 0.25f},                               // lower edge outside
    {63, 108, 0.25f},      {64, 99, 0.25f},
};

TEST_F(EditBars, MousePositionSetsTheValueInsideTheBar) {
  for (const auto& c : kValueCases) {
    SetUp();
    press(c.x, c.y);
    EXPECT_EQ(values[0], c.want) << c.x << "," << c.y;
    EXPECT_EQ(values[1], 0.25f);
    EXPECT_EQ(values[2], 0.25f);
  }
}

TEST_F(EditBars, ButtonUpChangesNothingWhateverKeysAreHeld) {
  values[0] = 0.3f;
  keyboard[SDLK_LCTRL] = keyboard[SDLK_LSHIFT] = 1;
  mouse = {100, 108, 0, 0, 0, 0};
  checkeditbars();
  EXPECT_EQ(values[0], 0.3f);
  EXPECT_EQ(values[1], 0.25f);
}

struct SnapCase {
  int offset;  // from the bar's left edge, of 256
  float want;
};
constexpr SnapCase kSnapCases[] = {
    {0, 0.0f},    {15, 0.0f},    {16, 0.125f},  // 1/16 ties upward
    {47, 0.125f}, {48, 0.25f},                  // 3/16 ties upward
    {200, 0.75f}, {239, 0.875f}, {240, 1.0f},   // 15/16 and beyond reach 1.0
    {255, 1.0f},
};

TEST_F(EditBars, CtrlSnapsToTheNearestEighth) {
  for (const auto& c : kSnapCases) {
    SetUp();
    press(64 + c.offset, 108, {SDLK_LCTRL});
    EXPECT_EQ(values[0], c.want) << c.offset;
  }
}

TEST_F(EditBars, ShiftCopiesTheValueIntoAllThreeTargets) {
  numofeditbars = 2;  // the copy reaches all three entries whatever the count
  press(64 + 64, 145, {SDLK_LSHIFT});
  EXPECT_EQ(values[0], 0.25f);
  EXPECT_EQ(values[1], 0.25f);
  EXPECT_EQ(values[2], 0.25f);
  press(64 + 16, 145, {SDLK_LSHIFT});
  EXPECT_EQ(values[0], 0.0625f);
  EXPECT_EQ(values[1], 0.0625f);
  EXPECT_EQ(values[2], 0.0625f);
  press(64 + 16, 145, {SDLK_LSHIFT, SDLK_LCTRL});
  EXPECT_EQ(values[0], 0.125f);
  EXPECT_EQ(values[2], 0.125f);
}

TEST_F(EditBars, OverlappingBarsAreAllWrittenInIndexOrder) {
  editbar[1].y = editbar[0].y;
  editbar[1].x = 0;
  press(64, 100, {SDLK_LSHIFT});
  EXPECT_EQ(values[0], 0.25f) << "bar 1 comes last and copies its own value";
  EXPECT_EQ(values[1], 0.25f);
  EXPECT_EQ(values[2], 0.25f);
  SetUp();
  editbar[1].y = editbar[0].y;
  editbar[1].x = 0;
  press(64, 100);
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[1], 0.25f);
}

TEST_F(EditBars, EmptyBarsAndMissingTargetsAreSkipped) {
  editbar[0].width = 0;
  editbar[1].height = -5;
  press(64, 100);
  press(64, 140);
  EXPECT_EQ(values[0], 0.25f);
  EXPECT_EQ(values[1], 0.25f);

  SetUp();
  editbar[0].value = nullptr;
  editbar[2].value = nullptr;
  press(64, 100, {SDLK_LSHIFT});        // a bar without a target is not edited
  press(64 + 128, 140, {SDLK_LSHIFT});  // the copy passes over entries without a target
  EXPECT_EQ(values[0], 0.25f);
  EXPECT_EQ(values[1], 0.5f);
  EXPECT_EQ(values[2], 0.25f);

  SetUp();
  numofeditbars = 0;
  press(64, 100);
  EXPECT_EQ(values[0], 0.25f);
}

// Geometry as OpenGL receives it: window coordinates, y counted from the bottom.
class EditBarDrawing : public EditBars {
 protected:
  void SetUp() override {
    EditBars::SetUp();
    ASSERT_TRUE(makeglcontext(640, 480));
    windowinfo.width = 640;
    windowinfo.height = 480;
    setuptextdisplay();
  }
  void TearDown() override { freeglcontext(); }
};

struct corner {
  float u, v;  // interface units
  float r, g, b;
};

// The two triangles of one quad must cover exactly the wanted corners, each with its colour.
void expectquad(const feedbackpolygon& a, const feedbackpolygon& b, const std::vector<corner>& want, const char* what) {
  ASSERT_EQ(a.vertices.size(), 3u) << what;
  ASSERT_EQ(b.vertices.size(), 3u) << what;
  std::vector<feedbackvertex> got(a.vertices);
  got.insert(got.end(), b.vertices.begin(), b.vertices.end());
  for (const feedbackvertex& v : got) {
    const corner* match = nullptr;
    for (const corner& c : want) {
      if (std::fabs(v.x - c.u) < 1e-3f && std::fabs(v.y - (480.0f - c.v)) < 1e-3f) match = &c;
    }
    ASSERT_NE(match, nullptr) << what << ": vertex at window " << v.x << "," << v.y;
    EXPECT_FLOAT_EQ(v.r, match->r) << what << " at " << match->u << "," << match->v;
    EXPECT_FLOAT_EQ(v.g, match->g) << what << " at " << match->u << "," << match->v;
    EXPECT_FLOAT_EQ(v.b, match->b) << what << " at " << match->u << "," << match->v;
    EXPECT_FLOAT_EQ(v.a, 1.0f) << what;
  }
  for (const corner& c : want) {
    bool found = false;
    for (const feedbackvertex& v : got) {
      found = found || (std::fabs(v.x - c.u) < 1e-3f && std::fabs(v.y - (480.0f - c.v)) < 1e-3f);
    }
    EXPECT_TRUE(found) << what << ": no vertex at " << c.u << "," << c.v;
  }
}

TEST_F(EditBarDrawing, GradientAndMarkerForEachBar) {
  numofeditbars = 2;
  values[0] = 0.5f;
  values[1] = 1.5f;  // not clamped: the marker lies beyond the bar
  editbar[1] = {10, 300, 100, 20, 0.0f, 1.0f, 0.0f, &values[1]};
  const std::vector<feedbackpolygon> polygons = capturepolygons(rendereditbars);
  ASSERT_EQ(polygons.size(), 8u);
  expectquad(polygons[0], polygons[1],
             {{64, 100, 0, 0, 0}, {320, 100, 1, 0.5f, 0.25f}, {320, 116, 1, 0.5f, 0.25f}, {64, 116, 0, 0, 0}},
             "gradient 0");
  expectquad(polygons[2], polygons[3],
             {{189.5f, 97.5f, 0.5f, 0.5f, 0.5f},
              {194.5f, 97.5f, 0.5f, 0.5f, 0.5f},
              {194.5f, 118.5f, 0.5f, 0.5f, 0.5f},
              {189.5f, 118.5f, 0.5f, 0.5f, 0.5f}},
             "marker 0");
  expectquad(polygons[4], polygons[5],
             {{10, 300, 0, 0, 0}, {110, 300, 0, 1, 0}, {110, 320, 0, 1, 0}, {10, 320, 0, 0, 0}}, "gradient 1");
  expectquad(polygons[6], polygons[7],
             {{157.5f, 297.5f, 0.5f, 0.5f, 0.5f},
              {162.5f, 297.5f, 0.5f, 0.5f, 0.5f},
              {162.5f, 322.5f, 0.5f, 0.5f, 0.5f},
              {157.5f, 322.5f, 0.5f, 0.5f, 0.5f}},
             "marker 1");
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(EditBarDrawing, BarsAreOpaqueOnScreen) {
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  values[0] = 0.0f;
  numofeditbars = 1;
  rendereditbars();
  const unsigned char* pixels = glcontextpixels();
  // Interface (318, 108) is window row 480 - 108 - 1 counted from the bottom, near the bright end.
  const unsigned char* p = pixels + ((480 - 109) * 640 + 318) * 4;
  EXPECT_GT(p[0], 240);
  EXPECT_NEAR(p[1], 127, 3);
  EXPECT_NEAR(p[2], 64, 3);
  EXPECT_EQ(p[3], 255);
  const unsigned char* marker = pixels + ((480 - 109) * 640 + 65) * 4;  // the marker over the left end
  EXPECT_NEAR(marker[0], 128, 2);
  EXPECT_NEAR(marker[1], 128, 2);
}

// The bars are drawn untextured whatever texture is bound: with texturing left on, the bound
// texture (one blue texel here, under the default modulation) would tint them. Texturing is on
// again afterwards, as the text that follows needs it.
TEST_F(EditBarDrawing, BarsAreDrawnWithoutTheBoundTexture) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const unsigned char blue[4] = {0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the text display mode turns texturing on";
  numofeditbars = 1;
  values[0] = 0.0f;
  rendereditbars();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing must be on again after the bars";
  const unsigned char* p = glcontextpixels() + ((480 - 109) * 640 + 318) * 4;
  EXPECT_GT(p[0], 240) << "red of the bar's bright end: the bound texture tinted the bar";
  EXPECT_NEAR(p[1], 127, 3) << "green of the bar's bright end";
  EXPECT_NEAR(p[2], 64, 3) << "blue of the bar's bright end";
  glDeleteTextures(1, &name);
}

// Texturing is turned off and on again around the batch even when it holds no bar, so after
// the call it is on whatever it was before.
TEST_F(EditBarDrawing, NoBarsStillRestoresTexturing) {
  for (bool before : {true, false}) {
    numofeditbars = 0;
    if (before) glEnable(GL_TEXTURE_2D);
    if (!before) glDisable(GL_TEXTURE_2D);
    EXPECT_TRUE(capturepolygons(rendereditbars).empty());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing " << (before ? "on" : "off") << " before the call";
  }
  editbar[0].value = nullptr;
  numofeditbars = 1;
  EXPECT_EQ(capturepolygons(rendereditbars).size(), 2u) << "gradient only without a target";
}

}  // namespace
