// equivalence_test.cpp: the mip chain, in the slot's buffer and as uploaded to OpenGL, against a
// plain version that averages every byte of every 2x2 block one at a time; the numbers of
// drawtext's escapes against snprintf.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "glcontext.h"
#include "mipchains.h"

namespace {

using bytes = std::vector<unsigned char>;

constexpr int slot = 12;
constexpr unsigned char guardbyte = 0xC3;
constexpr size_t guardbytes = 64;

struct level {
  int width, height;
  bytes pixels;
};

// Levels 1 onward: each byte is the sum of the same byte of the four pixels of its 2x2 block,
// shifted right by 2. A side that has reached 1 stays 1, and its single row or column is read
// twice.
std::vector<level> referencechain(const bytes& level0, int width, int height) {
  std::vector<level> chain;
  level current{width, height, level0};
  while (current.width > 1 || current.height > 1) {
    level next{current.width > 1 ? current.width / 2 : 1, current.height > 1 ? current.height / 2 : 1, {}};
    next.pixels.resize(static_cast<size_t>(next.width) * next.height * 4);
    auto at = [&current](int x, int y, int k) {
      return static_cast<unsigned>(current.pixels[(static_cast<size_t>(y) * current.width + x) * 4 + k]);
    };
    for (int y = 0; y < next.height; ++y)
      for (int x = 0; x < next.width; ++x)
        for (int k = 0; k < 4; ++k) {
          const int x0 = 2 * x, x1 = current.width > 1 ? 2 * x + 1 : 2 * x;
          const int y0 = 2 * y, y1 = current.height > 1 ? 2 * y + 1 : 2 * y;
          const unsigned sum = at(x0, y0, k) + at(x1, y0, k) + at(x0, y1, k) + at(x1, y1, k);
          next.pixels[(static_cast<size_t>(y) * next.width + x) * 4 + k] = static_cast<unsigned char>(sum >> 2);
        }
    chain.push_back(next);
    current = next;
  }
  return chain;
}

bytes level0bytes(int width, int height, unsigned seed) {
  bytes pixels(static_cast<size_t>(width) * height * 4);
  if (seed == 0) {
    std::fill(pixels.begin(), pixels.end(), 0xFF);  // the largest sums: no carry may be lost
    return pixels;
  }
  std::mt19937 random(seed);
  for (auto& b : pixels) b = static_cast<unsigned char>(random() & 0xFF);
  return pixels;
}

class MipChainEquivalence : public ::testing::Test {
 protected:
  unsigned char* buffer = nullptr;
  void TearDown() override {
    std::free(texture[slot].pixels);
    texture[slot] = texturetype{};
  }
  // A mipmapping loader's buffer of width*height*8 bytes holding level0, then guard bytes.
  void fillslot(const bytes& level0, int width, int height) {
    const size_t total = level0.size() * 2;
    std::free(texture[slot].pixels);
    buffer = static_cast<unsigned char*>(std::malloc(total + guardbytes));
    std::memcpy(buffer, level0.data(), level0.size());
    std::memset(buffer + level0.size(), 0, level0.size());
    std::memset(buffer + total, guardbyte, guardbytes);
    texture[slot] = {width, height, 1, reinterpret_cast<uint32_t*>(buffer), texture[slot].name};
  }
  // The buffer holds level 0 unchanged, then every reference level right after the one before,
  // and nothing is written past width*height*8 bytes.
  void expectbufferholds(const bytes& level0, const std::vector<level>& chain) {
    EXPECT_EQ(std::memcmp(buffer, level0.data(), level0.size()), 0) << "level 0 changed";
    size_t offset = level0.size();
    for (size_t l = 0; l < chain.size(); ++l) {
      EXPECT_EQ(std::memcmp(buffer + offset, chain[l].pixels.data(), chain[l].pixels.size()), 0)
          << "level " << l + 1 << " at byte " << offset;
      offset += chain[l].pixels.size();
    }
    ASSERT_LE(offset, level0.size() * 2);
    for (size_t i = 0; i < guardbytes; ++i) ASSERT_EQ(buffer[level0.size() * 2 + i], guardbyte) << "past the buffer";
  }
};

// The plain chain has the levels the table gives, so the two cannot agree on a wrong shape.
TEST(MipChainReference, HasTheTablesLevels) {
  for (const mipchain& c : mipchains) {
    const std::vector<level> chain =
        referencechain(bytes(static_cast<size_t>(c.width) * c.height * 4), c.width, c.height);
    ASSERT_EQ(static_cast<int>(chain.size()), c.levels) << c.width << "x" << c.height;
    for (int l = 0; l < c.levels; ++l) {
      EXPECT_EQ(chain[l].width, c.level[l].width) << c.width << "x" << c.height << " level " << l + 1;
      EXPECT_EQ(chain[l].height, c.level[l].height) << c.width << "x" << c.height << " level " << l + 1;
    }
  }
}

TEST_F(MipChainEquivalence, FilterGivesThePlainLevels) {
  for (const mipchain& c : mipchains)
    for (unsigned seed : {0u, 1u + static_cast<unsigned>(c.width * 7 + c.height)}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " seed " << seed);
      const bytes level0 = level0bytes(c.width, c.height, seed);
      fillslot(level0, c.width, c.height);
      filtermiplevels(slot);
      expectbufferholds(level0, referencechain(level0, c.width, c.height));
    }
}

