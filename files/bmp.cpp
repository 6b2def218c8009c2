// bmp.cpp: the headers of an uncompressed 24-bit BMP file, for the screenshots and the build
// tool that makes the font and the icon. It needs nothing but itself.
#include "files/files.h"

namespace {

void putword(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void putlong(unsigned char* at, uint32_t value) {
  putword(at, value & 0xFFFF);
  putword(at + 2, value >> 16);
}

}  // namespace

size_t bmprowbytes(int width) {
  return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

void buildbmpheader(unsigned char* header, int width, int height, uint32_t pixelspermetre) {
  uint32_t imagebytes = static_cast<uint32_t>(bmprowbytes(width) * static_cast<size_t>(height));
  for (int i = 0; i < bmpheadersize; ++i) header[i] = 0;
  header[0] = 'B';
  header[1] = 'M';
  putlong(header + 2, bmpheadersize + imagebytes);
  putlong(header + 10, bmpheadersize);
  putlong(header + 14, 40);
  putlong(header + 18, static_cast<uint32_t>(width));
  putlong(header + 22, static_cast<uint32_t>(height));
  putword(header + 26, 1);
  putword(header + 28, 24);
  putlong(header + 34, imagebytes);
  putlong(header + 38, pixelspermetre);
  putlong(header + 42, pixelspermetre);
}
