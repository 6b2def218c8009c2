// equivalence_test.cpp: the TGA loader, the screenshot writer and the folder lister against
// plain byte-by-byte versions written from the file formats and listing rules, on awkward
// inputs: odd sizes, every pixel order, files cut short anywhere, rows longer than any buffer
// the fast paths work in, and every kind of folder entry.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "filebytes.h"
#include "tempfolder.h"
#include "vantorel.h"

namespace {

using bytes = std::vector<unsigned char>;

std::string randomtext(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(count, '\0');
  for (auto& c : text) c = static_cast<char>(random() & 0xFF);
  return text;
}

//--------------------------------------------------------------------------- TGA files
struct tgashape {
  int width, height, depth, descriptor;
  int idlength = 0, colormaplength = 0, colormapbits = 0;
};

std::string tgafilebytes(const tgashape& s, unsigned seed) {
  const std::string file =
      tgaheader(s.width, s.height, s.depth, s.descriptor, s.idlength, s.colormaplength, s.colormapbits);
  const size_t skipped =
      static_cast<size_t>(s.idlength) + static_cast<size_t>(s.colormaplength) * ((s.colormapbits + 7) / 8);
  const size_t pixels = static_cast<size_t>(s.width) * s.height * (s.depth / 8);
  return file + randomtext(skipped + pixels, seed);
}

// The loader as the format reads, one byte at a time; every byte past the end of the file reads
// as 0xFF. Empty when the file is refused.
std::optional<bytes> referencetga(const std::string& file) {
  auto byteat = [&file](size_t at) -> unsigned {
    return at < file.size() ? static_cast<unsigned char>(file[at]) : 0xFFu;
  };
  if (file.size() < 18) return std::nullopt;
  const unsigned idlength = byteat(0);
  const unsigned colormaplength = byteat(5) | byteat(6) << 8;
  const unsigned colormapbits = byteat(7);
  const unsigned width = byteat(12) | byteat(13) << 8;
  const unsigned height = byteat(14) | byteat(15) << 8;
  const unsigned depth = byteat(16);
  const unsigned alphabits = byteat(17) & 0x0F;
  const unsigned order = (byteat(17) >> 4) & 3;
  if (depth != 24 && !(depth == 32 && alphabits == 8)) return std::nullopt;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;
  size_t at = 18 + idlength + static_cast<size_t>(colormaplength) * ((colormapbits + 7) / 8);
  bytes slot(static_cast<size_t>(width) * height * 4);
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      const unsigned blue = byteat(at++), green = byteat(at++), red = byteat(at++);
      const unsigned alpha = depth == 32 ? byteat(at++) : 255;
      const unsigned slotrow = order & 2 ? row : height - 1 - row;
      const unsigned slotcolumn = order & 1 ? width - 1 - column : column;
      unsigned char* pixel = &slot[(static_cast<size_t>(slotrow) * width + slotcolumn) * 4];
      pixel[0] = static_cast<unsigned char>(red);
      pixel[1] = static_cast<unsigned char>(green);
      pixel[2] = static_cast<unsigned char>(blue);
      pixel[3] = static_cast<unsigned char>(alpha);
    }
  }
  return slot;
}

constexpr int tgaslot = 9;

// A slot holding a known 2x2 image, so that a refused file shows as an unchanged slot.
void fillslotwithmarker() {
  texturetype& t = texture[tgaslot];
  std::free(t.pixels);
  t.pixels = static_cast<uint32_t*>(std::malloc(2 * 2 * 4));
  std::memset(t.pixels, 0x5A, 2 * 2 * 4);
  t.width = 2;
  t.height = 2;
  t.mipmap = 0;
}

bytes slotlevel0() {
  const texturetype& t = texture[tgaslot];
  const auto* p = reinterpret_cast<const unsigned char*>(t.pixels);
  return bytes(p, p + static_cast<size_t>(t.width) * t.height * 4);
}

class TgaEquivalence : public ::testing::Test {
 protected:
  tempfolder folder;
  void SetUp() override {
    windowinfo.opengl = 0;
    std::filesystem::create_directory("texture");
  }
  void TearDown() override {
    std::free(texture[tgaslot].pixels);
    texture[tgaslot] = texturetype{};
  }

