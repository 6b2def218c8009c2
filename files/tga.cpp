// tga.cpp: uncompressed true-colour TGA files into texture slots.
//
// The file is opened relative to the texture folder through a directory descriptor, so the
// process's working directory is never changed, even when the folder is a symbolic link.
//
// A file is refused, leaving the slot exactly as it was, when:
//   - its 18-byte header is cut short;
//   - its width or height is 0, or larger than OpenGL accepts (GL_MAX_TEXTURE_SIZE with a
//     context, else maxtexturesize);
//   - its depth is not one that is decoded: 24 bits, or 32 bits with 8 alpha bits;
//   - the pixel buffer cannot be allocated;
//   - it is not a regular file (a pipe, a device or a folder), which counts as missing.
// A file that ends inside its pixel data keeps the pixels it holds; every pixel past its end is
// opaque white (all four bytes 255), the value the framework's readers give past the end of a file.
#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "display/display.h"
#include "files/files.h"

namespace {

constexpr size_t tgaheadersize = 18;
constexpr int maxtexturesize = 16384;  // per side, when no OpenGL context can be asked

struct tgaheader {
  int idlength;
  int colormaplength;
  int colormapentrysize;
  int width;
  int height;
  int depth;
  int alphabits;
  int pixelorder;  // 0 bottom-up left-right, 1 bottom-up right-left, 2 top-down left-right, 3 top-down right-left
};

int readbyte(const unsigned char* bytes, int offset) {
  return bytes[offset];
}
int readword(const unsigned char* bytes, int offset) {
  return bytes[offset] | (bytes[offset + 1] << 8);
}

tgaheader parsetgaheader(const unsigned char* bytes) {
  tgaheader header{};
  header.idlength = readbyte(bytes, 0);
  header.colormaplength = readword(bytes, 5);
  header.colormapentrysize = readbyte(bytes, 7);
  header.width = readword(bytes, 12);
  header.height = readword(bytes, 14);
  header.depth = readbyte(bytes, 16);
  header.alphabits = readbyte(bytes, 17) & 0x0F;
  header.pixelorder = (readbyte(bytes, 17) >> 4) & 3;
  return header;
}

int largesttexturesize() {
  GLint size = 0;
  if (windowinfo.opengl) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size > 0 ? size : maxtexturesize;
}

bool isdecodeddepth(const tgaheader& header) {
  return header.depth == 24 || (header.depth == 32 && header.alphabits == 8);
}

bool issizeaccepted(const tgaheader& header) {
  int largest = largesttexturesize();
  return header.width > 0 && header.height > 0 && header.width <= largest && header.height <= largest;
}

// Opens name inside folder, or inside the working directory when folder cannot be opened.
// Only a regular file counts: a pipe or device under a texture's name would block the load or
// never end, so it is treated like a missing file.
FILE* opentexturefile(const char* folder, const char* name) {
  int folderfd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int filefd = openat(folderfd >= 0 ? folderfd : AT_FDCWD, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (folderfd >= 0) close(folderfd);
  if (filefd < 0) return nullptr;
  struct stat status;
  if (fstat(filefd, &status) != 0 || !S_ISREG(status.st_mode) || fcntl(filefd, F_SETFL, 0) != 0) {
    close(filefd);
    return nullptr;
  }
  FILE* stream = fdopen(filefd, "rb");
  if (!stream) close(filefd);
  return stream;
}

bool skipbytes(FILE* stream, long count) {
  return count == 0 || fseek(stream, count, SEEK_CUR) == 0;
}

// The pixel block is read in pieces of this size and each piece is turned straight into slot
// pixels at their final place, so the slot buffer is written once and nothing is allocated.
constexpr size_t tgachunkbytes = 1 << 17;
unsigned char tgachunk[tgachunkbytes + 1];  // + 1: the last 24-bit pixel is read as four bytes

// A slot pixel from its four bytes, whatever the host's byte order: one store per pixel.
constexpr uint32_t slotpixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  if constexpr (std::endian::native == std::endian::little)
    return red | green << 8 | blue << 16 | alpha << 24;
  else
    return red << 24 | green << 16 | blue << 8 | alpha;
}

// The four bytes at in as one number, first byte lowest, on any host.
uint32_t fourbytes(const unsigned char* in) {
  uint32_t value;
  std::memcpy(&value, in, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

// A file pixel whose bytes blue, green, red, alpha are the number bgra, first byte lowest.
uint32_t slotpixelofbgra(uint32_t bgra) {
  return slotpixel((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF, bgra >> 24);
}

// count file pixels (blue, green, red and, at 32 bits, alpha) into slot pixels, left to right.
// A 24-bit pixel is read as four bytes, the fourth (the next pixel's, or the spare byte after
// the chunk) replaced by an opaque alpha.
void decodetgarun(const unsigned char* __restrict in, size_t count, int depth, uint32_t* __restrict out) {
  if (depth == 32) {
    for (size_t i = 0; i < count; ++i) out[i] = slotpixelofbgra(fourbytes(in + 4 * i));
  } else {
    // Four file pixels are twelve bytes, taken as three numbers: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const uint32_t first = fourbytes(in + 3 * i), second = fourbytes(in + 3 * i + 4),
                     third = fourbytes(in + 3 * i + 8);
      out[i] = slotpixelofbgra(first | 0xFF000000u);
      out[i + 1] = slotpixelofbgra(first >> 24 | (second & 0xFFFF) << 8 | 0xFF000000u);
      out[i + 2] = slotpixelofbgra(second >> 16 | (third & 0xFF) << 16 | 0xFF000000u);
      out[i + 3] = slotpixelofbgra(third >> 8 | 0xFF000000u);
    }
    for (; i < count; ++i) out[i] = slotpixelofbgra(fourbytes(in + 3 * i) | 0xFF000000u);
  }
}

// The same for a row stored right to left: out is the place of the first file pixel and each
// later one lands one pixel further left.
void decodetgarunreversed(const unsigned char* __restrict in, size_t count, int depth, uint32_t* __restrict out) {
  const size_t stride = static_cast<size_t>(depth / 8);
  for (size_t i = 0; i < count; ++i, in += stride, --out)
    *out = slotpixel(in[2], in[1], in[0], depth == 32 ? in[3] : 255);
}

// Reads the file's pixel block and stores every pixel at its slot row and column: top row
// first, leftmost pixel first, whatever the file's pixel order. Bytes past the end of the file
// read as 0xFF.
void readtgapixels(FILE* stream, const tgaheader& header, uint32_t* pixels) {
  const size_t width = static_cast<size_t>(header.width);
  const size_t height = static_cast<size_t>(header.height);
  const size_t stride = static_cast<size_t>(header.depth / 8);
  const size_t chunkpixels = tgachunkbytes / stride;
  const bool bottomup = (header.pixelorder & 2) == 0;
  const bool righttoleft = (header.pixelorder & 1) != 0;
  size_t row = 0, column = 0;
  while (row < height) {
    const size_t left = (height - row) * width - column;
    const size_t want = (left < chunkpixels ? left : chunkpixels) * stride;
    const size_t got = fread(tgachunk, 1, want, stream);
    std::memset(tgachunk + got, 0xFF, want - got);
    for (const unsigned char* in = tgachunk; in < tgachunk + want;) {
      const size_t count = std::min(width - column, static_cast<size_t>(tgachunk + want - in) / stride);
      const size_t slotrow = bottomup ? height - 1 - row : row;
      uint32_t* out = pixels + slotrow * width;
      if (righttoleft)
        decodetgarunreversed(in, count, header.depth, out + (width - 1 - column));
      else
        decodetgarun(in, count, header.depth, out + column);
      in += count * stride;
      column += count;
      if (column == width) column = 0, ++row;
    }
  }
}

// Fills the slot from an open file; on any refusal the slot is left untouched.
void readtgafile(FILE* stream, int slot, int mipmap) {
  unsigned char bytes[tgaheadersize];
  if (fread(bytes, 1, tgaheadersize, stream) != tgaheadersize) return;
  tgaheader header = parsetgaheader(bytes);
  if (!isdecodeddepth(header) || !issizeaccepted(header)) return;

  size_t levelbytes = static_cast<size_t>(header.width) * static_cast<size_t>(header.height) * 4;
  size_t bufferbytes = mipmap ? levelbytes * 2 : levelbytes;
  auto* pixels = static_cast<uint32_t*>(std::malloc(bufferbytes));
  if (!pixels) return;

  long entrybytes = (header.colormapentrysize + 7) / 8;
  if (!skipbytes(stream, header.idlength + static_cast<long>(header.colormaplength) * entrybytes)) {
    std::memset(pixels, 0xFF, levelbytes);  // the pixel block lies past the end of the file
  } else {
    readtgapixels(stream, header, pixels);
  }
  if (mipmap) std::memset(reinterpret_cast<unsigned char*>(pixels) + levelbytes, 0, levelbytes);

  texturetype& target = texture[slot];
  std::free(target.pixels);
  target.pixels = pixels;
  target.width = header.width;
  target.height = header.height;
  target.mipmap = mipmap;
}

void uploadtgatexture(int slot) {
  const texturetype& source = texture[slot];
  glBindTexture(GL_TEXTURE_2D, source.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, source.mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  // Rows of the buffer are packed; a caller's unpack settings must not make OpenGL read past them.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, source.width, source.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, source.pixels);
  if (source.mipmap) generatemipmap(slot);
  glPopClientAttrib();
}

}  // namespace

void loadtexturetga(int slot, const char* name, int mipmap, int lowdetail) {
  if (slot < 0 || slot >= numoftextures || !name) return;
  fp = opentexturefile(lowdetail ? "texturelow" : "texture", name);
  if (fp) {
    readtgafile(fp, slot, mipmap);
    fclose(fp);
    fp = nullptr;
  }
  if (windowinfo.opengl) uploadtgatexture(slot);
}