// What OpenGL receives for every level, read back with glGetTexImage, and the end of the chain.
TEST_F(MipChainEquivalence, UploadsGiveThePlainLevels) {
  ASSERT_TRUE(makeglcontext(64, 64));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (const mipchain& s : mipchains) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    glGenTextures(1, &texture[slot].name);  // a fresh texture: no level left from the size before
    const bytes level0 = level0bytes(s.width, s.height, 99u + static_cast<unsigned>(s.width));
    const std::vector<level> chain = referencechain(level0, s.width, s.height);
    fillslot(level0, s.width, s.height);
    setuptexture(slot);
    expectbufferholds(level0, chain);
    for (size_t l = 0; l <= chain.size(); ++l) {
      const level& want = l == 0 ? level{s.width, s.height, level0} : chain[l - 1];
      GLint width = 0, height = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(l), GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(l), GL_TEXTURE_HEIGHT, &height);
      ASSERT_EQ(width, want.width) << "level " << l;
      ASSERT_EQ(height, want.height) << "level " << l;
      bytes got(want.pixels.size());
      glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA, GL_UNSIGNED_BYTE, got.data());
      EXPECT_EQ(got, want.pixels) << "level " << l;
    }
    GLint after = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(chain.size() + 1), GL_TEXTURE_WIDTH, &after);
    EXPECT_EQ(after, 0) << "no level past 1x1";
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  freeglcontext();
}

//--------------------------------------------------------------------------- numbers in text
// The integer escapes as snprintf writes them: /i "%d" and /u "%u" and /x "%X" of the low 32
// bits, /I with a comma before each group of three digits, at most two of them.
std::string referencenumbers(long long value) {
  const int whole = static_cast<int>(value);
  const unsigned natural = static_cast<unsigned>(value);
  char thousands[32];
  if (whole > 999999)
    std::snprintf(thousands, sizeof thousands, "%d,%03d,%03d", whole / 1000000, whole / 1000 % 1000, whole % 1000);
  else if (whole > 999)
    std::snprintf(thousands, sizeof thousands, "%d,%03d", whole / 1000, whole % 1000);
  else
    std::snprintf(thousands, sizeof thousands, "%d", whole);
  char line[128];
  std::snprintf(line, sizeof line, "%d|%s|%u|%X", whole, thousands, natural, natural);
  return line;
}

TEST(TextNumberEquivalence, EscapesWriteWhatSnprintfWrites) {
  std::vector<long long> values = {
      0,        1,       -1,      7,     999,     1000,   1001,         999999,    1000000,         1000001,
      12345678, INT_MAX, INT_MIN, -1000, -999999, 0xBEEF, 4000000000LL, 1LL << 40, -(1LL << 40) - 5};
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int>(random()) >> (i % 31));
  for (long long value : values) {
    const textvalue list[] = {value, value, value, value};
    const int length = expandtext("/i|/I|/u|/x", list, 4);
    EXPECT_EQ(std::string(textstring2, static_cast<size_t>(length)), referencenumbers(value)) << value;
  }
}

// textstring3 holds the last number's text afterwards, so a caller that passes it as a string
// value gets that text.
TEST(TextNumberEquivalence, ScratchHoldsTheLastNumber) {
  const textvalue list[] = {1234567, textstring3};
  expandtext("/I=/s", list, 2);
  EXPECT_STREQ(textstring2, "1,234,567=567");
  const textvalue hex[] = {0xBEEF, textstring3};
  expandtext("/x=/s", hex, 2);
  EXPECT_STREQ(textstring2, "BEEF=BEEF");
}

}  // namespace
