// font_test.cpp: loading font.bmp into slot 511, the text display mode and the mouse pointer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "glcontext.h"
#include "tempfolder.h"

namespace {

// Checks loadfont, setuptextdisplay and drawmousecursor in a real OpenGL context, using an
// artificial font file whose red bytes follow a formula. A loading test writes font.bmp whole, cut
// or not at all, calls loadfont, and compares texture[fonttexture] or the uploaded texture with
// values worked out from that formula. The fixture owns the context and the slot, and fills
// windowinfo before each test, because the tested functions take their settings from these
// globals. The pointer tests skip the font file and read back the polygons that OpenGL would have
// drawn.
constexpr size_t fontfilebytes = 54 + 98304;

// Every pixel's red differs from its neighbours' and from the rows above and below; blue and
// green carry other values that must be ignored.
unsigned char fixturered(int filerow, int column) {
  // The sum wraps at 256: file row 127, column 255 gives 1401, stored as 121. Steps of 5 per row
  // and 3 per column expose a loader that is off by one either way.
  return static_cast<unsigned char>(filerow * 5 + column * 3 + 1);
}

// Builds the whole file first and cuts it last, so a shortened fixture is an exact prefix of the
// full one.
std::string fontfixture(size_t bytes = fontfilebytes) {
  // Filler instead of a real bitmap header: the 256 by 128 layout the tests expect must not depend
  // on these bytes.
  std::string file(54, 'H');
  for (int filerow = 0; filerow < 128; ++filerow)
    for (int column = 0; column < 256; ++column) {
      // Bytes go in file order, blue, green, red, so the red of a pixel is the third of its three
      // bytes.
      file.push_back(static_cast<char>(column));
      file.push_back(static_cast<char>(filerow));
      file.push_back(static_cast<char>(fixturered(filerow, column)));
    }
  file[54] = 0;  // the very first pixel: blue 0, green 0, red 200
  file[55] = 0;
  file[56] = static_cast<char>(200);
  file.resize(bytes);
  return file;
}

// Address of a pixel's four bytes in the slot's buffer, coverage being the fourth. Row 127, column
// 0 starts at byte 130048. The buffer must exist, so call loadfont first.
const unsigned char* fontpixel(int row, int column) {
  return reinterpret_cast<const unsigned char*>(texture[fonttexture].pixels) + (row * 256 + column) * 4;
}

// Gives each test its own folder, context and texture name, with windowinfo set so that loadfont
// uploads and the pointer is drawn.
class Font : public ::testing::Test {
 protected:
  tempfolder folder;
  void SetUp() override {
    ASSERT_TRUE(makeglcontext(640, 480));
    // The name must exist before loadfont, which binds this texture for its upload.
    glGenTextures(1, &texture[fonttexture].name);
    windowinfo.width = 640;
    windowinfo.height = 480;
    windowinfo.opengl = 1;
    windowinfo.active = 1;
  }
  void TearDown() override {
    // The buffer belongs to the slot and is released with free; resetting the slot then keeps the
    // next test from meeting a dangling pointer.
    std::free(texture[fonttexture].pixels);
    texture[fonttexture] = texturetype{};
    freeglcontext();
  }
  // Coverage of every buffer pixel, row by row.
  static std::vector<unsigned char> coverage() {
    std::vector<unsigned char> alpha;
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) alpha.push_back(fontpixel(r, c)[3]);
    return alpha;
  }
};

TEST_F(Font, FileRowsLandBottomUpWithRedAsCoverage) {
  writewholefile(folder.file("font.bmp"), fontfixture());
  loadfont();
  ASSERT_EQ(texture[fonttexture].width, 256);
  ASSERT_EQ(texture[fonttexture].height, 256);
  EXPECT_EQ(texture[fonttexture].mipmap, 0);
  const unsigned char first[] = {255, 255, 255, 200};
  // The file's first row ends up in buffer row 127 and its last in row 0, so the marked first
  // pixel is looked for at (127, 0).
  EXPECT_EQ(std::memcmp(fontpixel(127, 0), first, 4), 0);
  for (int filerow = 0; filerow < 128; ++filerow)
    for (int column = 0; column < 256; ++column) {
      // The fixture overwrote this pixel with 200, where the formula would give 1.
      if (filerow == 0 && column == 0) continue;
      const unsigned char want[] = {255, 255, 255, fixturered(filerow, column)};
      ASSERT_EQ(std::memcmp(fontpixel(127 - filerow, column), want, 4), 0) << filerow << "," << column;
    }
  // rows the file does not reach are clear
  const unsigned char clear[] = {255, 255, 255, 0};
  // The buffer is square but the file holds only 128 rows; the other half stays white with zero
  // coverage.
  for (int row = 128; row < 256; ++row)
    for (int column = 0; column < 256; ++column) ASSERT_EQ(std::memcmp(fontpixel(row, column), clear, 4), 0);
}

