// makedata: renders the font image "font.bmp" and the window icon "vtl.bmp" at build time, the
// same icon as a PNG for the desktop's menus, and as a Windows icon file for Explorer.
//
//   makedata <font.ttf> <bold.ttf> <font.bmp> <vtl.bmp> [<icon.png> [<icon.ico> [<installer.bmp>]]]
//
// font.bmp: 256x128, 24-bit, 16x8 cells of 16x16 pixels; the cell of code k is at row k / 16,
// column k % 16. Glyphs are white (all three channels carry the coverage), cell 127 is fully
// covered and the top-left 32x32 block holds the mouse pointer with its tip at the block's
// centre, because the pointer is drawn centred on the mouse.
// vtl.bmp: 32x32, 24-bit, a "V" emblem; icon.png: the same pixels, 8-bit RGB, uncompressed.
// icon.ico: the emblem drawn at 16, 24, 32, 48 and 256 pixels with transparent corners, the small
// ones as 32-bit bitmaps with their mask, the 256 one as a compressed RGBA PNG, as Windows keeps
// them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"

namespace {

constexpr int fontwidth = 256;
constexpr int fontheight = 128;
constexpr int cellsize = 16;
constexpr int glyphbaseline = 12;    // pixel row of the baseline inside a cell
constexpr int glyphpixelwidth = 19;  // glyphs are widened to fill the square cells
constexpr int glyphpixelheight = 15;
constexpr int iconsize = 32;
constexpr std::array<int, 5> windowsiconsizes = {16, 24, 32, 48, 256};
constexpr int subsamples = 8;  // per pixel edge, for antialiased shapes

const char* programname = "makedata";

struct image {
  int width;
  int height;
  std::vector<std::array<unsigned char, 3>> rgb;  // red, green, blue; top row first
  std::vector<unsigned char> alpha;               // empty: opaque
};

struct point {
  double x, y;
};

void fail(const char* what, const char* name, const char* why) {
  std::fprintf(stderr, "%s: %s %s: %s\n", programname, what, name, why);
}

//--------------------------------------------------------------------------- shapes
bool insidepolygon(const std::vector<point>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const point& a = polygon[i];
    const point& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Coverage 0..255 of pixel (px, py) by the polygon, from subsamples x subsamples points.
int polygoncoverage(const std::vector<point>& polygon, int px, int py) {
  int hits = 0;
  for (int sy = 0; sy < subsamples; ++sy)
    for (int sx = 0; sx < subsamples; ++sx)
      hits += insidepolygon(polygon, px + (sx + 0.5) / subsamples, py + (sy + 0.5) / subsamples);
  return (hits * 255 + subsamples * subsamples / 2) / (subsamples * subsamples);
}

// Coverage of pixel (px, py) by a rounded square of the given corner radius.
int roundedsquarecoverage(int px, int py, double low, double high, double radius) {
  int hits = 0;
  for (int sy = 0; sy < subsamples; ++sy)
    for (int sx = 0; sx < subsamples; ++sx) {
      const double x = px + (sx + 0.5) / subsamples;
      const double y = py + (sy + 0.5) / subsamples;
      const double cx = std::clamp(x, low + radius, high - radius);
      const double cy = std::clamp(y, low + radius, high - radius);
      const bool inside = x >= low && x <= high && y >= low && y <= high &&
                          (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
      hits += inside;
    }
  return (hits * 255 + subsamples * subsamples / 2) / (subsamples * subsamples);
}

//--------------------------------------------------------------------------- font image
void putcoverage(image& font, int x, int y, int coverage) {
  auto& pixel = font.rgb[static_cast<size_t>(y) * font.width + x];
  const auto value = static_cast<unsigned char>(std::max<int>(pixel[0], coverage));
  pixel = {value, value, value};
}

// An arrow pointing up and to the left, its tip on the block's centre (16, 16).
void drawpointer(image& font) {
  const std::vector<point> arrow = {{0.0, 0.0},  {0.0, 14.6}, {3.7, 11.1}, {6.3, 15.8},
                                    {8.9, 14.6}, {6.3, 9.9},  {11.0, 9.9}};
  std::vector<point> placed;
  for (const point& p : arrow) placed.push_back({p.x + 16.0, p.y + 16.0});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) putcoverage(font, x, y, polygoncoverage(placed, x, y));
}

void fillcell(image& font, int code) {
  const int left = (code % 16) * cellsize;
  const int top = (code / 16) * cellsize;
  for (int y = 0; y < cellsize; ++y)
    for (int x = 0; x < cellsize; ++x) putcoverage(font, left + x, top + y, 255);
}

// Copies a rendered glyph into its cell, centred on its advance and clipped to the cell.
void drawglyph(image& font, FT_Face face, int code) {
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const int advance = static_cast<int>(slot->advance.x >> 6);
  const int originx = (code % 16) * cellsize + (cellsize - advance) / 2 + slot->bitmap_left;
  const int originy = (code / 16) * cellsize + glyphbaseline - slot->bitmap_top;
  const int cellleft = (code % 16) * cellsize;
  const int celltop = (code / 16) * cellsize;
  for (unsigned row = 0; row < bitmap.rows; ++row)
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int x = originx + static_cast<int>(column);
      const int y = originy + static_cast<int>(row);
      if (x < cellleft || x >= cellleft + cellsize || y < celltop || y >= celltop + cellsize) continue;
      putcoverage(font, x, y, bitmap.buffer[row * bitmap.pitch + column]);
    }
}

bool makefont(FT_Library library, const char* fontfile, image& font) {
  FT_Face face;
  if (FT_New_Face(library, fontfile, 0, &face) != 0) {
    fail("cannot read font", fontfile, "not a font FreeType can open");
    return false;
  }
  FT_Set_Pixel_Sizes(face, glyphpixelwidth, glyphpixelheight);
  font = {fontwidth, fontheight, std::vector<std::array<unsigned char, 3>>(fontwidth * fontheight), {}};
  for (int code = 33; code <= 126; ++code) drawglyph(font, face, code);
  fillcell(font, 127);
  drawpointer(font);
  FT_Done_Face(face);
  return true;
}

//--------------------------------------------------------------------------- icon
unsigned char mix(int from, int to, int coverage) {
  return static_cast<unsigned char>(from + (to - from) * coverage / 255);
}

// A gold "V" on a dark blue rounded square with a lighter rim, drawn for a square of size pixels
// (the shapes are those of the 32-pixel icon, scaled). Opaque, the corners are black; transparent,
// they are clear and the rim keeps its colour where the alpha smooths its edge.
bool makeicon(FT_Library library, const char* boldfile, int size, bool transparent, image& icon) {
  FT_Face face;
  if (FT_New_Face(library, boldfile, 0, &face) != 0) {
    fail("cannot read font", boldfile, "not a font FreeType can open");
    return false;
  }
  const double k = size / 32.0;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(30 * k)));
  const bool rendered =
      FT_Load_Char(face, 'V', FT_LOAD_RENDER) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  icon = {size, size, std::vector<std::array<unsigned char, 3>>(static_cast<size_t>(size) * size), {}};
  if (transparent) icon.alpha.resize(static_cast<size_t>(size) * size);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const int left = (size - static_cast<int>(bitmap.width)) / 2;
  const int top = (size - static_cast<int>(bitmap.rows)) / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int outer = roundedsquarecoverage(x, y, 0.5 * k, size - 0.5 * k, 7.0 * k);
      const int inner = roundedsquarecoverage(x, y, 2.0 * k, size - 2.0 * k, 5.5 * k);
      const int rim = transparent ? 255 : outer;
      std::array<unsigned char, 3> pixel = {mix(0, 120, rim), mix(0, 150, rim), mix(0, 210, rim)};
      pixel = {mix(pixel[0], 18, inner), mix(pixel[1], 28, inner), mix(pixel[2], 70, inner)};
      const int gx = x - left;
      const int gy = y - top;
      if (rendered && gx >= 0 && gy >= 0 && gx < static_cast<int>(bitmap.width) && gy < static_cast<int>(bitmap.rows)) {
        const int glyph = bitmap.buffer[gy * bitmap.pitch + gx];
        pixel = {mix(pixel[0], 250, glyph), mix(pixel[1], 200, glyph), mix(pixel[2], 60, glyph)};
      }
      const size_t at = static_cast<size_t>(y) * size + x;
      icon.rgb[at] = pixel;
      if (transparent) icon.alpha[at] = static_cast<unsigned char>(outer);
    }
  FT_Done_Face(face);
  if (!rendered) fail("cannot render the icon letter from", boldfile, "no glyph for V");
  return rendered;
}

