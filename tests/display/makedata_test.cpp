// makedata_test.cpp: the generated font.bmp and vtl.bmp, read as files and drawn with OpenGL.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/core.h"
#include "display/display.h"
#include "filebytes.h"
#include "glcontext.h"
#include "input/input.h"
#include "process.h"
#include "tempfolder.h"

namespace {

// The generated font as coverage, y from the top of the image.
struct fontimage {
  // Read when the object is made. A file that cannot be read gives no valid size, so check valid
  // before using pixel, coverage or cell, which do no range checks.
  std::string bytes = readwholefile(builddir() + "/font.bmp");
  bool valid() const { return bytes.size() == 54 + 98304; }
  // Rows are stored bottom up, 768 bytes each: the top left pixel is at 54 + 127 * 768 = 97590.
  const unsigned char* pixel(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + 54 + (127 - y) * 768 + x * 3;
  }
  int coverage(int x, int y) const { return pixel(x, y)[2]; }
  // Copies a character's 16 by 16 cell, top row first, as a string that can be compared or put in
  // a set. Codes run 16 to a row: 'A', 65, is column 1, row 4, so its cell starts at x 16, y 64.
  // Only codes 0 to 127 lie inside the image.
  std::string cell(int code) const {
    std::string pixels;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        pixels.push_back(static_cast<char>(coverage(code % 16 * 16 + x, code / 16 * 16 + y)));
    return pixels;
  }
};

// True when no byte differs from zero, which also holds for an empty string.
bool blank(const std::string& cell) {
  return cell.find_first_not_of('\0') == std::string::npos;
}

TEST(FontImage, HeaderAndWhiteCoverage) {
  const fontimage font;
  ASSERT_TRUE(font.valid()) << font.bytes.size();
  EXPECT_EQ(font.bytes.substr(0, 2), "BM");
  EXPECT_EQ(intat(font.bytes, 2), 54 + 98304);
  EXPECT_EQ(intat(font.bytes, 10), 54);
  EXPECT_EQ(intat(font.bytes, 18), 256);
  // A positive height means rows stored bottom up, which pixel depends on.
  EXPECT_EQ(intat(font.bytes, 22), 128);
  EXPECT_EQ(shortat(font.bytes, 28), 24);
  EXPECT_EQ(intat(font.bytes, 30), 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      const unsigned char* p = font.pixel(x, y);
      // Equal blue, green and red let coverage read red alone without losing anything.
      ASSERT_TRUE(p[0] == p[2] && p[1] == p[2]) << x << "," << y;
    }
}

TEST(FontImage, CellsHoldTheirGlyphs) {
  const fontimage font;
  ASSERT_TRUE(font.valid());
  // The solid cell is what FullCellFillsExactlyItsSquare draws to find the exact edges of a
  // character.
  EXPECT_EQ(font.cell(127), std::string(256, '\xff'));
  std::set<std::string> shapes;
  for (int code = 33; code <= 126; ++code) {
    EXPECT_FALSE(blank(font.cell(code))) << static_cast<char>(code);
    // The set drops duplicates, so its size falls short of 94 if two characters share a shape.
    shapes.insert(font.cell(code));
  }
  EXPECT_EQ(shapes.size(), 126u - 33u + 1u);  // no two printable characters look the same
  EXPECT_TRUE(blank(font.cell(' ')));
  // Codes 0 and 1 are left out as the upper half of the pointer's 32 by 32 block.
  for (int code = 2; code < 32; ++code) {
    if (code == 16 || code == 17) continue;  // the pointer's lower half
    EXPECT_TRUE(blank(font.cell(code))) << code;
  }
}

// The pointer is drawn centred on the mouse, so its tip is the block's centre.
TEST(FontImage, PointerTipAtTheBlockCentre) {
  const fontimage font;
  ASSERT_TRUE(font.valid());
  // Both start at 32, one past the block, so an empty block fails the checks after the loop.
  int covered = 0, partial = 0, topmost = 32, leftmostintop = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int c = font.coverage(x, y);
      if (c == 0) continue;
      // The two counts overlap: a pixel of coverage 200 adds to both.
      covered += c > 128;
      partial += c < 255;
      // The scan runs from the top row down and from left to right, so the first pixel found in a
      // row is its leftmost.
      if (y < topmost) {
        topmost = y;
        leftmostintop = x;
      }
      // The arrow keeps to the lower right quarter; the block's other three quarters are empty.
      EXPECT_GE(x, 16) << x << "," << y;
      EXPECT_GE(y, 16) << x << "," << y;
    }
  EXPECT_EQ(topmost, 16);
  EXPECT_EQ(leftmostintop, 16);
  EXPECT_GT(covered, 50);                                                   // a solid arrow, not an outline
  EXPECT_GT(partial, 5);                                                    // with smoothed edges
  for (int y = 17; y < 28; ++y) EXPECT_GT(font.coverage(16, y), 128) << y;  // its straight left edge
}