  // Loads file with and without mip levels and compares level 0 (or the refusal) with the reference.
  void expectsameasreference(const std::string& file) {
    writewholefile(folder.file("texture/image.tga"), file);
    const std::optional<bytes> want = referencetga(file);
    for (int mipmap = 0; mipmap < 2; ++mipmap) {
      SCOPED_TRACE(mipmap ? "with mip levels" : "without mip levels");
      fillslotwithmarker();
      loadtexturetga(tgaslot, "image.tga", mipmap, 0);
      if (!want) {
        EXPECT_EQ(texture[tgaslot].width, 2);
        EXPECT_EQ(slotlevel0(), bytes(16, 0x5A)) << "a refused file must leave the slot as it was";
        continue;
      }
      ASSERT_EQ(texture[tgaslot].width * texture[tgaslot].height * 4, static_cast<int>(want->size()));
      EXPECT_EQ(texture[tgaslot].mipmap, mipmap);
      const bytes got = slotlevel0();
      ASSERT_EQ(got.size(), want->size());
      size_t first = 0;
      while (first < got.size() && got[first] == (*want)[first]) ++first;
      EXPECT_EQ(first, got.size()) << "first differing byte";
    }
  }
};

// Sizes that leave partial pixel groups, partial rows at the end of every read and rows that
// span reads, in both depths and all four pixel orders.
TEST_F(TgaEquivalence, EveryOrderAndDepthOnOddSizes) {
  struct size {
    int width, height;
  } sizes[] = {{1, 1}, {2, 1}, {3, 5}, {5, 3}, {7, 1}, {1, 9}, {37, 19}, {1000, 67}, {777, 91}, {16384, 3}};
  unsigned seed = 1;
  for (const auto& s : sizes)
    for (int depth : {24, 32})
      for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " depth " << depth << " order " << order);
        const int descriptor = order << 4 | (depth == 32 ? 8 : 0);
        expectsameasreference(tgafilebytes({s.width, s.height, depth, descriptor}, seed++));
      }
}

// A file may end anywhere: in the image ID, in the colour map, inside a pixel, inside a row,
// right at or next to the end of one of the loader's reads, one byte short.
TEST_F(TgaEquivalence, FilesCutShortAnywhere) {
  struct cut {
    tgashape shape;
    std::vector<size_t> lengths;  // file lengths to try
  } cuts[] = {
      {{37, 19, 24, 0x00, 200, 16, 24}, {18, 100, 218, 260, 266, 267, 268, 269, 1000, 2374}},
      {{37, 19, 32, 0x28, 3, 5, 15}, {18, 21, 31, 32, 33, 34, 35, 2000, 2832}},
      {{1000, 67, 24, 0x10}, {18 + 131070, 18 + 131071, 18 + 131072, 18 + 131073, 200000, 201017}},
      {{777, 91, 32, 0x38}, {18 + 131072, 18 + 131071, 18 + 131073, 150000}},
  };
  unsigned seed = 100;
  for (const auto& c : cuts) {
    const std::string whole = tgafilebytes(c.shape, seed++);
    for (size_t length : c.lengths) {
      SCOPED_TRACE(testing::Message() << c.shape.width << "x" << c.shape.height << " depth " << c.shape.depth
                                      << " cut to " << length << " of " << whole.size());
      ASSERT_LT(length, whole.size());
      expectsameasreference(whole.substr(0, length));
    }
  }
}

TEST_F(TgaEquivalence, RefusedFilesLeaveTheSlot) {
  const std::string good = tgafilebytes({4, 4, 24, 0x00}, 7);
  std::string depth16 = good, noalpha = tgafilebytes({4, 4, 32, 0x20}, 8), nowidth = good, wide = good;
  depth16[16] = 16;
  nowidth[12] = nowidth[13] = 0;
  wide[12] = 0x01, wide[13] = 0x40;  // 16385, wider than any texture
  for (const std::string& file : {good.substr(0, 17), depth16, noalpha, nowidth, wide}) expectsameasreference(file);
}

//--------------------------------------------------------------------------- screenshots
// The BMP file as the format lays it out, one byte at a time: the 54-byte header, then the rows
// bottom first, each pixel blue, green, red, each row zero-padded to a multiple of 4 bytes.
bytes referencebmp(const unsigned char* rgba, int width, int height) {
  const size_t rowbytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  const uint32_t imagebytes = static_cast<uint32_t>(rowbytes * static_cast<size_t>(height));
  bytes file;
  auto put16 = [&file](uint32_t v) {
    file.push_back(static_cast<unsigned char>(v & 0xFF));
    file.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  file.push_back('B');
  file.push_back('M');
  put32(54 + imagebytes);
  put16(0);
  put16(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(imagebytes);
  for (int i = 0; i < 4; ++i) put32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = rgba + (static_cast<size_t>(y) * width + x) * 4;
      file.push_back(pixel[2]);
      file.push_back(pixel[1]);
      file.push_back(pixel[0]);
    }
    for (size_t pad = static_cast<size_t>(width) * 3; pad < rowbytes; ++pad) file.push_back(0);
  }
  return file;
}

