// texture.cpp: the texture table, re-uploads and the mip chain built inside a slot's buffer.
#include <cstring>

#include "display/display.h"

texturetype texture[numoftextures];
int maxtexturesize = 4096;
uint64_t maxtexturememory = uint64_t{512} << 20;

uint64_t texturebytes(int slot) {
  if (slot < 0 || slot >= numoftextures) return 0;
  const texturetype& t = texture[slot];
  if (!t.pixels || t.width <= 0 || t.height <= 0) return 0;
  const uint64_t level = static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height) * 4;
  return t.mipmap ? level * 2 : level;
}

uint64_t texturememory() {
  uint64_t total = 0;
  for (int slot = 0; slot < numoftextures; slot++) total += texturebytes(slot);
  return total;
}

int texturememoryholds(int slot, uint64_t bytes) {
  const uint64_t others = texturememory() - texturebytes(slot);
  return bytes <= maxtexturememory && others <= maxtexturememory - bytes;
}

namespace {

// Slots 70..97 and 400..419 hold pixel art that must stay crisp.
bool isnearestslot(int slot) {
  return (slot >= 70 && slot <= 97) || (slot >= 400 && slot <= 419);
}

bool hasimage(const texturetype& t) {
  return t.width > 0 && t.height > 0 && t.pixels != nullptr;
}

// A level's size from the one above it; a side of 1 stays 1.
int halved(int size) {
  return size > 1 ? size >> 1 : 1;
}

void uploadlevel(int level, int width, int height, const uint32_t* pixels) {
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

constexpr int filterblock = 16;  // output pixels per fixed-size step, which the compiler vectorises

// Box filter of filterblock output pixels from two source rows, every byte position written out
// so that the four byte lanes vectorise together.
void averageblock(const unsigned char* __restrict top, const unsigned char* __restrict bottom,
                  unsigned char* __restrict out) {
  for (int x = 0; x < filterblock; ++x) {
    out[4 * x + 0] =
        static_cast<unsigned char>((top[8 * x + 0] + top[8 * x + 4] + bottom[8 * x + 0] + bottom[8 * x + 4]) >> 2);
    out[4 * x + 1] =
        static_cast<unsigned char>((top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5]) >> 2);
    out[4 * x + 2] =
        static_cast<unsigned char>((top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6]) >> 2);
    out[4 * x + 3] =
        static_cast<unsigned char>((top[8 * x + 3] + top[8 * x + 7] + bottom[8 * x + 3] + bottom[8 * x + 7]) >> 2);
  }
}

// One reduced level: every byte of an output pixel is the truncated mean of the same byte of
// the 2x2 block below it. A source dimension of 1 is read twice, so a held dimension keeps its
// single row or column. Works on bytes, so the result is the same on any host.
void boxfilter(const unsigned char* source, int sourcewidth, int sourceheight, unsigned char* destination, int width,
               int height) {
  const size_t sourcerow = static_cast<size_t>(sourcewidth) * 4;
  const size_t right = sourcewidth > 1 ? 4 : 0;
  const size_t down = sourceheight > 1 ? sourcerow : 0;
  const size_t rowbytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const unsigned char* top = source + static_cast<size_t>(2 * y) * down;
    const unsigned char* bottom = top + down;
    unsigned char* out = destination + static_cast<size_t>(y) * rowbytes;
    size_t x = 0;
    if (right)
      for (; x + filterblock * 4 <= rowbytes; x += filterblock * 4) averageblock(top + 2 * x, bottom + 2 * x, out + x);
    for (; x < rowbytes; x += 4) {
      const size_t at = 2 * x;
      for (size_t k = 0; k < 4; ++k) {
        const unsigned sum = top[at + k] + top[at + right + k] + bottom[at + k] + bottom[at + right + k];
        out[x + k] = static_cast<unsigned char>(sum >> 2);
      }
    }
  }
}

}  // namespace

uint32_t swapbytes(int a, int b, int c, int d) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(d), static_cast<unsigned char>(c),
                                  static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
  uint32_t pixel;
  std::memcpy(&pixel, bytes, sizeof pixel);
  return pixel;
}

// Levels follow level 0 directly, each one halving both dimensions. A dimension that reaches 1
// stays at 1 while the other keeps halving, so a non-square texture also ends at 1x1 and OpenGL
// sees a complete chain; a square power-of-two texture gets exactly log2(width) levels starting
// at width*height, then +1/4, +1/16 ... of that. Every level is at most half of the one before,
// so the whole chain stays below twice level 0: the width*height*8 bytes a mipmapping loader
// allocates always hold it.
void filtermiplevels(int slot) {
  if (slot < 0 || slot >= numoftextures || !hasimage(texture[slot])) return;
  const texturetype& t = texture[slot];
  unsigned char* base = reinterpret_cast<unsigned char*>(t.pixels);
  size_t previous = 0;
  size_t start = static_cast<size_t>(t.width) * t.height;
  for (int width = t.width, height = t.height; width > 1 || height > 1;) {
    const int nextwidth = halved(width);
    const int nextheight = halved(height);
    boxfilter(base + previous * 4, width, height, base + start * 4, nextwidth, nextheight);
    previous = start;
    start += static_cast<size_t>(nextwidth) * nextheight;
    width = nextwidth;
    height = nextheight;
  }
}

void generatemipmap(int slot) {
  if (slot < 0 || slot >= numoftextures || !hasimage(texture[slot])) return;
  filtermiplevels(slot);
  const texturetype& t = texture[slot];
  size_t start = static_cast<size_t>(t.width) * t.height;
  int width = t.width;
  int height = t.height;
  for (int level = 1; width > 1 || height > 1; ++level) {
    width = halved(width);
    height = halved(height);
    uploadlevel(level, width, height, t.pixels + start);
    start += static_cast<size_t>(width) * height;
  }
}

void uploadtextureslot(int slot, int nearest) {
  if (slot < 0 || slot >= numoftextures) return;
  const texturetype& t = texture[slot];
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (nearest) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  }
  // Rows of the buffer are packed; a caller's unpack settings must not make OpenGL read past them.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  uploadlevel(0, t.width, t.height, t.pixels);
  if (t.mipmap) generatemipmap(slot);
  glPopClientAttrib();
}

void setuptexture(int slot) {
  if (slot < 0 || slot >= numoftextures || !hasimage(texture[slot])) return;
  uploadtextureslot(slot, isnearestslot(slot));
}
