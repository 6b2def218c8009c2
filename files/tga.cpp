// tga.cpp: true-colour TGA files, uncompressed (image type 2) or run-length encoded (image
// type 10), into texture slots.
//
// The file is opened relative to the texture folder through a directory descriptor, so the
// process's working directory is never changed, even when the folder is a symbolic link. The
// folder is opened for path lookups only, which needs search permission and no read permission.
//
// A file is refused, leaving the slot exactly as it was, when:
//   - its 18-byte header is cut short;
//   - its image type is neither 2 nor 10 (colour-mapped, grey and other compressed kinds);
//   - its width or height is larger than OpenGL accepts (GL_MAX_TEXTURE_SIZE with a context,
//     else maxtexturesize);
//   - its depth is not one that is decoded: 24 bits, or 32 bits with 8 alpha bits;
//   - its bytes cannot hold even a small part of the pixels it claims (see issmallerthanclaimed);
//   - the pixel buffer cannot be allocated;
//   - it is not a regular file (a pipe, a device or a folder), which counts as missing.
// A header whose width or height is 0 is taken: the slot becomes that empty image, its old
// buffer freed and no new one allocated.
// A file that ends inside its pixel data keeps the pixels it holds; every byte past its end
// reads as 0xFF, the value the framework's readers give past the end of a file, so a pixel past
// the end is opaque white.
//
// The pixel block is read straight into the slot's buffer, with the rows of a bottom-up file
// placed in reverse order by the read itself; a 24-bit block goes into the last three quarters
// of level 0 and is widened in place from the front. A run-length file is expanded into the same
// place, so both image types go through one conversion and give the same pixels.
#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTOREL_TGA_SSSE3 1
#endif

#include "app/app.h"
#include "display/display.h"
#include "files/files.h"