TEST(IconImage, SmallColourBitmapSdlCanLoad) {
  const std::string bytes = readwholefile(builddir() + "/vtl.bmp");
  // A row takes 96 bytes, already a multiple of four, so there is no padding to count.
  ASSERT_EQ(bytes.size(), 54u + 32 * 32 * 3);
  EXPECT_EQ(intat(bytes, 18), 32);
  EXPECT_EQ(intat(bytes, 22), 32);
  EXPECT_EQ(shortat(bytes, 28), 24);
  std::set<std::string> colours;
  // Steps over whole pixels, so each entry is one blue, green, red triple.
  for (size_t i = 54; i < bytes.size(); i += 3) colours.insert(bytes.substr(i, 3));
  EXPECT_GT(colours.size(), 8u);
  SDL_Surface* icon = SDL_LoadBMP((builddir() + "/vtl.bmp").c_str());
  ASSERT_NE(icon, nullptr) << SDL_GetError();
  EXPECT_EQ(icon->w, 32);
  EXPECT_EQ(icon->h, 32);
  SDL_FreeSurface(icon);
}

// The Windows icon: five sizes, the small ones 32-bit bitmaps with clear corners, 256 as a PNG,
// and at 32 pixels the picture of vtl.bmp.
TEST(IconImage, WindowsIconHoldsFiveSizes) {
  const std::string ico = readwholefile(builddir() + "/vantorel-setup.ico");
  const std::string bmp = readwholefile(builddir() + "/vtl.bmp");
  // Makes sure that the 6-byte header and five 16-byte entries are there before they are read.
  ASSERT_GT(ico.size(), 6u + 5 * 16);
  EXPECT_EQ(shortat(ico, 0), 0);
  EXPECT_EQ(shortat(ico, 2), 1);
  ASSERT_EQ(shortat(ico, 4), 5);
  const int sizes[] = {16, 24, 32, 48, 256};
  for (int i = 0; i < 5; ++i) {
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    const int size = sizes[i];
    // The width field is one byte, so 256 is stored as 0.
    EXPECT_EQ(static_cast<unsigned char>(ico[entry]), size & 0xFF) << size;
    EXPECT_EQ(shortat(ico, entry + 6), 32) << size;
    const size_t length = static_cast<size_t>(intat(ico, entry + 8));
    const size_t offset = static_cast<size_t>(intat(ico, entry + 12));
    // Checked before substr, which would quietly shorten a picture that runs past the end of the
    // file.
    ASSERT_LE(offset + length, ico.size()) << size;
    const std::string picture = ico.substr(offset, length);
    if (size == 256) {
      EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
      EXPECT_LT(length, 40000u);  // compressed, not 256 KB of raw pixels
      continue;
    }
    // Header, four bytes a pixel, then a one-bit mask whose rows are padded to 32 bits. Size 16
    // gives 40 + 1024 + 64 = 1128; at 48 a mask row needs 8 bytes, which makes 40 + 9216 + 384 =
    // 9640.
    ASSERT_EQ(length, 40 + static_cast<size_t>(size * size * 4) + static_cast<size_t>((size + 31) / 32 * 4 * size));
    EXPECT_EQ(intat(picture, 0), 40);
    EXPECT_EQ(intat(picture, 4), size);
    // The height is doubled because it counts the colour rows and the mask rows together.
    EXPECT_EQ(intat(picture, 8), 2 * size);
    EXPECT_EQ(shortat(picture, 14), 32);
    // Returns blue, green, red and alpha of a pixel, with y from the top although rows are stored
    // bottom up.
    auto pixel = [&](int x, int y) {
      return picture.substr(40 + static_cast<size_t>(((size - 1 - y) * size + x) * 4), 4);
    };
    EXPECT_EQ(pixel(0, 0)[3], '\0') << size;  // a clear corner
    EXPECT_EQ(pixel(size / 2, size / 2)[3], '\xff') << size;
    // The mask's first bit belongs to the bottom left corner; being set, it marks that corner
    // clear for readers that ignore alpha.
    EXPECT_EQ(static_cast<unsigned char>(picture[40 + static_cast<size_t>(size * size * 4)]) & 0x80, 0x80) << size;
    if (size != 32) continue;
    // A border of four pixels is left out, since the icon has clear corners and a 24-bit bitmap
    // has no alpha to express them.
    for (int y = 4; y < 28; ++y)
      for (int x = 4; x < 28; ++x)
        ASSERT_EQ(pixel(x, y).substr(0, 3), bmp.substr(54 + static_cast<size_t>(((31 - y) * 32 + x) * 3), 3))
            << x << "," << y;
  }
}

