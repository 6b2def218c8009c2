// tga_test.cpp: TGA files into texture slots, from hand-made files and from ImageMagick.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filebytes.h"
#include "glcontext.h"
#include "tempfolder.h"
#include "vantorel.h"

namespace {

constexpr int testslot = 7;

using bytes = std::vector<unsigned char>;

struct tgafile {
  int width = 1;
  int height = 1;
  int depth = 32;
  int descriptor = 0x28;  // 8 alpha bits, rows from the top down
  int idlength = 0;
  int colormaplength = 0;
  int colormapbits = 0;
  bytes pixels;  // exactly as they stand in the file
};

std::string tgabytes(const tgafile& f) {
  std::string s = tgaheader(f.width, f.height, f.depth, f.descriptor, f.idlength, f.colormaplength, f.colormapbits);
  // Skipped parts hold bytes that would show up as pixels if they were not skipped.
  s.append(static_cast<size_t>(f.idlength), '\x77');
  s.append(static_cast<size_t>(f.colormaplength) * ((f.colormapbits + 7) / 8), '\x66');
  s.append(f.pixels.begin(), f.pixels.end());
  return s;
}

bytes slotbytes(int slot) {
  const texturetype& t = texture[slot];
  const auto* p = reinterpret_cast<const unsigned char*>(t.pixels);
  return p ? bytes(p, p + static_cast<size_t>(t.width) * t.height * 4) : bytes();
}

std::string currentfolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Each test starts with an empty slot and no OpenGL, in a fresh working directory.
class TgaLoad : public ::testing::Test {
 protected:
  tempfolder folder;
  void SetUp() override {
    windowinfo.opengl = 0;
    emptyslot();
    std::filesystem::create_directory("texture");
  }
  void TearDown() override {
    emptyslot();
    windowinfo.opengl = 0;
  }
  static void emptyslot() {
    std::free(texture[testslot].pixels);
    texture[testslot] = texturetype{};
  }
  void put(const std::string& path, const tgafile& f) { writewholefile(folder.file(path), tgabytes(f)); }
};

// A 3x2 image whose six pixels are all different, numbered top row first, left to right.
// Each pixel as the file holds it at 24 bits (blue, green, red) and as the slot must hold it.
constexpr unsigned char filepixel24[6][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
constexpr unsigned char slotpixel24[6][4] = {{3, 2, 1, 255},    {6, 5, 4, 255},    {9, 8, 7, 255},
                                             {12, 11, 10, 255}, {15, 14, 13, 255}, {18, 17, 16, 255}};

struct ordercase {
  int order;            // descriptor bits 4 and 5
  int filesequence[6];  // image pixel numbers in the order they stand in the file
};
constexpr ordercase kOrderCases[] = {
    {0, {3, 4, 5, 0, 1, 2}},  // bottom row first, left to right
    {1, {5, 4, 3, 2, 1, 0}},  // bottom row first, right to left
    {2, {0, 1, 2, 3, 4, 5}},  // top row first, left to right
    {3, {2, 1, 0, 5, 4, 3}},  // top row first, right to left
};

TEST_F(TgaLoad, EveryPixelOrderGivesTopRowFirstLeftmostFirst) {
  bytes want;
  for (const auto& p : slotpixel24) want.insert(want.end(), p, p + 4);
  for (int depth : {24, 32}) {
    for (const auto& c : kOrderCases) {
      tgafile f{
          .width = 3, .height = 2, .depth = depth, .descriptor = (c.order << 4) | (depth == 32 ? 8 : 0), .pixels = {}};
      for (int n : c.filesequence) {
        f.pixels.insert(f.pixels.end(), filepixel24[n], filepixel24[n] + 3);
        if (depth == 32) f.pixels.push_back(255);
      }
      put("texture/order.tga", f);
      loadtexturetga(testslot, "order.tga", 0, 0);
      ASSERT_EQ(texture[testslot].width, 3);
      ASSERT_EQ(texture[testslot].height, 2);
      EXPECT_EQ(slotbytes(testslot), want) << "depth " << depth << " order " << c.order;
    }
  }
}

TEST_F(TgaLoad, TwoByTwoBottomUpAndMirroredFiles) {
  // File rows (P0, P1) then (P2, P3), at 24 bits.
  const bytes file = {0, 0, 10, 0, 0, 11, 0, 0, 12, 0, 0, 13};
  struct {
    int order;
    bytes redbytes;  // the red byte of each slot pixel, top row first
  } cases[] = {{0, {12, 13, 10, 11}}, {3, {11, 10, 13, 12}}};
  for (const auto& c : cases) {
    put("texture/small.tga", {.width = 2, .height = 2, .depth = 24, .descriptor = c.order << 4, .pixels = file});
    loadtexturetga(testslot, "small.tga", 0, 0);
    bytes got = slotbytes(testslot);
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[4 * i], c.redbytes[i]) << "order " << c.order << " pixel " << i;
  }
}

TEST_F(TgaLoad, ChannelBytesOfBothDepths) {
  struct {
    int depth, descriptor;
    bytes file, slot;
  } cases[] = {
      {32, 0x28, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {24, 0x20, {10, 20, 30}, {30, 20, 10, 255}},
      {24, 0x00, {200, 0, 255}, {255, 0, 200, 255}},
  };
  for (const auto& c : cases) {
    put("texture/one.tga", {.depth = c.depth, .descriptor = c.descriptor, .pixels = c.file});
    loadtexturetga(testslot, "one.tga", 0, 0);
    EXPECT_EQ(slotbytes(testslot), c.slot) << "depth " << c.depth;
  }
}

TEST_F(TgaLoad, SkipsImageIdAndColourMap) {
  struct {
    int idlength, colormaplength, colormapbits;
  } cases[] = {{200, 0, 0}, {0, 16, 24}, {3, 5, 15}, {255, 65535, 32}};
  for (const auto& c : cases) {
    put("texture/skip.tga", {.width = 2,
                             .depth = 32,
                             .idlength = c.idlength,
                             .colormaplength = c.colormaplength,
                             .colormapbits = c.colormapbits,
                             .pixels = {1, 2, 3, 4, 5, 6, 7, 8}});
    loadtexturetga(testslot, "skip.tga", 0, 0);
    EXPECT_EQ(slotbytes(testslot), (bytes{3, 2, 1, 4, 7, 6, 5, 8}))
        << c.idlength << " id bytes, " << c.colormaplength << " entries of " << c.colormapbits << " bits";
  }
}

// Files that must be refused: the slot keeps its size, flag and very buffer, byte for byte.
TEST_F(TgaLoad, RefusedFilesLeaveTheSlotAsItWas) {
  put("texture/good.tga", {.width = 2, .depth = 24, .descriptor = 0x20, .pixels = {1, 2, 3, 4, 5, 6}});
  loadtexturetga(testslot, "good.tga", 1, 0);
  const uint32_t* before = texture[testslot].pixels;
  const bytes beforebytes = slotbytes(testslot);
  ASSERT_EQ(texture[testslot].width, 2);

  const bytes one32 = {1, 2, 3, 4};
  struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"header cut short", tgabytes({.width = 2, .pixels = {}}).substr(0, 12)},
      {"empty file", ""},
      {"zero width", tgabytes({.width = 0, .height = 4, .pixels = one32})},
      {"zero height", tgabytes({.width = 4, .height = 0, .pixels = one32})},
      {"65535 x 65535", tgabytes({.width = 65535, .height = 65535, .pixels = one32})},
      {"40000 x 40000, 4 bytes a pixel overflow 32 bits", tgabytes({.width = 40000, .height = 40000, .pixels = one32})},
      {"wider than any texture", tgabytes({.width = 32768, .height = 1, .pixels = one32})},
      {"16-bit pixels", tgabytes({.depth = 16, .descriptor = 0x21, .pixels = {1, 2}})},
      {"8-bit pixels", tgabytes({.depth = 8, .descriptor = 0x20, .pixels = {1}})},
      {"32-bit pixels without 8 alpha bits", tgabytes({.depth = 32, .descriptor = 0x20, .pixels = one32})},
  };
  for (const auto& c : cases) {
    writewholefile(folder.file("texture/bad.tga"), c.file);
    loadtexturetga(testslot, "bad.tga", 0, 0);
    EXPECT_EQ(texture[testslot].width, 2) << c.what;
    EXPECT_EQ(texture[testslot].height, 1) << c.what;
    EXPECT_EQ(texture[testslot].mipmap, 1) << c.what;
    EXPECT_EQ(texture[testslot].pixels, before) << c.what;
    EXPECT_EQ(slotbytes(testslot), beforebytes) << c.what;
  }
  // Names that are not regular files: opening a pipe without a writer must not block the load.
  ASSERT_EQ(mkfifo("texture/pipe.tga", 0644), 0);
  std::filesystem::create_directory("texture/folder.tga");
  for (const char* name : {"missing.tga", "pipe.tga", "folder.tga"}) {
    loadtexturetga(testslot, name, 0, 0);
    EXPECT_EQ(texture[testslot].pixels, before) << name;
    EXPECT_EQ(texture[testslot].width, 2) << name;
  }
}