namespace {

constexpr size_t tgaheadersize = 18;
constexpr int maxtexturesize = 16384;  // per side, when no OpenGL context can be asked
constexpr int tgatruecolour = 2;
constexpr int tgarunlength = 10;

struct tgaheader {
  int idlength;
  int colormaplength;
  int colormapentrysize;
  int imagetype;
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
  header.imagetype = readbyte(bytes, 2);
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

bool isdecodedtype(const tgaheader& header) {
  return header.imagetype == tgatruecolour || header.imagetype == tgarunlength;
}

bool isdecodeddepth(const tgaheader& header) {
  return header.depth == 24 || (header.depth == 32 && header.alphabits == 8);
}

bool issizeaccepted(const tgaheader& header) {
  int largest = largesttexturesize();
  return header.width <= largest && header.height <= largest;
}

uint64_t pixelcount(const tgaheader& header) {
  return static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height);
}

uint64_t pixeldataoffset(const tgaheader& header) {
  const uint64_t entrybytes = (static_cast<uint64_t>(header.colormapentrysize) + 7) / 8;
  return tgaheadersize + static_cast<uint64_t>(header.idlength) + header.colormaplength * entrybytes;
}

// A short file is filled, but the buffer a header claims must be paid for by the file, so that
// a few bytes cannot make the loader allocate and fill a gigabyte. The pixel data present must
// be at least half of what an uncompressed file of that size holds (width x height x bytes per
// pixel), and for a run-length file at least its smallest encoding: one run packet, a count byte
// and one pixel, per 128 pixels.
bool issmallerthanclaimed(const tgaheader& header, uint64_t filebytes) {
  const uint64_t offset = pixeldataoffset(header);
  const uint64_t present = filebytes > offset ? filebytes - offset : 0;
  const uint64_t stride = static_cast<uint64_t>(header.depth / 8);
  if (header.imagetype == tgarunlength) return present < (pixelcount(header) + 127) / 128 * (1 + stride);
  return 2 * present < pixelcount(header) * stride;
}

// Opens name inside folder, or inside the working directory when folder cannot be opened.
// Only a regular file counts: a pipe or device under a texture's name would block the load or
// never end, so it is treated like a missing file.
FILE* opentexturefile(const char* folder, const char* name) {
  int folderfd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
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

//--------------------------------------------------------------------------- the raw pixel block
// Where the file's pixel bytes go inside level 0: rows of the file's own bytes, in slot row order
// (the top row first), each row still in the file's pixel order within it. At 32 bits they fill
// level 0; at 24 bits they fill its last three quarters.
struct tgarows {
  unsigned char* base;  // slot row 0 of the block
  size_t rowbytes;
  size_t height;
  bool bottomup;
};

tgarows rawblock(const tgaheader& header, uint32_t* pixels) {
  const size_t width = static_cast<size_t>(header.width), height = static_cast<size_t>(header.height);
  const size_t stride = static_cast<size_t>(header.depth / 8);
  unsigned char* level = reinterpret_cast<unsigned char*>(pixels);
  return {level + width * height * (4 - stride), width * stride, height, (header.pixelorder & 2) == 0};
}

// The place of file byte position (counted from the start of the pixel block).
unsigned char* rawplace(const tgarows& rows, size_t position) {
  const size_t row = position / rows.rowbytes;
  const size_t slotrow = rows.bottomup ? rows.height - 1 - row : row;
  return rows.base + slotrow * rows.rowbytes + position % rows.rowbytes;
}

// Bytes from position to the end of its row.
size_t rawrowleft(const tgarows& rows, size_t position) {
  return rows.rowbytes - position % rows.rowbytes;
}

// Every block byte from position on reads as 0xFF: the file ended there.
void fillrawfrom(const tgarows& rows, size_t position) {
  const size_t total = rows.rowbytes * rows.height;
  if (!rows.bottomup) {
    std::memset(rows.base + position, 0xFF, total - position);
    return;
  }
  for (; position < total; position += rawrowleft(rows, position))
    std::memset(rawplace(rows, position), 0xFF, rawrowleft(rows, position));
}

// Reads the uncompressed block with as few reads as the rows allow: one for a top-down file,
// one per 1024 rows of a bottom-up file, whose rows the read itself puts in reverse order.
void readrawblock(int fd, uint64_t offset, const tgarows& rows) {
  constexpr int rowsaread = 1024;
  static iovec pieces[rowsaread];
  const size_t total = rows.rowbytes * rows.height;
  size_t position = 0;
  while (position < total) {
    int count = 0;
    if (!rows.bottomup) {
      pieces[count++] = {rows.base + position, total - position};
    } else {
      for (size_t at = position; at < total && count < rowsaread; at += rawrowleft(rows, at))
        pieces[count++] = {rawplace(rows, at), rawrowleft(rows, at)};
    }
    const ssize_t got = preadv(fd, pieces, count, static_cast<off_t>(offset + position));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    position += static_cast<size_t>(got);
  }
  if (position < total) fillrawfrom(rows, position);
}

//--------------------------------------------------------------------------- run-length packets
// The packet stream is read through the shared stream in pieces of this size.
constexpr size_t tgachunkbytes = 1 << 16;
unsigned char tgachunk[tgachunkbytes];

struct tgastream {
  FILE* file;
  size_t at, end;
};

bool refillchunk(tgastream& stream) {
  stream.at = 0;
  stream.end = std::fread(tgachunk, 1, tgachunkbytes, stream.file);
  return stream.end > 0;
}

// The next count bytes of the stream into out; bytes past the end of the file read as 0xFF.
void takebytes(tgastream& stream, unsigned char* out, size_t count) {
  while (count > 0) {
    if (stream.at == stream.end && !refillchunk(stream)) {
      std::memset(out, 0xFF, count);
      return;
    }
    const size_t n = std::min(count, stream.end - stream.at);
    std::memcpy(out, tgachunk + stream.at, n);
    stream.at += n, out += n, count -= n;
  }
}

bool isstreamended(tgastream& stream) {
  return stream.at == stream.end && !refillchunk(stream);
}

// Expands the packets into the raw block, exactly the bytes an uncompressed file of the same
// picture holds. A count byte with the high bit set repeats the one pixel after it count + 1
// times; without it, count + 1 pixels follow as they stand. Packets may run across row ends; a
// packet that would run past the last pixel is cut there.
void expandrunlength(tgastream& stream, const tgarows& rows, size_t stride) {
  const size_t total = rows.rowbytes * rows.height;
  size_t position = 0;
  while (position < total) {
    if (isstreamended(stream)) break;
    unsigned char count;
    takebytes(stream, &count, 1);
    size_t left = std::min((static_cast<size_t>(count & 0x7F) + 1) * stride, total - position);
    if (count & 0x80) {
      unsigned char pixel[4];
      takebytes(stream, pixel, stride);
      for (; left > 0; left -= stride, position += stride) std::memcpy(rawplace(rows, position), pixel, stride);
    } else {
      while (left > 0) {
        const size_t n = std::min(left, rawrowleft(rows, position));
        takebytes(stream, rawplace(rows, position), n);
        left -= n, position += n;
      }
    }
  }
  if (position < total) fillrawfrom(rows, position);
}

//--------------------------------------------------------------------------- conversion in place
// Slot pixels are the bytes red, green, blue, alpha; file pixels blue, green, red (, alpha).

// The plain loops work on bytes, so they do the same on every host; the big-endian test host
// runs them, as does any processor without the byte shuffles.

// 32-bit pixels: red and blue change places.
void swapredblueplain(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) std::swap(bytes[4 * i], bytes[4 * i + 2]);
}

// 24-bit pixels at bytes + count (three a pixel) widened to four bytes from the front, alpha
// 255. Each pixel is read before its wider copy is written, and a copy never reaches a pixel not
// yet read, because pixel i's copy ends at 4i + 4 and pixel i + 1 starts at count + 3i + 3.
void widenplain(unsigned char* bytes, size_t count) {
  const unsigned char* in = bytes + count;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char blue = in[3 * i], green = in[3 * i + 1], red = in[3 * i + 2];
    bytes[4 * i] = red, bytes[4 * i + 1] = green, bytes[4 * i + 2] = blue, bytes[4 * i + 3] = 255;
  }
}

