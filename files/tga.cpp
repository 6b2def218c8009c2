// tga.cpp: true-colour TGA files, uncompressed (image type 2) or run-length encoded (image
// type 10), into texture slots.
//
// The file is looked up inside the texture folder, which is opened once for the lookup, so the
// process's working directory is never changed, even when the folder is a symbolic link. The
// folder is opened for path lookups only, which needs search permission and no read permission.
//
// A file is refused, leaving the slot exactly as it was, when (the reason loadtexturetga returns,
// files.h):
//   - its 18-byte header is cut short (tgashortheader);
//   - its image type is neither 2 nor 10: colour-mapped, grey and other compressed kinds
//     (tgaimagetype);
//   - its depth is not one that is decoded: 24 bits, or 32 bits with 8 alpha bits (tgapixeldepth);
//   - its width or height is larger than maxtexturesize, or than OpenGL accepts
//     (GL_MAX_TEXTURE_SIZE) while OpenGL is on (tgatoolarge);
//   - its pixels would take the texture table past maxtexturememory, with what the other slots
//     hold (tgatablefull);
//   - its bytes cannot hold even a small part of the pixels it claims, see issmallerthanclaimed
//     (tgatooshort);
//   - the pixel buffer cannot be allocated (tganomemory);
//   - it is missing (tganofile), not a regular file: a pipe, a device or a folder (tganotregular),
//     or cannot be opened or measured (tgaunreadable, errno says why).
// A header whose width or height is 0 is taken: the slot becomes that empty image, its old
// buffer freed and no new one allocated.
// A file that ends inside its pixel data keeps the pixels it holds; every byte past its end
// reads as 0xFF, the value the framework's readers give past the end of a file, so a pixel past
// the end is opaque white.
//
// An uncompressed pixel block is read a piece of rows at a time into a buffer small enough to
// stay in the processor's cache, and each row is converted from there straight to its slot row,
// so a bottom-up file is turned over as it is converted. A run-length file is expanded into the
// slot's buffer as the rows of file bytes an uncompressed file holds (at 24 bits in the last three
// quarters of level 0), then converted in place from the front, so both image types give the
// same pixels.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/core.h"
#include "display/display.h"
#include "files/files.h"
#include "platform/platform.h"

namespace {

constexpr size_t tgaheadersize = 18;
constexpr int largestside = 32768;  // per side whatever maxtexturesize says: a row must fit one piece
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
  int largest = std::min(maxtexturesize, largestside);
  GLint size = 0;
  if (windowinfo.opengl) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size > 0 ? std::min(largest, static_cast<int>(size)) : largest;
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

//--------------------------------------------------------------------------- the raw pixel block
// Where a run-length file's pixels are expanded inside level 0: rows of the file's own bytes, in
// slot row order (the top row first), each row still in the file's pixel order within it. At 32 bits they fill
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

// The block bytes at file positions from to to read as 0xFF: the file ended before them.
void fillraw(const tgarows& rows, size_t from, size_t to) {
  if (!rows.bottomup) {
    std::memset(rows.base + from, 0xFF, to - from);
    return;
  }
  for (size_t n; from < to; from += n) {
    n = std::min(rawrowleft(rows, from), to - from);
    std::memset(rawplace(rows, from), 0xFF, n);
  }
}

//--------------------------------------------------------------------------- run-length packets
// Files are read in pieces of this size: small enough to stay in the processor's cache until
// they are converted, large enough that the calls cost little.
constexpr size_t tgapiecebytes = 1 << 17;
unsigned char tgapiece[tgapiecebytes];
static_assert(largestside * 4 <= tgapiecebytes, "a row of the widest image fits one piece");

struct tgastream {
  FILE* file;
  size_t at, end;
};

bool refillpiece(tgastream& stream) {
  stream.at = 0;
  stream.end = std::fread(tgapiece, 1, tgapiecebytes, stream.file);
  return stream.end > 0;
}

// The next count bytes of the stream into out; bytes past the end of the file read as 0xFF.
void takebytes(tgastream& stream, unsigned char* out, size_t count) {
  while (count > 0) {
    if (stream.at == stream.end && !refillpiece(stream)) {
      std::memset(out, 0xFF, count);
      return;
    }
    const size_t n = std::min(count, stream.end - stream.at);
    std::memcpy(out, tgapiece + stream.at, n);
    stream.at += n, out += n, count -= n;
  }
}

bool isstreamended(tgastream& stream) {
  return stream.at == stream.end && !refillpiece(stream);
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
      for (size_t n; left > 0; left -= n, position += n) {
        n = std::min(left, rawrowleft(rows, position));
        unsigned char* at = rawplace(rows, position);
        for (size_t k = 0; k < n; k += stride) std::memcpy(at + k, pixel, stride);
      }
    } else {
      while (left > 0) {
        const size_t n = std::min(left, rawrowleft(rows, position));
        takebytes(stream, rawplace(rows, position), n);
        left -= n, position += n;
      }
    }
  }
  if (position < total) fillraw(rows, position, total);
}

