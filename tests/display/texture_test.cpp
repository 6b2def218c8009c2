// texture_test.cpp: pixel packing, re-uploads, filters and mip chains seen through OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "glcontext.h"
#include "mipchains.h"

namespace {

constexpr int slot = 5;
constexpr unsigned char guardbyte = 0xA5;
constexpr size_t guardbytes = 64;

class TextureTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(makeglcontext(64, 64));
    for (int i = 0; i < numoftextures; ++i) glGenTextures(1, &texture[i].name);
  }
  void TearDown() override {
    for (auto& t : texture) {
      std::free(t.pixels);
      t = texturetype{};
    }
    freeglcontext();
  }
  // A mipmapping loader's buffer: width*height*8 bytes, followed by guard bytes that no level may touch.
  unsigned char* fill(int width, int height, int mipmap, int s = slot) {
    const size_t bytes = static_cast<size_t>(width) * height * (mipmap ? 8 : 4);
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes + guardbytes));
    std::memset(pixels, 0, bytes);
    std::memset(pixels + bytes, guardbyte, guardbytes);
    std::free(texture[s].pixels);  // a slot filled twice in one test owns only its last buffer
    texture[s] = {width, height, mipmap, reinterpret_cast<uint32_t*>(pixels), texture[s].name};
    return pixels;
  }
  static bool guardintact(const unsigned char* pixels, size_t bytes) {
    for (size_t i = 0; i < guardbytes; ++i)
      if (pixels[bytes + i] != guardbyte) return false;
    return true;
  }
};

struct levelsize {
  int width, height;
};
levelsize uploadedsize(int level) {
  levelsize size{};
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &size.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &size.height);
  return size;
}