TEST(ScreenshotEquivalence, SameBytesAsThePlainWriter) {
  tempfolder folder;
  const std::string fill = randomtext(sizeof screenshotbuffer, 42);
  std::memcpy(screenshotbuffer, fill.data(), sizeof screenshotbuffer);
  struct size {
    int width, height;
  } sizes[] = {
      {1, 1},       {2, 3},   {3, 2},      {5, 7},
      {640, 480},   {641, 3}, {1280, 960}, {30001, 2},  // one row longer than the writer's buffer
      {1228800, 1},                                     // the whole buffer as one row
      {7, 175542},                                      // many short padded rows
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    ASSERT_EQ(writescreenshot(s.width, s.height), 1);
    const std::string file = readwholefile(folder.file("scsht000.bmp"));
    const bytes want = referencebmp(screenshotbuffer, s.width, s.height);
    ASSERT_EQ(file.size(), want.size());
    EXPECT_TRUE(std::memcmp(file.data(), want.data(), want.size()) == 0);
    ASSERT_EQ(unlink("scsht000.bmp"), 0);
  }
}

//--------------------------------------------------------------------------- folder listings
constexpr int tableentries = 400;
using listtable = char[tableentries][32];

// The listing rules applied with a stat of every entry: a link counts as what it points to,
// an entry whose status cannot be read and a name of 32 characters or more are left out.
void referencelisting(const char* pattern, listtable& table, int directories) {
  int count = 0;
  DIR* folder = opendir(".");
  ASSERT_NE(folder, nullptr);
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    struct stat status;
    if (stat(name, &status) != 0 || std::strlen(name) > 31) continue;
    const bool isfolder = (status.st_mode & S_IFMT) == S_IFDIR;
    const bool keep = directories ? isfolder && name[0] != '.' && name[0] != '<' : !isfolder && name[0] != '<';
    if (!keep || !checkfilespec(pattern, name)) continue;
    ASSERT_LT(count, tableentries - 1);
    std::strcpy(table[count++], name);
  }
  closedir(folder);
  table[count][0] = '\0';
  std::qsort(table, static_cast<size_t>(count), 32, comparestrings);
}

TEST(ListingEquivalence, SameTableAsStatOfEveryEntry) {
  tempfolder folder;
  namespace fs = std::filesystem;
  for (int i = 0; i < 150; ++i) writewholefile(folder.file("tex" + std::to_string(i * 37 % 1000) + ".tga"), "");
  for (const char* name : {"A.tga", "b.TGA", ".hidden.tga", "<skip.tga", "nodot", "x*y.tga",
                           "name-of-exactly-31-characters.a", "name-of-exactly-32-characters.ab"})
    writewholefile(folder.file(name), "x");
  for (const char* name : {"maps", "Models", ".git", "<old", "dir.tga", "name-of-31-characters-folder..."})
    fs::create_directory(folder.file(name));
  fs::create_symlink("A.tga", folder.file("linktofile.tga"));
  fs::create_symlink("maps", folder.file("linktofolder"));
  fs::create_symlink("nothing-here", folder.file("broken.tga"));
  fs::create_symlink("linktofolder", folder.file("linktolink"));
  ASSERT_EQ(mkfifo(folder.file("pipe.tga").c_str(), 0644), 0);

  for (const char* pattern : {"*", "*.tga", "tex1*", "", "*.", ".*", "<*", "name*", "link", "x*y*"})
    for (int directories = 0; directories < 2; ++directories) {
      SCOPED_TRACE(testing::Message() << "pattern \"" << pattern << "\" directories " << directories);
      static listtable got, want;
      std::memset(got, '#', sizeof got);  // entries after the end marker stay as they were
      std::memset(want, '#', sizeof want);
      listfiles(pattern, got, directories);
      referencelisting(pattern, want, directories);
      for (int i = 0; i < tableentries; ++i)
        ASSERT_EQ(std::memcmp(got[i], want[i], 32), 0)
            << "entry " << i << ": \"" << std::string(got[i], 31) << "\" against \"" << std::string(want[i], 31) << '"';
    }
}

}  // namespace
