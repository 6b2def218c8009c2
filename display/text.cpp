// text.cpp: format expansion into textstring2 and one textured quad per character.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/core.h"
#include "display/display.h"

char textstring2[1024];
char textstring3[1024];

namespace {

constexpr int textlimit = 1000;  // no further format character is read once the text is this long
constexpr int textcapacity = static_cast<int>(sizeof textstring2) - 1;
constexpr int stringcapacity = static_cast<int>(sizeof textstring3) - 1;
constexpr unsigned char substitutecode = '?';  // codes 128..255 have no cell in the font image

// The values of the current expansion, consumed one per escape in order.
const textvalue* valuelist = nullptr;
int valuecount = 0;
int valueindex = 0;
int textlength = 0;

const textvalue& nextvalue() {
  static constexpr textvalue missing;
  if (valueindex >= valuecount) return missing;
  return valuelist[valueindex++];
}

void appendbytes(const char* bytes, size_t count) {
  const size_t room = static_cast<size_t>(textcapacity - textlength);
  if (count > room) count = room;
  std::memcpy(textstring2 + textlength, bytes, count);
  textlength += static_cast<int>(count);
}

// snprintf into textstring3 has already happened; a failed format appends nothing.
void appendscratch(int written) {
  if (written <= 0) return;
  const size_t count = static_cast<size_t>(written) < sizeof textstring3 ? written : stringcapacity;
  appendbytes(textstring3, count);
}

// A whole number for an integer escape. Integers arrive as a C caller's variadic int or
// unsigned would (the low 32 bits); a floating value is truncated toward zero and held inside
// the escape's range, NaN giving 0. Strings and missing values give nothing.
template <class T>
bool wholevalue(const textvalue& v, T& out) {
  using limits = std::numeric_limits<T>;
  if (v.kind == textvalue::integer) {
    out = static_cast<T>(v.i);
    return true;
  }
  if (v.kind != textvalue::floating) return false;
  if (std::isnan(v.f)) {
    out = 0;
  } else if (v.f <= static_cast<double>(limits::min())) {
    out = limits::min();
  } else if (v.f >= static_cast<double>(limits::max())) {
    out = limits::max();
  } else {
    out = static_cast<T>(v.f);
  }
  return true;
}

bool floatingvalue(const textvalue& v, double& out) {
  if (v.kind == textvalue::floating)
    out = v.f;
  else if (v.kind == textvalue::integer)
    out = static_cast<double>(v.i);
  else
    return false;
  return true;
}

// A whole number into textstring3 the way snprintf's "%d", "%u" or "%X" would write it, with at
// least mindigits digits ("%.3d" for 3); returns its length. Written out by hand because a text
// line holds several numbers and snprintf's format parsing would cost more than the digits.
int formatwhole(long long value, unsigned base, int mindigits) {
  static constexpr char digitcharacters[] = "0123456789ABCDEF";
  char digits[24];
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  int count = 0;
  do {
    digits[count++] = digitcharacters[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  while (count < mindigits) digits[count++] = '0';
  int length = 0;
  if (value < 0) textstring3[length++] = '-';
  while (count > 0) textstring3[length++] = digits[--count];
  textstring3[length] = 0;
  return length;
}

void appendwhole(long long value, unsigned base = 10, int mindigits = 1) {
  appendscratch(formatwhole(value, base, mindigits));
}

// At most two separators: a thousand million and more keeps its leading digits together.
void appendthousands(int v) {
  if (v > 999999) {
    appendwhole(v / 1000000);
    appendbytes(",", 1);
  }
  if (v > 999) {
    appendwhole((v / 1000) % 1000, 10, v > 999999 ? 3 : 1);
    appendbytes(",", 1);
    appendwhole(v % 1000, 10, 3);
  } else {
    appendwhole(v);
  }
}

void appendstring(const char* s) {
  if (!s) return;
  const size_t length = strnlen(s, stringcapacity);
  std::memmove(textstring3, s, length);  // the caller may pass textstring3 itself
  textstring3[length] = 0;
  appendbytes(textstring3, length);
}

// Appends the text of the escape "/<letter>"; false when the letter is no escape.
bool appendescape(char letter) {
  int whole = 0;
  unsigned natural = 0;
  double real = 0.0;
  switch (letter) {
    case '/':
      appendbytes("/", 1);
      return true;
    case 'i':
      if (wholevalue(nextvalue(), whole)) appendwhole(whole);
      return true;
    case 'I':
      if (wholevalue(nextvalue(), whole)) appendthousands(whole);
      return true;
    case 'u':
      if (wholevalue(nextvalue(), natural)) appendwhole(natural);
      return true;
    case 'x':
      if (wholevalue(nextvalue(), natural)) appendwhole(natural, 16);
      return true;
    case 'f':
      if (floatingvalue(nextvalue(), real)) appendscratch(std::snprintf(textstring3, sizeof textstring3, "%f", real));
      return true;
    case 's': {
      const textvalue& v = nextvalue();
      if (v.kind == textvalue::string) appendstring(v.s);
      return true;
    }
    case 'c':
      if (wholevalue(nextvalue(), whole) && (whole & 0xFF) != 0) {
        const char character = static_cast<char>(whole & 0xFF);
        appendbytes(&character, 1);
      }
      return true;
    default:
      return false;
  }
}

// Flags are subtracted with the flag bits still in place; the low 16 bits are the position,
// so a text pushed below 0 wraps far off-screen.
int alignposition(long long position, int length, int size, bool vertical) {
  const long long extent = vertical ? size : static_cast<long long>(length) * size;
  if (position & alignmentcentre) position -= extent / 2;
  if (position & alignmentend) position -= extent;
  return static_cast<int>(position & 0xFFFF);
}

// One character cell: one GL_QUADS primitive of its own, the colour before every vertex.
void drawcharacter(int i, unsigned char code, int x, int y, int size, const float colour[4]) {
  if (code > 127) code = substitutecode;
  constexpr float halftexel = 1.0f / 512.0f;
  const float sleft = static_cast<float>((code & 15) * 16) / 256.0f + halftexel;
  const float sright = static_cast<float>((code & 15) * 16 + 16) / 256.0f - halftexel;
  const float ttop = static_cast<float>((code >> 4) * 16) / 256.0f + halftexel;
  const float tbottom = static_cast<float>((code >> 4) * 16 + 16) / 256.0f - halftexel;
  const float fsize = static_cast<float>(size);
  const float left = static_cast<float>(x) + static_cast<float>(i) * fsize;
  const float right = static_cast<float>(x) + fsize + static_cast<float>(i) * fsize;
  const float top = static_cast<float>(y);
  const float bottom = static_cast<float>(y) + fsize;
  glBegin(GL_QUADS);
  glColor4fv(colour);
  glTexCoord2f(sleft, ttop);
  interfacevertex(left, top);
  glColor4fv(colour);
  glTexCoord2f(sright, ttop);
  interfacevertex(right, top);
  glColor4fv(colour);
  glTexCoord2f(sright, tbottom);
  interfacevertex(right, bottom);
  glColor4fv(colour);
  glTexCoord2f(sleft, tbottom);
  interfacevertex(left, bottom);
  glEnd();
}

}  // namespace

int expandtext(const char* format, const textvalue* values, int count) {
  valuelist = values;
  valuecount = values ? count : 0;
  valueindex = 0;
  textlength = 0;
  if (!format) format = "";
  for (int i = 0; format[i] != 0 && textlength < textlimit;) {
    if (format[i] != '/') {
      appendbytes(format + i, 1);
      i += 1;
    } else if (appendescape(format[i + 1])) {
      i += 2;
    } else {
      i += 1;  // the slash is dropped; what follows is read as plain text
    }
  }
  textstring2[textlength] = 0;
  valuelist = nullptr;
  return textlength;
}

void drawtextvalues(const char* format, int x, int y, int size, float red, float green, float blue, float alpha,
                    const textvalue* values, int count) {
  const int length = expandtext(format, values, count);
  const int left = alignposition(x, length, size, false);
  const int top = alignposition(y, length, size, true);
  const float colour[4] = {red, green, blue, alpha};
  glBindTexture(GL_TEXTURE_2D, texture[fonttexture].name);
  for (int i = 0; i < length; ++i)
    drawcharacter(i, static_cast<unsigned char>(textstring2[i]), left, top, size, colour);
}

namespace {

// A colour read from the settings file may be anything: held to 0 to 1, NaN as 0.
float colourpart(float value) {
  return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

}  // namespace

void drawinterfacetextvalues(const char* format, int x, int y, int size, float alpha, const textvalue* values,
                             int count) {
  drawtextvalues(format, x, y, size, colourpart(config.textred), colourpart(config.textgreen),
                 colourpart(config.textblue), alpha, values, count);
}