// The picture beside the installer's first and last pages, 164x314 as they show it: the icon
// large on a dark blue that lightens upward.
constexpr int picturewidth = 164, pictureheight = 314, pictureiconsize = 128;

bool makepicture(FT_Library library, const char* boldfile, image& picture) {
  image icon;
  if (!makeicon(library, boldfile, pictureiconsize, true, icon)) return false;
  picture = {picturewidth,
             pictureheight,
             std::vector<std::array<unsigned char, 3>>(static_cast<size_t>(picturewidth) * pictureheight),
             {}};
  const int left = (picturewidth - pictureiconsize) / 2, top = 56;
  for (int y = 0; y < pictureheight; ++y)
    for (int x = 0; x < picturewidth; ++x) {
      const int shade = 255 * y / (pictureheight - 1);
      std::array<unsigned char, 3> pixel = {mix(40, 10, shade), mix(60, 16, shade), mix(130, 40, shade)};
      const int ix = x - left, iy = y - top;
      if (ix >= 0 && iy >= 0 && ix < pictureiconsize && iy < pictureiconsize) {
        const size_t at = static_cast<size_t>(iy) * pictureiconsize + ix;
        const int cover = icon.alpha[at];
        pixel = {mix(pixel[0], icon.rgb[at][0], cover), mix(pixel[1], icon.rgb[at][1], cover),
                 mix(pixel[2], icon.rgb[at][2], cover)};
      }
      picture.rgb[static_cast<size_t>(y) * picturewidth + x] = pixel;
    }
  return true;
}