//--------------------------------------------------------------------------- drawn
class DrawnFont : public ::testing::Test {
 protected:
  tempfolder folder;
  void SetUp() override {
    // Stops here if the generated font has the wrong size, before anything is drawn with it.
    ASSERT_TRUE(fontimage().valid());
    writewholefile(folder.file("font.bmp"), fontimage().bytes);
    ASSERT_TRUE(makeglcontext(640, 480));
    glGenTextures(1, &texture[fonttexture].name);
    windowinfo = {640, 480, 0, 0, 1, 1};
    loadfont();
    // On a black background, red above zero in the result can only come from what the test draws.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    setuptextdisplay();
  }
  void TearDown() override {
    std::free(texture[fonttexture].pixels);
    texture[fonttexture] = texturetype{};
    freeglcontext();
  }
  // Red of the interface pixel (u, v).
  static int red(int u, int v) { return glcontextpixels()[((479 - v) * 640 + u) * 4]; }
};

TEST_F(DrawnFont, PointerTipSitsOnTheMouse) {
  mouse.x = 320;
  mouse.y = 240;
  drawmousecursor(mouse.x, mouse.y, 1, 1, 1, 1);
  // The 32-pixel block starts at (304, 224), so this is its texel (16, 20), on the arrow's
  // straight left edge. The two dark pixels below lie left of the tip and above it.
  EXPECT_GT(red(320, 244), 128);
  EXPECT_GT(red(322, 248), 128);
  EXPECT_EQ(red(318, 244), 0);
  EXPECT_EQ(red(322, 237), 0);
}

TEST_F(DrawnFont, FullCellFillsExactlyItsSquare) {
  drawtext("\x7f", 100, 200, 16, 1, 1, 1, 1);
  for (int v = 200; v < 216; ++v)
    for (int u = 100; u < 116; ++u) ASSERT_EQ(red(u, v), 255) << u << "," << v;
  // Walks the one-pixel ring around the square, corners included: i + 100 runs from 199 to 216
  // beside it, and i from 99 to 116 above and below.
  for (int i = 99; i <= 116; ++i) {
    EXPECT_EQ(red(99, i + 100), 0);
    EXPECT_EQ(red(116, i + 100), 0);
    EXPECT_EQ(red(i, 199), 0);
    EXPECT_EQ(red(i, 216), 0);
  }
}

TEST_F(DrawnFont, LettersShowInTheCallersColour) {
  drawtext("A", 300, 100, 16, 1, 0.5f, 0, 1);
  int lit = 0;
  const unsigned char* pixels = glcontextpixels();
  for (int v = 100; v < 116; ++v)
    for (int u = 300; u < 316; ++u) {
      const unsigned char* p = pixels + ((479 - v) * 640 + u) * 4;
      // Leaves out the background and faint edges, where rounding would blur the ratio of the
      // colours.
      if (p[0] < 200) continue;
      ++lit;
      // Drawn with green 0.5, a fully lit pixel has red 255 and green about 128; the margin of 2
      // covers rounding.
      EXPECT_NEAR(p[1], p[0] / 2, 2);
      EXPECT_EQ(p[2], 0);
    }
  EXPECT_GT(lit, 10);
}