std::vector<unsigned char> uploadedlevel(int level) {
  const levelsize size = uploadedsize(level);
  std::vector<unsigned char> bytes(static_cast<size_t>(size.width) * size.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  return bytes;
}

TEST(SwapBytes, PutsTheArgumentsInReverseMemoryOrder) {
  struct Case {
    int a, b, c, d;
    unsigned char memory[4];
  };
  constexpr Case cases[] = {{4, 3, 2, 1, {1, 2, 3, 4}}, {255, 0, 128, 7, {7, 128, 0, 255}}, {0, 0, 0, 0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    const uint32_t pixel = swapbytes(c.a, c.b, c.c, c.d);
    unsigned char memory[4];
    std::memcpy(memory, &pixel, 4);
    EXPECT_EQ(std::memcmp(memory, c.memory, 4), 0) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST_F(TextureTable, EmptySlotMakesNoCall) {
  GLuint other;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  for (int s : {slot, -1, numoftextures}) setuptexture(s);
  texture[slot].width = 4;  // a size without pixels is still an empty slot
  texture[slot].height = 4;
  setuptexture(slot);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), other);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindTexture(GL_TEXTURE_2D, texture[slot].name);
  EXPECT_EQ(uploadedsize(0).width, 0);
}

TEST_F(TextureTable, FiltersFollowTheSlotNumber) {
  struct Case {
    int slot, mipmap;
    GLint mag, min;
  };
  constexpr Case cases[] = {
      {69, 0, GL_LINEAR, GL_LINEAR},    {69, 1, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {70, 0, GL_NEAREST, GL_NEAREST},  {70, 1, GL_NEAREST, GL_NEAREST},
      {97, 1, GL_NEAREST, GL_NEAREST},  {98, 1, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {399, 0, GL_LINEAR, GL_LINEAR},   {400, 0, GL_NEAREST, GL_NEAREST},
      {419, 1, GL_NEAREST, GL_NEAREST}, {420, 1, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
  };
  for (const Case& c : cases) {
    fill(4, 4, c.mipmap, c.slot);
    setuptexture(c.slot);
    GLint bound = 0, mag = 0, min = 0, wraps = 0, wrapt = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapt);
    EXPECT_EQ(static_cast<GLuint>(bound), texture[c.slot].name) << c.slot;
    EXPECT_EQ(mag, c.mag) << c.slot << " mipmap " << c.mipmap;
    EXPECT_EQ(min, c.min) << c.slot << " mipmap " << c.mipmap;
    EXPECT_EQ(wraps, GL_REPEAT) << c.slot;
    EXPECT_EQ(wrapt, GL_REPEAT) << c.slot;
    // nearest slots still get their levels built and uploaded
    EXPECT_EQ(uploadedsize(1).width, c.mipmap ? 2 : 0) << c.slot;
  }
}

TEST_F(TextureTable, LevelZeroIsUploadedByteForByteTopRowFirst) {
  unsigned char* pixels = fill(4, 2, 0);
  for (int i = 0; i < 4 * 2 * 4; ++i) pixels[i] = static_cast<unsigned char>(i * 7 + 1);
  setuptexture(slot);
  const std::vector<unsigned char> level = uploadedlevel(0);
  ASSERT_EQ(level.size(), 32u);
  EXPECT_EQ(std::memcmp(level.data(), pixels, level.size()), 0);
  EXPECT_EQ(uploadedsize(1).width, 0);  // no chain without mipmap
}

// A caller's unpack settings (a game may leave any) change nothing of what a re-upload sends, level
// 0 or the chain, and are the caller's again afterwards.
TEST_F(TextureTable, CallersUnpackSettingsLeaveTheUploadPacked) {
  struct unpackcase {
    GLenum setting;
    GLint value;
    int width, height;  // rows whose padding or skipping stays inside the slot's buffer
  };
  constexpr unpackcase cases[] = {
      {GL_UNPACK_ROW_LENGTH, 2, 4, 2},
      {GL_UNPACK_SKIP_ROWS, 1, 4, 2},
      {GL_UNPACK_SKIP_PIXELS, 1, 4, 2},
      {GL_UNPACK_ALIGNMENT, 8, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting 0x" << std::hex << c.setting << " = " << std::dec << c.value);
    unsigned char* pixels = fill(c.width, c.height, 1);
    for (int i = 0; i < c.width * c.height * 4; ++i) pixels[i] = static_cast<unsigned char>(i * 11 + 3);
    setuptexture(slot);
    std::vector<std::vector<unsigned char>> packed;
    for (int level = 0; uploadedsize(level).width > 0; ++level) packed.push_back(uploadedlevel(level));
    glPixelStorei(c.setting, c.value);
    setuptexture(slot);
    GLint after = 0;
    glGetIntegerv(c.setting, &after);
    glPixelStorei(c.setting, c.setting == GL_UNPACK_ALIGNMENT ? 4 : 0);
    for (size_t level = 0; level < packed.size(); ++level)
      EXPECT_EQ(uploadedlevel(static_cast<int>(level)), packed[level])
          << "level " << level << " read with the caller's rows";
    EXPECT_EQ(after, c.value) << "the caller's setting was not given back";
  }
}

// Every chain of the table as OpenGL receives it: each level with its size, uploaded from the
// pixel index where the packed layout puts it, none past 1x1, nothing written past the
// width*height*8 bytes of a mipmapping loader. Non-square chains go on to 1x1 with the short side
// held at 1, so that mipmapped sampling sees a complete texture.
TEST_F(TextureTable, ChainLevelsHaveTheirSizesAndStartWhereTheLayoutSays) {
  for (const mipchain& c : mipchains) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    glDeleteTextures(1, &texture[slot].name);  // no levels left over from the chain before
    glGenTextures(1, &texture[slot].name);
    unsigned char* pixels = fill(c.width, c.height, 1);
    const size_t level0 = static_cast<size_t>(c.width) * c.height;
    for (size_t i = 0; i < level0 * 4; ++i) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    for (size_t i = 1; i < level0 * 4; i += 4) pixels[i] = 20;  // a byte the same everywhere stays so
    setuptexture(slot);
    ASSERT_EQ(uploadedsize(0).width, c.width);
    ASSERT_EQ(uploadedsize(0).height, c.height);
    size_t end = level0;
    for (int level = 1; level <= c.levels; ++level) {
      const miplevel& want = c.level[level - 1];
      const levelsize size = uploadedsize(level);
      ASSERT_EQ(size.width, want.width) << "level " << level;
      ASSERT_EQ(size.height, want.height) << "level " << level;
      const std::vector<unsigned char> uploaded = uploadedlevel(level);
      EXPECT_EQ(std::memcmp(uploaded.data(), pixels + want.start * 4, uploaded.size()), 0)
          << "level " << level << " is not the one at pixel " << want.start;
      size_t changed = 0;
      for (size_t i = 1; i < uploaded.size(); i += 4) changed += uploaded[i] != 20;
      EXPECT_EQ(changed, 0u) << "level " << level << ": pixels whose constant byte changed";
      end = want.start + static_cast<size_t>(want.width) * want.height;
    }
    EXPECT_EQ(uploadedsize(c.levels + 1).width, 0) << "no level past 1x1";
    EXPECT_LE(end, level0 * 2);
    EXPECT_TRUE(guardintact(pixels, level0 * 8));
  }
}

// A 4x4 image whose pixels all differ: a wrong row stride or block shows in level 1.
TEST_F(TextureTable, BoxFilterAveragesEachByteOfTheRightBlock) {
  unsigned char* pixels = fill(4, 4, 1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      unsigned char* p = pixels + (r * 4 + c) * 4;
      p[0] = static_cast<unsigned char>(40 * r + 4 * c);
      p[1] = static_cast<unsigned char>(255 - (40 * r + 4 * c));
      p[2] = static_cast<unsigned char>(r == 0 && c == 0 ? 255 : 0);  // one bright texel stays in its block
      p[3] = 255;
    }
  setuptexture(slot);
  const unsigned char want1[] = {22, 233, 63, 255, 30, 225, 0, 255, 102, 153, 0, 255, 110, 145, 0, 255};
  const unsigned char want2[] = {66, 189, 15, 255};
  const std::vector<unsigned char> level1 = uploadedlevel(1);
  const std::vector<unsigned char> level2 = uploadedlevel(2);
  ASSERT_EQ(level1.size(), sizeof want1);
  ASSERT_EQ(level2.size(), sizeof want2);
  EXPECT_EQ(std::memcmp(level1.data(), want1, sizeof want1), 0);
  EXPECT_EQ(std::memcmp(level2.data(), want2, sizeof want2), 0);
  EXPECT_EQ(std::memcmp(pixels + 16 * 4, want1, sizeof want1), 0);  // level 1 at index 16 of the buffer
}

// Rows wide enough for the filter's blocked path, plus a tail: 2x2 means of every byte.
TEST_F(TextureTable, WideRowsAverageEveryByteOfTheirBlock) {
  constexpr int width = 128 + 32 + 4, height = 4;  // not a power of two: the tail is exercised too
  unsigned char* pixels = fill(width, height, 1);
  for (int i = 0; i < width * height * 4; ++i) pixels[i] = static_cast<unsigned char>((i * 37) ^ (i >> 3));
  filtermiplevels(slot);
  const unsigned char* level1 = pixels + width * height * 4;
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x)
      for (int k = 0; k < 4; ++k) {
        auto at = [&](int r, int c) { return pixels[(r * width + c) * 4 + k]; };
        const int want =
            (at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) + at(2 * y + 1, 2 * x + 1)) / 4;
        ASSERT_EQ(level1[(y * (width / 2) + x) * 4 + k], want) << x << "," << y << " byte " << k;
      }
  EXPECT_TRUE(guardintact(pixels, static_cast<size_t>(width) * height * 8));
}

TEST_F(TextureTable, BoxFilterTruncatesTheMean) {
  unsigned char* pixels = fill(2, 2, 1);
  const unsigned char level0[] = {10, 0, 3, 255, 11, 0, 0, 255, 12, 1, 0, 254, 13, 2, 0, 254};
  std::memcpy(pixels, level0, sizeof level0);
  glBindTexture(GL_TEXTURE_2D, texture[slot].name);
  generatemipmap(slot);
  const unsigned char want[] = {11, 0, 0, 254};  // 46/4, 3/4, 3/4, 1018/4
  EXPECT_EQ(std::memcmp(pixels + 16, want, 4), 0);
  EXPECT_EQ(uploadedsize(1).width, 1);
}

// An incomplete mipmapped texture would draw the vertex colour (white) instead of the texels.
TEST_F(TextureTable, NonSquareChainIsCompleteForSampling) {
  unsigned char* pixels = fill(8, 2, 1, 6);
  for (int i = 0; i < 16; ++i) {
    const unsigned char red[] = {255, 0, 0, 255};
    std::memcpy(pixels + i * 4, red, 4);
  }
  setuptexture(6);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);  // one window pixel: strongly minified
  const float edge = -1.0f + 2.0f / 64.0f;
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(edge, -1);
  glTexCoord2f(1, 1);
  glVertex2f(edge, edge);
  glTexCoord2f(0, 1);
  glVertex2f(-1, edge);
  glEnd();
  const unsigned char* drawn = glcontextpixels();
  EXPECT_EQ(drawn[0], 255);
  EXPECT_EQ(drawn[1], 0);
  EXPECT_EQ(drawn[2], 0);
}

}  // namespace
