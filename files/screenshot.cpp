// screenshot.cpp: the front buffer as numbered 24-bit BMP files, scsht000.bmp to scsht999.bmp.
//
// A name counts as taken when anything at all exists under it (file, folder, link), so an
// existing file is never replaced; the file is created exclusively, which also holds when two
// programs save at the same moment. With all 1000 names taken nothing is written.
// Rows are padded with zero bytes to a multiple of 4, as BMP readers expect; for the screen
// widths 640, 800, 1024 and 1280 there is no padding. A window of more pixels than
// screenshotbuffer holds is not saved. A file that cannot be written completely is removed.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "files/files.h"
#include "platform/platform.h"

unsigned char screenshotbuffer[1280 * 960 * 4];

namespace {

constexpr size_t screenshotpixels = sizeof screenshotbuffer / 4;

// The file is put together in this buffer and written a buffer at a time: a few large writes
// in place of one per row. Static, so a screenshot allocates nothing.
unsigned char bmpchunk[1 << 16];
size_t bmpchunkused = 0;

bool fitsscreenshotbuffer(int width, int height) {
  return width > 0 && height > 0 &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= static_cast<uint64_t>(screenshotpixels);
}

// Creates the first free name of the series in name; null when none is free or creating fails.
FILE* createscreenshotfile(char* name) {
  for (int number = 0; number < 1000; ++number) {
    name[5] = static_cast<char>('0' + number / 100);
    name[6] = static_cast<char>('0' + number / 10 % 10);
    name[7] = static_cast<char>('0' + number % 10);
    FILE* stream = createnewfile(name);
    if (stream || errno != EEXIST) return stream;
  }
  return nullptr;
}

bool flushbmpchunk(FILE* stream) {
  const size_t bytes = bmpchunkused;
  bmpchunkused = 0;
  return fwrite(bmpchunk, 1, bytes, stream) == bytes;
}

bool putbmpbytes(FILE* stream, const unsigned char* bytes, size_t count) {
  if (sizeof bmpchunk - bmpchunkused < count && !flushbmpchunk(stream)) return false;
  for (size_t i = 0; i < count; ++i) bmpchunk[bmpchunkused++] = bytes[i];
  return true;
}

// count pixels of screenshotbuffer (red, green, blue, alpha) as blue, green, red.
bool putbmppixels(FILE* stream, const unsigned char* source, size_t count) {
  while (count > 0) {
    size_t room = (sizeof bmpchunk - bmpchunkused) / 3;
    if (room == 0) {
      if (!flushbmpchunk(stream)) return false;
      continue;
    }
    const size_t n = count < room ? count : room;
    unsigned char* out = bmpchunk + bmpchunkused;
    for (size_t i = 0; i < n; ++i) {
      out[3 * i] = source[4 * i + 2];
      out[3 * i + 1] = source[4 * i + 1];
      out[3 * i + 2] = source[4 * i];
    }
    bmpchunkused += n * 3;
    source += n * 4;
    count -= n;
  }
  return true;
}

// Rows bottom first, each zero-padded at its end.
bool writebmp(FILE* stream, int width, int height) {
  static constexpr unsigned char padding[3] = {0, 0, 0};
  unsigned char header[bmpheadersize];
  buildbmpheader(header, width, height, 0);
  bmpchunkused = 0;
  if (!putbmpbytes(stream, header, bmpheadersize)) return false;
  const size_t rowstride = static_cast<size_t>(width) * 4;
  const size_t paddingbytes = bmprowbytes(width) - static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    if (!putbmppixels(stream, screenshotbuffer + static_cast<size_t>(y) * rowstride, static_cast<size_t>(width)))
      return false;
    if (!putbmpbytes(stream, padding, paddingbytes)) return false;
  }
  return flushbmpchunk(stream);
}

}  // namespace

int isscreenshotname(const char* name) {
  const size_t length = strlen(name);
  return length >= 9 && strncmp(name, "scsht", 5) == 0 && strcmp(name + length - 4, ".bmp") == 0;
}

const char* savescreenshot(int width, int height, char* name) {
  name[0] = '\0';
  if (!fitsscreenshotbuffer(width, height)) return screenshottoolarge;
  char candidate[13] = "scsht000.bmp";
  fp = createscreenshotfile(candidate);
  if (!fp) return errno == EEXIST ? screenshotnamestaken : screenshotunwritable;
  bool written = writebmp(fp, width, height);
  const int error = errno;
  if (fclose(fp) != 0) written = false;
  fp = nullptr;
  if (!written) {
    removefile(candidate);
    errno = error;
    return screenshotunwritable;
  }
  for (int i = 0; i < 13; ++i) name[i] = candidate[i];
  return nullptr;
}

int writescreenshot(int width, int height) {
  char name[13];
  return savescreenshot(width, height, name) ? 0 : 1;
}

void readscreenpixels(unsigned int buffer, int width, int height) {
  glReadBuffer(buffer);
  // Packed rows, whatever the caller set: the buffer has room for exactly width x height pixels.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, screenshotbuffer);
  glPopClientAttrib();
}

void screenshot() {
  int width = windowinfo.width;
  int height = windowinfo.height;
  if (!fitsscreenshotbuffer(width, height)) return;
  readscreenpixels(GL_FRONT, width, height);
  writescreenshot(width, height);
}