//--------------------------------------------------------------------------- failures
int runmakedata(const std::string& arguments) {
  // Messages go to err.txt in the current folder, where the caller looks for them after each run.
  const std::string command = builddir() + "/tools/makedata " + arguments + " 2>err.txt";
  const int status = std::system(command.c_str());
  // The exit status, or -1 if the command did not end normally, a value that none of the cases
  // expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The desktop icon, decoded by an independent PNG reader (Pillow), holds the pixels of vtl.bmp.
TEST(IconImage, DesktopPngHoldsTheWindowIconsPixels) {
  const std::string bmp = readwholefile(builddir() + "/vtl.bmp");
  ASSERT_EQ(bmp.size(), 54u + 32u * 32u * 3u);
  std::string fromicon;  // red, green, blue, top row first
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The last file row is the top of the picture, so y = 0 starts at 54 + 31 * 96 = 3030.
      const size_t at = 54 + static_cast<size_t>(31 - y) * 96 + static_cast<size_t>(x) * 3;
      // The bitmap stores blue first; the order is turned round to match what Pillow writes.
      fromicon += {bmp[at + 2], bmp[at + 1], bmp[at]};
    }
  const std::string png = builddir() + "/vantorel-setup.png";
  ASSERT_EQ(readwholefile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Prints mode and size as a line of text, then the raw pixels. The flush matters: the pixels
  // bypass Python's text buffer and could otherwise come out before that line.
  const std::string command =
      "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "im.load(); sys.stdout.write(im.mode + \" %d %d\\n\" % im.size); "
      "sys.stdout.flush(); sys.stdout.buffer.write(im.tobytes())' " +
      png;
  FILE* decoder = popen(command.c_str(), "r");
  ASSERT_TRUE(decoder);
  std::string decoded;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, decoder)) > 0) decoded.append(buffer, n);
  // A nonzero status also covers a missing interpreter or Pillow, so those fail here and not as a
  // pixel mismatch.
  ASSERT_EQ(pclose(decoder), 0) << "Pillow cannot read " << png;
  const std::string header = "RGB 32 32\n";
  ASSERT_EQ(decoded.substr(0, header.size()), header);
  // EXPECT_TRUE keeps 3072 raw bytes out of the failure message.
  EXPECT_TRUE(decoded.substr(header.size()) == fromicon) << "the PNG's pixels differ from vtl.bmp's";
}

TEST(MakeData, FailsClearlyAndLeavesNoFiles) {
  tempfolder folder;
  const std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  writewholefile(folder.file("notafont.ttf"), "plain text");
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  };
  // Each case spoils one thing: the first font, the second font, the first output, the optional
  // icon output, or the number of arguments.
  const Case cases[] = {
      {"missing.ttf " + regular + " font.bmp vtl.bmp", 1, "makedata: cannot read font missing.ttf"},
      {regular + " notafont.ttf font.bmp vtl.bmp", 1, "makedata: cannot read font notafont.ttf"},
      {regular + " " + regular + " nofolder/font.bmp vtl.bmp", 1, "makedata: cannot write nofolder/font.bmp"},
      {regular + " " + regular + " font.bmp vtl.bmp nofolder/icon.png", 1, "makedata: cannot write nofolder/icon.png"},
      {"font.bmp", 2, "usage: makedata"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runmakedata(c.arguments), c.status) << c.arguments;
    EXPECT_NE(readwholefile(folder.file("err.txt")).find(c.message), std::string::npos)
        << readwholefile(folder.file("err.txt"));
    // An absent file reads as an empty string here. In the case with a bad icon path both bitmap
    // paths are writable, yet neither bitmap may hold data afterwards.
    EXPECT_EQ(readwholefile(folder.file("font.bmp")), "") << c.arguments;
    EXPECT_EQ(readwholefile(folder.file("vtl.bmp")), "") << c.arguments;
  }
  // The same folder and font succeed once the arguments are right, so the failures above come from
  // the arguments alone.
  EXPECT_EQ(runmakedata(regular + " " + regular + " font.bmp vtl.bmp"), 0);
  EXPECT_EQ(readwholefile(folder.file("font.bmp")), fontimage().bytes);  // the same image every run
}

}  // namespace