#ifdef VANTOREL_TGA_SSSE3
__attribute__((target("ssse3"))) void swapredbluessse3(unsigned char* bytes, size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(bytes + 4 * i);
    const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1), c = _mm_loadu_si128(at + 2),
                  d = _mm_loadu_si128(at + 3);
    _mm_storeu_si128(at, _mm_shuffle_epi8(a, order));
    _mm_storeu_si128(at + 1, _mm_shuffle_epi8(b, order));
    _mm_storeu_si128(at + 2, _mm_shuffle_epi8(c, order));
    _mm_storeu_si128(at + 3, _mm_shuffle_epi8(d, order));
  }
  swapredblueplain(bytes + 4 * i, count - i);
}

// Sixteen pixels a step: 48 bytes read, all before any of the 64 written. Step k reads from
// count + 48k and writes up to 64k + 64, which lies at or before the next step's first byte
// while k + 1 <= count / 16, true for every whole step; the rest goes the plain way.
__attribute__((target("ssse3"))) void widenssse3(unsigned char* bytes, size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const unsigned char* in = bytes + count;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* from = reinterpret_cast<const __m128i*>(in + 3 * i);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1), c = _mm_loadu_si128(from + 2);
    auto* to = reinterpret_cast<__m128i*>(bytes + 4 * i);
    _mm_storeu_si128(to, _mm_or_si128(_mm_shuffle_epi8(a, order), alpha));
    _mm_storeu_si128(to + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), order), alpha));
    _mm_storeu_si128(to + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), order), alpha));
    _mm_storeu_si128(to + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), order), alpha));
  }
  // The plain loop finds the rest of the 24-bit pixels right after the ones already widened.
  const unsigned char* rest = in + 3 * i;
  unsigned char* out = bytes + 4 * i;
  for (size_t j = 0; j < count - i; ++j) {
    const unsigned char blue = rest[3 * j], green = rest[3 * j + 1], red = rest[3 * j + 2];
    out[4 * j] = red, out[4 * j + 1] = green, out[4 * j + 2] = blue, out[4 * j + 3] = 255;
  }
}
#endif

