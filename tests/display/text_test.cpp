// text_test.cpp: format expansion, alignment and the quads drawtext sends, seen through GL feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"

namespace {

std::string expanded(const char* format, const std::vector<textvalue>& values) {
  const int n = expandtext(format, values.data(), static_cast<int>(values.size()));
  EXPECT_EQ(static_cast<size_t>(n), std::strlen(textstring2)) << format;
  return std::string(textstring2, static_cast<size_t>(std::max(n, 0)));
}

struct ExpandCase {
  const char* format;
  std::vector<textvalue> values;
  const char* want;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

const ExpandCase expandcases[] = {
    {"plain text", {}, "plain text"},
    {"Score: /I", {1234567}, "Score: 1,234,567"},
    {"/I", {1005}, "1,005"},
    {"/I", {999}, "999"},
    {"/I", {1000}, "1,000"},
    {"/I", {999999}, "999,999"},
    {"/I", {1000000}, "1,000,000"},
    {"/I", {2147483647}, "2147,483,647"},  // only two separators
    {"/I", {-4500}, "-4500"},
    {"/I", {0}, "0"},
    {"/i /i", {-12, 40}, "-12 40"},
    {"/c/i", {0, 7}, "7"},  // a zero character consumes its value
    {"/c/c/c", {'h', 'i' + 256, 256}, "hi"},
    {"/q", {}, "q"},  // no escape: the slash is dropped
    {"100//", {}, "100/"},
    {"abc/", {}, "abc"},
    {"/f", {1.5}, "1.500000"},
    {"/x", {255}, "FF"},
    {"/u", {-1}, "4294967295"},
    {"/s!", {"name"}, "name!"},
    {"a\x01z", {}, "a\x01z"},
    // integers reach the escapes as a C caller's int would
    {"/i", {4294967295u}, "-1"},
    {"/x", {-1LL}, "FFFFFFFF"},
    // values that do not fit their escape append nothing, and the next escape takes the next value
    {"/i and /i", {3}, "3 and "},
    {"[/s]", {nullptr}, "[]"},
    {"/i/s/f/i", {"text", 2, "x", 9}, "9"},
    {"/f", {2}, "2.000000"},
    // floating values for whole-number escapes: truncated and held inside the escape's range
    {"/i /i", {2.9, -2.9}, "2 -2"},
    {"/i /I /u /x", {nan, nan, nan, nan}, "0 0 0 0"},
    {"/i /i", {1e20, -1e20}, "2147483647 -2147483648"},
    {"/u /x", {-5.0, infinity}, "0 FFFFFFFF"},
    {"/I", {1234567.9}, "1,234,567"},
    {"/c", {65.7}, "A"},
};

TEST(ExpandText, EscapesTable) {
  for (const ExpandCase& c : expandcases) EXPECT_EQ(expanded(c.format, c.values), c.want) << c.format;
}

TEST(ExpandText, NullFormatIsEmpty) {
  EXPECT_EQ(expanded(nullptr, {}), "");
}

TEST(ExpandText, DrawtextPassesItsValuesInOrder) {
  windowinfo.opengl = 0;
  ASSERT_TRUE(makeglcontext());
  const char* name = "Ada";
  float ratio = 0.25f;
  unsigned char code = 'Z';
  drawtext("/s /i /f /c /u", 0, 0, 16, 1, 1, 1, 1, name, 42, ratio, code, 7u);
  EXPECT_STREQ(textstring2, "Ada 42 0.250000 Z 7");
  drawtext("/i /s", 0, 0, 16, 1, 1, 1, 1);  // no values at all
  EXPECT_STREQ(textstring2, " ");
  freeglcontext();
}

TEST(ExpandText, LengthLimits) {
  const std::string a999(999, 'a'), a1000(1000, 'a'), a1005(1005, 'a'), b100(100, 'b'), c2000(2000, 'c');
  struct Case {
    std::string format;
    std::vector<textvalue> values;
    size_t want;
  };
  const Case cases[] = {
      {a1005, {}, 1000},                    // plain text stops at 1000
      {a1000 + "/i", {5}, 1000},            // no escape starts at 1000
      {a999 + "/i", {12345}, 1004},         // one that starts below it is appended whole
      {a999 + "/s", {b100.c_str()}, 1023},  // but the buffer holds 1023
      {"/s", {c2000.c_str()}, 1023},        // a long string is cut to 1023
      {"/s/s", {b100.c_str(), c2000.c_str()}, 1023},
  };
  for (const Case& c : cases) {
    const std::string got = expanded(c.format.c_str(), c.values);
    EXPECT_EQ(got.size(), c.want) << c.format.size();
    EXPECT_EQ(textstring2[sizeof textstring2 - 1], 0);
  }
  expanded("/s", {c2000.c_str()});
  EXPECT_EQ(std::strlen(textstring3), 1023u);
}

//--------------------------------------------------------------------------- drawing
// One character's quad in interface units, rebuilt from its two feedback triangles; colourmatch:
// every vertex carries the colour drawn with.
struct cell : feedbackcell {
  bool colourmatch;
};

constexpr float red = 0.25f, green = 0.5f, blue = 0.75f, alpha = 0.5f;

// Interface units from window coordinates. With wide > 1 the projection is widened by that
// factor so positions far off-screen survive clipping.
std::vector<cell> drawncells(const std::function<void()>& draw, float wide = 1.0f) {
  setuptextdisplay();
  if (wide != 1.0f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-wide, wide, -0.75 * wide, 0.75 * wide, -2.0, 2.0);
  }
  const std::vector<feedbackpolygon> polygons = capturepolygons(draw);
  EXPECT_EQ(polygons.size() % 2, 0u);
  std::vector<cell> cells;
  for (const feedbackcell& c : quadcells(polygons, wide)) {
    const bool drawncolour = std::fabs(c.r - red) < 1e-3f && std::fabs(c.g - green) < 1e-3f &&
                             std::fabs(c.b - blue) < 1e-3f && std::fabs(c.a - alpha) < 1e-3f;
    cells.push_back({c, c.samecolour && drawncolour});
  }
  return cells;
}

class DrawText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(makeglcontext(640, 480));
    windowinfo.width = 640;
    windowinfo.height = 480;
    glGenTextures(1, &texture[fonttexture].name);
  }
  void TearDown() override { freeglcontext(); }
};