TEST_F(Font, ShortFileIsCoveredPastItsEnd) {
  // The lengths end inside the header, right after it, inside a row, after the blue and green of a
  // pixel, and one byte before the end.
  for (size_t bytes :
       {size_t{0}, size_t{30}, size_t{54}, size_t{54 + 768 + 5}, size_t{54 + 768 * 64 + 2}, fontfilebytes - 1}) {
    writewholefile(folder.file("font.bmp"), fontfixture(bytes));
    loadfont();
    for (int filerow = 0; filerow < 128; ++filerow)
      for (int column = 0; column < 256; ++column) {
        // A pixel counts as present only if its red byte is. With 54 + 768 + 5 bytes, row 1 keeps
        // column 0, whose red is at 824, but loses column 1, whose red would be at 827, the file's
        // length.
        const size_t redoffset = 54 + static_cast<size_t>(filerow) * 768 + column * 3 + 2;
        // Pixels past the end are fully covered, even for an empty file; a missing file gives zero
        // coverage instead.
        unsigned char want = redoffset < bytes ? fixturered(filerow, column) : 255;
        if (filerow == 0 && column == 0 && redoffset < bytes) want = 200;
        ASSERT_EQ(fontpixel(127 - filerow, column)[3], want) << bytes << " bytes, " << filerow << "," << column;
      }
  }
}

// What loadfont says of each file it meets; what it leaves in the slot is the business of the
// tests around this one.
TEST_F(Font, SaysWhyTheFontIsNotWhole) {
  // One state of font.bmp: make produces it, and why is the reason loadfont must return, null when
  // the font is whole.
  struct fontcase {
    const char* what;
    std::function<void()> make;
    const char* why;
  };
  // Returns a function that writes the file later, when its case runs; bytes is copied because the
  // outer call is over by then.
  const auto withbytes = [this](size_t bytes) {
    return [this, bytes] { writewholefile(folder.file("font.bmp"), fontfixture(bytes)); };
  };
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so loadfont
  // has to recognise it without such a wait.
  const fontcase cases[] = {
      {"the whole file", withbytes(fontfilebytes), nullptr},
      {"more than the font", [this] { writewholefile(folder.file("font.bmp"), fontfixture() + "trailing"); }, nullptr},
      {"one byte short", withbytes(fontfilebytes - 1), fontcutshort},
      {"headers only", withbytes(54), fontcutshort},
      {"cut inside the headers", withbytes(30), fontcutshort},
      {"empty", withbytes(0), fontcutshort},
      {"missing", [] { std::filesystem::remove("font.bmp"); }, fontnofile},
      {"a folder", [] { std::filesystem::create_directory("font.bmp"); }, fontnotregular},
#ifndef _WIN32
      {"a FIFO", [] { ASSERT_EQ(mkfifo("font.bmp", 0644), 0); }, fontnotregular},
#endif
  };
  for (const auto& c : cases) {
    // The case before may have left a folder or a FIFO under this name; remove_all clears either
    // and accepts that nothing is there. The bare name works only while the test folder is the
    // current one.
    std::filesystem::remove_all("font.bmp");
    c.make();
    // This compares pointers, not text, so loadfont has to return the shared constant itself.
    EXPECT_EQ(loadfont(), c.why) << c.what;
    EXPECT_EQ(texture[fonttexture].width, 256) << c.what;
  }
}

TEST_F(Font, MissingFileGivesAClearFont) {
  // A good font is loaded first, so coverage left over from it would show up in the count below.
  writewholefile(folder.file("font.bmp"), fontfixture());
  loadfont();
  std::remove(folder.file("font.bmp").c_str());
  loadfont();  // replaces the loaded font
  ASSERT_NE(texture[fonttexture].pixels, nullptr);
  EXPECT_EQ(texture[fonttexture].width, 256);
  const std::vector<unsigned char> alpha = coverage();
  EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), 256 * 256);
  std::vector<unsigned char> uploaded(256 * 256 * 4);
  // Reads whichever texture is bound, so this also relies on loadfont leaving the font bound.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
  EXPECT_EQ(std::memcmp(uploaded.data(), texture[fonttexture].pixels, uploaded.size()), 0);
}

TEST_F(Font, UploadsWithClampAndLinearFilters) {
  writewholefile(folder.file("font.bmp"), fontfixture());
  GLuint other;
  glGenTextures(1, &other);
  // With another texture bound, the checks below pass only if loadfont binds the font itself.
  glBindTexture(GL_TEXTURE_2D, other);
  loadfont();
  GLint bound = 0, wraps = 0, wrapt = 0, mag = 0, min = 0, width = 0, height = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), texture[fonttexture].name);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapt);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(wraps, GL_CLAMP);
  EXPECT_EQ(wrapt, GL_CLAMP);
  EXPECT_EQ(mag, GL_LINEAR);
  EXPECT_EQ(min, GL_LINEAR);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 256);
  std::vector<unsigned char> uploaded(256 * 256 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
  EXPECT_EQ(std::memcmp(uploaded.data(), texture[fonttexture].pixels, uploaded.size()), 0);
}