// The byte shuffles when the processor has them, else the plain loops; both give the same bytes.
bool usessse3() {
#ifdef VANTOREL_TGA_SSSE3
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

void convertrawpixels(uint32_t* pixels, size_t count, int depth) {
  auto* bytes = reinterpret_cast<unsigned char*>(pixels);
#ifdef VANTOREL_TGA_SSSE3
  if (usessse3()) {
    if (depth == 32)
      swapredbluessse3(bytes, count);
    else
      widenssse3(bytes, count);
    return;
  }
#endif
  if (depth == 32)
    swapredblueplain(bytes, count);
  else
    widenplain(bytes, count);
}

// Rows stored right to left become left to right.
void mirrorrows(uint32_t* pixels, size_t width, size_t height) {
  for (size_t row = 0; row < height; ++row) std::reverse(pixels + row * width, pixels + (row + 1) * width);
}

// The file's pixels into level 0: top row first, leftmost pixel first, whatever the file's
// image type and pixel order.
void readtgapixels(FILE* stream, const tgaheader& header, uint32_t* pixels) {
  const tgarows rows = rawblock(header, pixels);
  const uint64_t offset = pixeldataoffset(header);
  if (header.imagetype == tgarunlength) {
    tgastream packets{stream, 0, 0};
    if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0)
      expandrunlength(packets, rows, static_cast<size_t>(header.depth / 8));
    else
      fillrawfrom(rows, 0);
  } else {
    readrawblock(fileno(stream), offset, rows);
  }
  convertrawpixels(pixels, static_cast<size_t>(pixelcount(header)), header.depth);
  if (header.pixelorder & 1) mirrorrows(pixels, static_cast<size_t>(header.width), static_cast<size_t>(header.height));
}

//--------------------------------------------------------------------------- the slot
// A buffer for the header's image, keeping the slot's old one until the new one is there.
uint32_t* allocateslotbuffer(int slot, size_t bytes) {
  texturetype& target = texture[slot];
  if (bytes == 0) {
    std::free(target.pixels);
    target.pixels = nullptr;
    return nullptr;
  }
  auto* pixels = static_cast<uint32_t*>(std::realloc(target.pixels, bytes));
  if (pixels) target.pixels = pixels;
  return pixels;
}

// Fills the slot from an open file; on any refusal the slot is left untouched.
void readtgafile(FILE* stream, int slot, int mipmap) {
  unsigned char bytes[tgaheadersize];
  if (std::fread(bytes, 1, tgaheadersize, stream) != tgaheadersize) return;
  const tgaheader header = parsetgaheader(bytes);
  if (!isdecodedtype(header) || !isdecodeddepth(header) || !issizeaccepted(header)) return;
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) return;
  if (issmallerthanclaimed(header, static_cast<uint64_t>(status.st_size))) return;

  const size_t count = static_cast<size_t>(pixelcount(header));
  const size_t levelbytes = count * 4;
  uint32_t* pixels = allocateslotbuffer(slot, mipmap ? levelbytes * 2 : levelbytes);
  if (count > 0 && !pixels) return;
  if (count > 0) readtgapixels(stream, header, pixels);
  if (mipmap && count > 0) std::memset(reinterpret_cast<unsigned char*>(pixels) + levelbytes, 0, levelbytes);

  texturetype& target = texture[slot];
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