TEST_F(DrawText, AlignmentTable) {
  struct Case {
    const char* text;
    int x, y, size;
    float left, top;
  };
  constexpr Case cases[] = {
      {"0123456789", 0x10000 + 320, 0, 16, 240, 0}, {"abcd", 0x20000 + 640, 100, 16, 576, 100},
      {"abcd", 0x30000 + 640, 0, 16, 544, 0},  // centre, then right edge
      {"abc", 10, 0x10000 + 240, 16, 10, 232},      {"abc", 10, 0x20000 + 480, 16, 10, 464},
      {"abc", 10, 0x10000 + 241, 15, 10, 234},  // 15 / 2 truncates to 7
      {"abcde", 0x10000 + 100, 0, 15, 63, 0},   // 75 / 2 truncates to 37
  };
  for (const Case& c : cases) {
    const std::vector<cell> cells = drawncells([&] { drawtext(c.text, c.x, c.y, c.size, red, green, blue, alpha); });
    ASSERT_EQ(cells.size(), std::strlen(c.text)) << c.text;
    EXPECT_NEAR(cells[0].left, c.left, 0.01) << c.text << " x " << c.x;
    EXPECT_NEAR(cells[0].top, c.top, 0.01) << c.text << " y " << c.y;
    EXPECT_NEAR(cells[0].bottom - cells[0].top, c.size, 0.01) << c.text;
  }
}

TEST_F(DrawText, PositionBelowZeroWrapsOffScreen) {
  const std::vector<cell> cells =
      drawncells([] { drawtext("0123456789", 0x10000 + 20, 0x20000 + 4, 16, red, green, blue, alpha); }, 512.0f);
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_NEAR(cells[0].left, 65476, 0.5);
  EXPECT_NEAR(cells[0].top, 65524, 0.5);
}

TEST_F(DrawText, CellsAdvanceBySize) {
  const std::vector<cell> cells = drawncells([] { drawtext("abcdef", 100, 50, 16, red, green, blue, alpha); });
  ASSERT_EQ(cells.size(), 6u);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_NEAR(cells[i].left, 100 + 16 * static_cast<float>(i), 0.01) << i;
    EXPECT_NEAR(cells[i].right, 116 + 16 * static_cast<float>(i), 0.01) << i;
    EXPECT_NEAR(cells[i].top, 50, 0.01) << i;
    EXPECT_NEAR(cells[i].bottom, 66, 0.01) << i;
    EXPECT_TRUE(cells[i].cornersmatch) << i;
    EXPECT_TRUE(cells[i].colourmatch) << i;
  }
  EXPECT_NEAR(cells[3].left, 148, 0.01);
  EXPECT_NEAR(cells[3].right, 164, 0.01);
}

// Texture coordinates sit half a texel inside the cell of each code.
TEST_F(DrawText, GlyphCells) {
  struct Case {
    const char* text;
    int column, row;
  };
  constexpr Case cases[] = {
      {"A", 1, 4},     {"\x01", 1, 0},  {" ", 0, 2},
      {"~", 14, 7},    {"\x7f", 15, 7}, {"\xc8", 15, 3},  // codes above 127 have no cell of their own and show '?'
      {"\xff", 15, 3},
  };
  for (const Case& c : cases) {
    const std::vector<cell> cells = drawncells([&] { drawtext(c.text, 0, 0, 16, red, green, blue, alpha); });
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_FLOAT_EQ(cells[0].sleft, (c.column * 16 + 0.5f) / 256) << c.column << "," << c.row;
    EXPECT_FLOAT_EQ(cells[0].sright, (c.column * 16 + 15.5f) / 256) << c.column << "," << c.row;
    EXPECT_FLOAT_EQ(cells[0].ttop, (c.row * 16 + 0.5f) / 256) << c.column << "," << c.row;
    EXPECT_FLOAT_EQ(cells[0].tbottom, (c.row * 16 + 15.5f) / 256) << c.column << "," << c.row;
    EXPECT_TRUE(cells[0].cornersmatch);
  }
}

TEST_F(DrawText, EmptyTextBindsTheFontAndDrawsNothing) {
  GLuint other;
  glGenTextures(1, &other);
  for (const char* format : {"", "/", "/c", static_cast<const char*>(nullptr)}) {
    glBindTexture(GL_TEXTURE_2D, other);
    EXPECT_TRUE(drawncells([&] { drawtext(format, 0, 0, 16, red, green, blue, alpha, 0); }).empty());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture[fonttexture].name);
  }
}

}  // namespace