//--------------------------------------------------------------------------- conversion
// Rows stored right to left become left to right.
void mirrorrows(uint32_t* pixels, size_t width, size_t first, size_t count) {
  for (size_t row = first; row < first + count; ++row) std::reverse(pixels + row * width, pixels + (row + 1) * width);
}

// A run-length file is expanded whole into the raw block, then converted in place.
void readrunlengthpixels(FILE* stream, const tgaheader& header, uint32_t* pixels) {
  const tgarows rows = rawblock(header, pixels);
  const size_t width = static_cast<size_t>(header.width), height = static_cast<size_t>(header.height);
  tgastream packets{stream, 0, 0};
  if (seekstream(stream, pixeldataoffset(header)))
    expandrunlength(packets, rows, static_cast<size_t>(header.depth / 8));
  else
    fillraw(rows, 0, rows.rowbytes * height);
  converttgapixels(pixels, rows.base, width * height, header.depth);
  if (header.pixelorder & 1) mirrorrows(pixels, width, 0, height);
}

// An uncompressed file is read a piece of whole rows at a time, each row converted straight to
// its slot row, so that a bottom-up file is turned over as it is converted.
void readuncompressedpixels(FILE* stream, const tgaheader& header, uint32_t* pixels) {
  const size_t width = static_cast<size_t>(header.width), height = static_cast<size_t>(header.height);
  const size_t rowbytes = width * static_cast<size_t>(header.depth / 8);
  const size_t rowsapiece = tgapiecebytes / rowbytes;  // at least 1: a row fits one piece
  const bool bottomup = (header.pixelorder & 2) == 0;
  uint64_t offset = pixeldataoffset(header);
  for (size_t first = 0; first < height; first += rowsapiece, offset += rowsapiece * rowbytes) {
    const size_t count = std::min(rowsapiece, height - first);
    const size_t got = readstreamat(stream, offset, tgapiece, count * rowbytes);
    std::memset(tgapiece + got, 0xFF, count * rowbytes - got);
    for (size_t row = first; row < first + count; ++row) {
      const size_t slotrow = bottomup ? height - 1 - row : row;
      converttgapixels(pixels + slotrow * width, tgapiece + (row - first) * rowbytes, width, header.depth);
      if (header.pixelorder & 1) mirrorrows(pixels, width, slotrow, 1);
    }
  }
}

// The file's pixels into level 0: top row first, leftmost pixel first, whatever the file's
// image type and pixel order.
void readtgapixels(FILE* stream, const tgaheader& header, uint32_t* pixels) {
  if (header.imagetype == tgarunlength)
    readrunlengthpixels(stream, header, pixels);
  else
    readuncompressedpixels(stream, header, pixels);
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

// Fills the slot from an open file: 0, or the refusal, the slot left untouched.
const char* readtgafile(FILE* stream, int slot, int mipmap) {
  unsigned char bytes[tgaheadersize];
  if (std::fread(bytes, 1, tgaheadersize, stream) != tgaheadersize) return tgashortheader;
  const tgaheader header = parsetgaheader(bytes);
  if (!isdecodedtype(header)) return tgaimagetype;
  if (!isdecodeddepth(header)) return tgapixeldepth;
  if (!issizeaccepted(header)) return tgatoolarge;
  const long long filebytes = streamsize(stream);
  if (filebytes < 0) return tgaunreadable;
  if (issmallerthanclaimed(header, static_cast<uint64_t>(filebytes))) return tgatooshort;

  const size_t count = static_cast<size_t>(pixelcount(header));
  const size_t levelbytes = count * 4;
  if (!texturememoryholds(slot, mipmap ? levelbytes * 2 : levelbytes)) return tgatablefull;
  uint32_t* pixels = allocateslotbuffer(slot, mipmap ? levelbytes * 2 : levelbytes);
  if (count > 0 && !pixels) return tganomemory;
  if (count > 0) readtgapixels(stream, header, pixels);
  if (mipmap && count > 0) std::memset(reinterpret_cast<unsigned char*>(pixels) + levelbytes, 0, levelbytes);

  texturetype& target = texture[slot];
  target.width = header.width;
  target.height = header.height;
  target.mipmap = mipmap;
  return nullptr;
}

// Why a texture's file could not be opened, by the error of the opening.
const char* openrefusal(int error) {
  if (error == ENOENT) return tganofile;
  if (error == EISDIR || error == EINVAL) return tganotregular;
  return tgaunreadable;
}

}  // namespace

const char* loadtexturetga(int slot, const char* name, int mipmap, int lowdetail) {
  if (slot < 0 || slot >= numoftextures) return tganoslot;
  if (!name) return tganofile;
  // Only a regular file counts: a pipe or device under a texture's name would block the load or
  // never end, so it is treated like a missing file.
  const char* refusal = nullptr;
  fp = openregularfileat(lowdetail ? "texturelow" : "texture", name);
  if (fp) {
    refusal = readtgafile(fp, slot, mipmap);
    fclose(fp);
    fp = nullptr;
  } else {
    const int error = errno;
    refusal = openrefusal(error);
    errno = error;  // the system's own words, for tgaunreadable
  }
  if (windowinfo.opengl) uploadtextureslot(slot, 0);  // filtered linear whatever the slot
  return refusal;
}
