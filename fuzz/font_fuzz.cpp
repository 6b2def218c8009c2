// Arbitrary bytes as "font.bmp", loaded with OpenGL off. The header is never trusted: the slot is
// always 256x256, and each of the 128 glyph rows holds exactly the red bytes at the fixed offsets,
// fully opaque where the file ends early.
#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterworkfolder("font");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writefile("font.bmp", data, size);
  windowinfo.opengl = 0;
  loadfont();

  const texturetype& slot = texture[fonttexture];
  FUZZCHECK(slot.width == 256 && slot.height == 256 && slot.pixels != nullptr);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(slot.pixels);
  for (int row = 0; row < 128; ++row) {
    for (int column = 0; column < 256; ++column) {
      size_t red = 54 + (static_cast<size_t>(127 - row) * 256 + column) * 3 + 2;
      unsigned char want = red < size ? data[red] : 255;
      const unsigned char* pixel = bytes + (static_cast<size_t>(row) * 256 + column) * 4;
      FUZZCHECK(pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255 && pixel[3] == want);
    }
  }
  return 0;
}