TEST_F(Font, WithoutOpenGLOnlyTheBufferIsFilled) {
  writewholefile(folder.file("font.bmp"), fontfixture());
  // Only the flag is off; the context still exists, so OpenGL can be asked afterwards whether
  // anything was uploaded.
  windowinfo.opengl = 0;
  loadfont();
  EXPECT_EQ(fontpixel(127, 0)[3], 200);
  glBindTexture(GL_TEXTURE_2D, texture[fonttexture].name);
  // Starts at -1 so that the expected 0, the width of a level that was never defined, must come
  // from OpenGL.
  GLint width = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);
}

TEST_F(Font, TextDisplayModeState) {
  // Differs from the 640 by 480 context, so the viewport checked below has to come from
  // windowinfo.
  windowinfo.width = 800;
  windowinfo.height = 600;
  // Depth testing and three shifted matrices are state that setuptextdisplay must undo, not merely
  // find at its defaults.
  glEnable(GL_DEPTH_TEST);
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
    glMatrixMode(mode);
    glTranslatef(1, 2, 3);
  }
  setuptextdisplay();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLint source = 0, destination = 0, mode = 0, viewport[4] = {};
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(mode, GL_TEXTURE);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);
  GLfloat projection[16], modelview[16], texturematrix[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_TEXTURE_MATRIX, texturematrix);
  // frustum -1, 1, -0.75, 0.75, 1, 1000
  const float want[16] = {1, 0, 0, 0, 0, 1 / 0.75f, 0, 0, 0, 0, -1001.0f / 999, -1, 0, 0, -2000.0f / 999, 0};
  // Matrices come back column by column, so the diagonal is at 0, 5, 10 and 15. Near 1 and far
  // 1000 give -1001/999 at index 10 and -2000/999 at index 14.
  for (int i = 0; i < 16; ++i) {
    const float identity = i % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_NEAR(projection[i], want[i], 1e-5) << i;
    EXPECT_EQ(modelview[i], identity) << i;
    EXPECT_EQ(texturematrix[i], identity) << i;
  }
}

//--------------------------------------------------------------------------- pointer
struct corner {
  // A vertex of the drawn pointer: u and v in pixels from the top left of the window, s and t its
  // texture coordinates.
  float u, v, s, t;
};

// Draws the pointer in feedback mode and flattens the polygons into corners, checking each colour
// on the way. An empty result means that nothing was drawn.
std::vector<corner> pointercorners(int x, int y, float red, float green, float blue, float alpha) {
  setuptextdisplay();
  const std::vector<feedbackpolygon> polygons =
      capturepolygons([&] { drawmousecursor(x, y, red, green, blue, alpha); });
  std::vector<corner> corners;
  for (const auto& polygon : polygons)
    for (const auto& v : polygon.vertices) {
      EXPECT_NEAR(v.r, red, 1e-3);
      EXPECT_NEAR(v.g, green, 1e-3);
      EXPECT_NEAR(v.b, blue, 1e-3);
      EXPECT_NEAR(v.a, alpha, 1e-3);
      // Window coordinates grow upward; 480 is the fixture's height, so a vertex at 256 becomes v
      // = 224.
      corners.push_back({v.x, 480.0f - v.y, v.s, v.t});
    }
  return corners;
}

TEST_F(Font, PointerIsCentredOnTheGivenPosition) {
  struct Case {
    int x, y;
  };
  for (const Case& c : {Case{320, 240}, Case{100, 50}, Case{600, 400}}) {
    const std::vector<corner> corners = pointercorners(c.x, c.y, 0.25f, 0.5f, 0.75f, 0.5f);
    ASSERT_EQ(corners.size(), 6u);  // one quad, two triangles
    for (const corner& k : corners) {
      // The square reaches 16 pixels each way: for x = 320 its edges are 304 and 336.
      const bool left = std::fabs(k.u - (c.x - 16)) < 0.01f;
      const bool top = std::fabs(k.v - (c.y - 16)) < 0.01f;
      EXPECT_TRUE(left || std::fabs(k.u - (c.x + 16)) < 0.01f) << k.u;
      EXPECT_TRUE(top || std::fabs(k.v - (c.y + 16)) < 0.01f) << k.v;
      // The pointer uses the 32 by 32 texel block at the texture's top left, drawn in by half a
      // texel: 0.5/256 is 1/512 and 31.5/256 is 63/512.
      EXPECT_FLOAT_EQ(k.s, left ? 1.0f / 512 : 63.0f / 512);
      EXPECT_FLOAT_EQ(k.t, top ? 1.0f / 512 : 63.0f / 512);
    }
  }
}

TEST_F(Font, PointerOnlyWhileActiveIsOne) {
  // Values 2 and -1 show that being nonzero is not enough.
  for (int active : {0, 2, -1}) {
    windowinfo.active = active;
    EXPECT_TRUE(pointercorners(320, 240, 1, 1, 1, 1).empty()) << active;
  }
}

}  // namespace