TEST_F(TgaLoad, BadSlotNumbersAreIgnored) {
  put("texture/good.tga", {.pixels = {1, 2, 3, 4}});
  texturetype& after = texture[numoftextures - 1];
  const texturetype saved = after;
  loadtexturetga(-1, "good.tga", 0, 0);
  loadtexturetga(numoftextures, "good.tga", 0, 0);
  EXPECT_EQ(after.pixels, saved.pixels);
  EXPECT_EQ(after.width, saved.width);
  EXPECT_EQ(texture[0].width, 0);
}

// Pixels past the end of a short file are opaque white; the ones before it are decoded.
TEST_F(TgaLoad, ShortFilesKeepTheirPixelsAndFillTheRest) {
  struct {
    const char* what;
    tgafile file;
    bytes slot;
  } cases[] = {
      {"32-bit, ends inside pixel 1",
       {.width = 2, .height = 2, .pixels = {1, 2, 3, 4, 5, 6}},
       {3, 2, 1, 4, 255, 6, 5, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"24-bit, ends after pixel 0",
       {.width = 2, .depth = 24, .descriptor = 0x20, .pixels = {1, 2, 3}},
       {3, 2, 1, 255, 255, 255, 255, 255}},
      {"bottom-up, only the bottom row present",
       {.width = 1, .height = 2, .depth = 24, .descriptor = 0x00, .pixels = {1, 2, 3}},
       {255, 255, 255, 255, 3, 2, 1, 255}},
      {"ends inside the image ID", {.width = 1, .height = 1, .idlength = 200, .pixels = {}}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    std::string file = tgabytes(c.file);
    if (c.file.idlength) file.resize(100);
    writewholefile(folder.file("texture/short.tga"), file);
    loadtexturetga(testslot, "short.tga", 0, 0);
    EXPECT_EQ(slotbytes(testslot), c.slot) << c.what;
  }
}

// Same name in every candidate folder, each with its own pixel.
TEST_F(TgaLoad, ReadsFromTheDetailFolderAndKeepsTheWorkingDirectory) {
  std::filesystem::create_directory("texturelow");
  put("texture/wall.tga", {.pixels = {0, 0, 1, 255}});
  put("texturelow/wall.tga", {.pixels = {0, 0, 2, 255}});
  put("wall.tga", {.pixels = {0, 0, 3, 255}});
  const std::string start = currentfolder();

  loadtexturetga(testslot, "wall.tga", 0, 0);
  EXPECT_EQ(slotbytes(testslot)[0], 1);
  EXPECT_EQ(currentfolder(), start);
  loadtexturetga(testslot, "wall.tga", 0, 1);
  EXPECT_EQ(slotbytes(testslot)[0], 2);
  EXPECT_EQ(currentfolder(), start);

  std::filesystem::remove_all("texturelow");
  loadtexturetga(testslot, "wall.tga", 0, 1);
  EXPECT_EQ(slotbytes(testslot)[0], 3) << "no texturelow folder: read from the working directory";
  EXPECT_EQ(currentfolder(), start);

  writewholefile(folder.file("texturelow"), "not a folder");
  put("wall.tga", {.pixels = {0, 0, 4, 255}});
  loadtexturetga(testslot, "wall.tga", 0, 1);
  EXPECT_EQ(slotbytes(testslot)[0], 4) << "texturelow is a file: read from the working directory";
  EXPECT_EQ(currentfolder(), start);
}

// "texture" links into a deep folder elsewhere, whose parent is not the working directory.
TEST_F(TgaLoad, FolderThatIsASymbolicLink) {
  std::filesystem::remove("texture");
  std::filesystem::create_directories("store/deep/pictures");
  std::filesystem::create_directory_symlink("store/deep/pictures", "texture");
  put("store/deep/pictures/stone.tga", {.pixels = {0, 0, 9, 255}});
  put("store/deep/stone.tga", {.pixels = {0, 0, 5, 255}});
  const std::string start = currentfolder();

  loadtexturetga(testslot, "stone.tga", 0, 0);
  EXPECT_EQ(slotbytes(testslot), (bytes{9, 0, 0, 255}));
  EXPECT_EQ(currentfolder(), start);
  loadtexturetga(testslot, "stone.tga", 0, 0);  // a second load finds the folder again
  EXPECT_EQ(slotbytes(testslot), (bytes{9, 0, 0, 255}));
  EXPECT_EQ(currentfolder(), start);
}

//--------------------------------------------------------------------------- uploads

class TgaUpload : public TgaLoad {
 protected:
  void SetUp() override {
    TgaLoad::SetUp();
    ASSERT_TRUE(makeglcontext(64, 64));
    glGenTextures(1, &texture[testslot].name);
    windowinfo.opengl = 1;
  }
  void TearDown() override {
    windowinfo.opengl = 0;
    freeglcontext();
    TgaLoad::TearDown();
  }
  static bytes uploadedlevel(int level) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    bytes got(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!got.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    return got;
  }
  static GLint parameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
};

// 64x64 at 32 bits, every pixel different in its red and green bytes.
tgafile gradient64() {
  tgafile f{.width = 64, .height = 64, .depth = 32, .descriptor = 0x28, .pixels = {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      f.pixels.insert(f.pixels.end(), {static_cast<unsigned char>(x ^ y), static_cast<unsigned char>(y * 4),
                                       static_cast<unsigned char>(x * 4), 200});
  return f;
}

TEST_F(TgaUpload, MipmappedFileUploadsEveryLevel) {
  put("texture/grid.tga", gradient64());
  loadtexturetga(testslot, "grid.tga", 1, 0);
  ASSERT_EQ(texture[testslot].mipmap, 1);
  const bytes level0 = slotbytes(testslot);
  ASSERT_EQ(level0.size(), 64u * 64 * 4);
  EXPECT_EQ(level0[4 * 65], 4);  // red of pixel (1, 1) is 4 * x

  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_EQ(uploadedlevel(0), level0);
  EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

  // Levels 1 to 6 are 32x32 down to 1x1, stored in the slot's buffer right after level 0.
  const auto* stored = reinterpret_cast<const unsigned char*>(texture[testslot].pixels);
  size_t offset = level0.size();
  for (int level = 1; level <= 6; ++level) {
    const int side = 64 >> level;
    bytes got = uploadedlevel(level);
    ASSERT_EQ(got.size(), static_cast<size_t>(side) * side * 4) << "level " << level;
    EXPECT_EQ(got, bytes(stored + offset, stored + offset + got.size())) << "level " << level;
    offset += got.size();
  }
  EXPECT_TRUE(uploadedlevel(7).empty());
  // Level 1 pixel (0, 0) averages level-0 pixels (0,0), (1,0), (0,1), (1,1): red (0+4+0+4)/4.
  EXPECT_EQ(uploadedlevel(1)[0], 2);
  EXPECT_LE(offset, 64u * 64 * 8);
}

TEST_F(TgaUpload, PlainFileUploadsLevelZeroWithLinearFilter) {
  put("texture/grid.tga", gradient64());
  loadtexturetga(testslot, "grid.tga", 0, 0);
  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_EQ(texture[testslot].mipmap, 0);
  EXPECT_EQ(uploadedlevel(0), slotbytes(testslot));
  EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(TgaUpload, CallerPixelStoreSettingsDoNotChangeTheUpload) {
  put("texture/odd.tga",
      {.width = 3, .height = 1, .depth = 24, .descriptor = 0x20, .pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
  loadtexturetga(testslot, "odd.tga", 0, 0);
  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_EQ(uploadedlevel(0), (bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}));
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 8) << "the caller's setting is restored";
}

//--------------------------------------------------------------------------- files from ImageMagick

// A 4x2 image, pixels all different, alpha too.
constexpr unsigned char sourceimage[8][4] = {{10, 20, 30, 40},     {50, 60, 70, 80},     {90, 100, 110, 120},
                                             {130, 140, 150, 160}, {170, 180, 190, 200}, {210, 220, 230, 240},
                                             {1, 2, 3, 4},         {5, 6, 7, 255}};

std::string sourcepam() {
  std::string s = "P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (const auto& p : sourceimage) s.append(reinterpret_cast<const char*>(p), 4);
  return s;
}

// ImageMagick writes its pixel rows top first in any case and only labels the origin, so each
// origin is paired with the transform that makes the labelled file show the source image.
struct origincase {
  const char* orient;
  const char* transform;
  int order;
};
constexpr origincase kOrigins[] = {
    {"BottomLeft", "-flip", 0}, {"BottomRight", "-rotate 180", 1}, {"TopLeft", "", 2}, {"TopRight", "-flop", 3}};

TEST_F(TgaLoad, FilesWrittenByImageMagickInEveryOrigin) {
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick (package imagemagick) is not installed";
  writewholefile(folder.file("source.pam"), sourcepam());
  for (bool alpha : {false, true}) {
    for (const auto& c : kOrigins) {
      std::string command = std::string("/usr/bin/convert source.pam ") + (alpha ? "" : "-alpha off ") + c.transform +
                            " -orient " + c.orient + " texture/im.tga";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::string file = readwholefile(folder.file("texture/im.tga"));
      ASSERT_GE(file.size(), 18u);
      ASSERT_EQ((file[17] >> 4) & 3, c.order) << command;
      ASSERT_EQ(file[16], alpha ? 32 : 24) << command;

      loadtexturetga(testslot, "im.tga", 0, 0);
      ASSERT_EQ(texture[testslot].width, 4);
      ASSERT_EQ(texture[testslot].height, 2);
      bytes want;
      for (const auto& p : sourceimage)
        want.insert(want.end(), {p[0], p[1], p[2], alpha ? p[3] : static_cast<unsigned char>(255)});
      EXPECT_EQ(slotbytes(testslot), want) << command;
    }
  }
}

}  // namespace