//--------------------------------------------------------------------------- BMP files
void putlittle(std::vector<unsigned char>& bytes, unsigned value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Uncompressed 24-bit BMP with the 54-byte headers, rows bottom-up, blue, green, red.
std::vector<unsigned char> encodebmp(const image& picture) {
  const size_t rowbytes = bmprowbytes(picture.width);
  std::vector<unsigned char> bytes(bmpheadersize);
  buildbmpheader(bytes.data(), picture.width, picture.height, 2835);  // 72 pixels an inch
  for (int y = picture.height - 1; y >= 0; --y) {
    const size_t rowstart = bytes.size();
    for (int x = 0; x < picture.width; ++x) {
      const auto& pixel = picture.rgb[static_cast<size_t>(y) * picture.width + x];
      bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
    }
    bytes.resize(rowstart + rowbytes, 0);
  }
  return bytes;
}

//--------------------------------------------------------------------------- PNG files
void putbig(std::vector<unsigned char>& bytes, unsigned value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

unsigned crc32(const unsigned char* data, size_t size) {
  unsigned crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void putchunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
  putbig(png, static_cast<unsigned>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putbig(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks: the icon is small, and this needs no library.
std::vector<unsigned char> storedzlib(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + length == raw.size() ? 1 : 0);
    putlittle(out, static_cast<unsigned>(length), 2);
    putlittle(out, static_cast<unsigned>(~length & 0xFFFF), 2);
    out.insert(out.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + length));
    at += length;
  } while (at < raw.size());
  unsigned a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putbig(out, b << 16 | a);
  return out;
}

// 8-bit RGB (RGBA with alpha), rows top first, each with filter type 0; stored or, for the large
// Windows icon, compressed by zlib.
std::vector<unsigned char> encodepng(const image& picture, bool compressed = false) {
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  putbig(header, static_cast<unsigned>(picture.width));
  putbig(header, static_cast<unsigned>(picture.height));
  const bool withalpha = !picture.alpha.empty();
  header.insert(header.end(), {8, static_cast<unsigned char>(withalpha ? 6 : 2), 0, 0, 0});
  putchunk(png, "IHDR", header);
  std::vector<unsigned char> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const size_t at = static_cast<size_t>(y) * picture.width + x;
      raw.insert(raw.end(), picture.rgb[at].begin(), picture.rgb[at].end());
      if (withalpha) raw.push_back(picture.alpha[at]);
    }
  }
  if (compressed) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(length);
    if (compress2(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 9) == Z_OK) {
      packed.resize(length);
      putchunk(png, "IDAT", packed);
      putchunk(png, "IEND", {});
      return png;
    }
  }
  putchunk(png, "IDAT", storedzlib(raw));
  putchunk(png, "IEND", {});
  return png;
}

