// font.cpp: the bitmap font in slot 511, the flat interface mode and the mouse pointer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "display/display.h"

namespace {

constexpr int fontsize = 256;  // the slot is 256x256; the file fills its top 128 rows
constexpr int fontfilerows = 128;
constexpr long fontpixeloffset = 54;  // the BMP headers are skipped, never examined
constexpr int fontfilerowbytes = fontsize * 3;

// Coverage 0: rows the file does not fill, and the whole font when there is no file, draw nothing.
constexpr unsigned char clearcoverage = 0;
// A pixel whose red byte lies past the end of a short file is fully covered.
constexpr unsigned char missingcoverage = 255;

void setfontpixel(unsigned char* pixel, unsigned char coverage) {
  pixel[0] = 255;
  pixel[1] = 255;
  pixel[2] = 255;
  pixel[3] = coverage;
}

void clearfont(unsigned char* pixels) {
  for (int i = 0; i < fontsize * fontsize; ++i) setfontpixel(pixels + static_cast<size_t>(i) * 4, clearcoverage);
}

// File rows run bottom-up: the first one is buffer row 127. Each row is one bounded read;
// whatever it did not deliver counts as past the end. 0, or fontcutshort when the file ended
// before the last row.
const char* readfontrows(unsigned char* pixels) {
  if (std::fseek(fp, fontpixeloffset, SEEK_SET) != 0) return fontcutshort;
  const char* refusal = nullptr;
  unsigned char row[fontfilerowbytes];
  for (int r = fontfilerows - 1; r >= 0; --r) {
    const size_t got = std::fread(row, 1, sizeof row, fp);
    if (got < sizeof row) refusal = fontcutshort;
    unsigned char* out = pixels + static_cast<size_t>(r) * fontsize * 4;
    for (int c = 0; c < fontsize; ++c) {
      const size_t red = static_cast<size_t>(c) * 3 + 2;
      setfontpixel(out + static_cast<size_t>(c) * 4, red < got ? row[red] : missingcoverage);
    }
  }
  return refusal;
}

// Why font.bmp could not be opened, by the error of the opening.
const char* openrefusal(int error) {
  if (error == ENOENT) return fontnofile;
  if (error == EISDIR || error == EINVAL) return fontnotregular;
  return fontunreadable;
}

}  // namespace

const char* loadfont() {
  texturetype& t = texture[fonttexture];
  t.width = fontsize;
  t.height = fontsize;
  std::free(t.pixels);
  t.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(fontsize) * fontsize * 4));
  if (!t.pixels) {  // no memory: the slot stays empty rather than pointing nowhere
    t.width = 0;
    t.height = 0;
    return fontnomemory;
  }
  unsigned char* pixels = reinterpret_cast<unsigned char*>(t.pixels);
  clearfont(pixels);
  const char* refusal = nullptr;
  fp = openregularfile("font.bmp");  // never waits on a FIFO; a folder or device gives the empty font
  if (fp) {
    refusal = readfontrows(pixels);
    std::fclose(fp);
    fp = nullptr;
  } else {
    const int error = errno;
    refusal = openrefusal(error);
    errno = error;  // the system's own words, for fontunreadable
  }
  if (!windowinfo.opengl) return refusal;
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fontsize, fontsize, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels);
  return refusal;
}

// Interface vertices lie at Z = -1 on the near plane, so this frustum maps (u, v) of the
// 640x480 space straight onto the window, whatever its size.
void setuptextdisplay() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, windowinfo.width, windowinfo.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1.0, 1.0, -0.75, 0.75, 1.0, 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
}

// The pointer is the font's top-left 32x32 block, sampled from texel centre to texel centre,
// drawn 32x32 units with the block's centre on the pointer's position.
void drawmousecursor(int x, int y, float red, float green, float blue, float alpha) {
  if (windowinfo.active != 1) return;
  constexpr float inner = 1.0f / 512.0f;
  constexpr float outer = 63.0f / 512.0f;
  const float left = static_cast<float>(x - 16);
  const float right = static_cast<float>(x + 16);
  const float top = static_cast<float>(y - 16);
  const float bottom = static_cast<float>(y + 16);
  glBindTexture(GL_TEXTURE_2D, texture[fonttexture].name);
  glBegin(GL_QUADS);
  glColor4f(red, green, blue, alpha);
  glTexCoord2f(inner, inner);
  interfacevertex(left, top);
  glColor4f(red, green, blue, alpha);
  glTexCoord2f(outer, inner);
  interfacevertex(right, top);
  glColor4f(red, green, blue, alpha);
  glTexCoord2f(outer, outer);
  interfacevertex(right, bottom);
  glColor4f(red, green, blue, alpha);
  glTexCoord2f(inner, outer);
  interfacevertex(left, bottom);
  glEnd();
}