//--------------------------------------------------------------------------- Windows icon files
// A 32-bit bitmap as an icon holds it: the header says twice the height (colour, then mask),
// rows bottom-up in blue, green, red, alpha, then the 1-bit mask, set where it is clear.
std::vector<unsigned char> encodeiconbitmap(const image& picture) {
  const int size = picture.width;
  const size_t maskrow = static_cast<size_t>((size + 31) / 32 * 4);
  std::vector<unsigned char> bytes;
  for (unsigned value : {40u, static_cast<unsigned>(size), static_cast<unsigned>(2 * size)}) putlittle(bytes, value, 4);
  putlittle(bytes, 1, 2);   // planes
  putlittle(bytes, 32, 2);  // bits a pixel
  putlittle(bytes, 0, 4);   // no compression
  putlittle(bytes, static_cast<unsigned>(size * size * 4 + maskrow * size), 4);
  for (int i = 0; i < 4; ++i) putlittle(bytes, 0, 4);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const size_t at = static_cast<size_t>(y) * size + x;
      const auto& pixel = picture.rgb[at];
      bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0], picture.alpha[at]});
    }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(maskrow, 0);
    for (int x = 0; x < size; ++x)
      if (picture.alpha[static_cast<size_t>(y) * size + x] == 0)
        row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

// The icon directory (type 1, one 16-byte entry a picture, 0 meaning 256 pixels), then the pictures.
std::vector<unsigned char> encodeico(const std::vector<image>& pictures) {
  std::vector<std::vector<unsigned char>> encoded;
  for (const image& picture : pictures)
    encoded.push_back(picture.width >= 256 ? encodepng(picture, true) : encodeiconbitmap(picture));
  std::vector<unsigned char> bytes;
  putlittle(bytes, 0, 2);
  putlittle(bytes, 1, 2);
  putlittle(bytes, static_cast<unsigned>(pictures.size()), 2);
  size_t offset = 6 + 16 * pictures.size();
  for (size_t i = 0; i < pictures.size(); ++i) {
    const unsigned side = pictures[i].width >= 256 ? 0 : static_cast<unsigned>(pictures[i].width);
    bytes.insert(bytes.end(), {static_cast<unsigned char>(side), static_cast<unsigned char>(side), 0, 0});
    putlittle(bytes, 1, 2);
    putlittle(bytes, 32, 2);
    putlittle(bytes, static_cast<unsigned>(encoded[i].size()), 4);
    putlittle(bytes, static_cast<unsigned>(offset), 4);
    offset += encoded[i].size();
  }
  for (const auto& picture : encoded) bytes.insert(bytes.end(), picture.begin(), picture.end());
  return bytes;
}

// Writes name.tmp beside the target and renames it over, so a failed run leaves no half file.
bool writefile(const char* name, const std::vector<unsigned char>& bytes) {
  const std::string temporary = std::string(name) + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    fail("cannot write", name, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int error = errno;
  if (std::fclose(out) != 0 || !written) {
    fail("cannot write", name, std::strerror(written ? errno : error));
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), name) != 0) {
    fail("cannot write", name, std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 8) {
    std::fprintf(stderr,
                 "usage: %s <font.ttf> <bold.ttf> <font.bmp> <vtl.bmp> [<icon.png> [<icon.ico> [<installer.bmp>]]]\n",
                 programname);
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "%s: cannot start FreeType\n", programname);
    return 1;
  }
  image font, icon;
  bool made = makefont(library, argv[1], font) && makeicon(library, argv[2], iconsize, false, icon);
  std::vector<image> windowsicon(argc >= 7 ? windowsiconsizes.size() : 0);
  for (size_t i = 0; made && i < windowsicon.size(); ++i)
    made = makeicon(library, argv[2], windowsiconsizes[i], true, windowsicon[i]);
  image picture;
  if (made && argc == 8) made = makepicture(library, argv[2], picture);
  FT_Done_FreeType(library);
  if (!made) return 1;
  // All the files or none: a failed run removes what it wrote before the failure.
  const bool written = writefile(argv[3], encodebmp(font)) && writefile(argv[4], encodebmp(icon)) &&
                       (argc < 6 || writefile(argv[5], encodepng(icon))) &&
                       (argc < 7 || writefile(argv[6], encodeico(windowsicon))) &&
                       (argc < 8 || writefile(argv[7], encodebmp(picture)));
  if (!written) {
    for (int i = 3; i < argc; ++i) std::remove(argv[i]);
    return 1;
  }
  return 0;
}
