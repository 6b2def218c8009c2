// equivalence_test.cpp: the TGA loader, the screenshot writer and the folder lister against
// plain byte-by-byte versions written from the file formats and listing rules, on awkward
// inputs: odd sizes, every pixel order, run-length packets of every shape, files cut short
// anywhere, rows longer than any buffer the fast paths work in, and every kind of folder entry.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "filebytes.h"
#include "tempfolder.h"
#include "files/tgashuffles.h"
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

// The header with its skipped image id and colour map, both of random bytes.
std::string tgastart(int type, const tgashape& s, unsigned seed) {
  const std::string skipped = randomtext(
      static_cast<size_t>(s.idlength) + static_cast<size_t>(s.colormaplength) * ((s.colormapbits + 7) / 8), seed);
  const size_t id = static_cast<size_t>(s.idlength);
  return tgaheader(type, s.width, s.height, s.depth, s.descriptor, skipped.substr(0, id), s.colormaplength,
                   s.colormapbits, skipped.substr(id));
}

std::string tgafilebytes(const tgashape& s, unsigned seed) {
  const size_t pixels = static_cast<size_t>(s.width) * s.height * (s.depth / 8);
  return tgastart(tgatruecolour, s, seed) + randomtext(pixels, seed + 1);
}

// File pixels with runs of equal pixels of every length from 1 to 300, so that they cross row
// ends and the 128 pixels one packet holds.
std::string runnypixels(size_t count, size_t stride, unsigned seed) {
  std::mt19937 random(seed);
  std::string pixels;
  while (pixels.size() < count * stride) {
    const std::string pixel = randomtext(stride, static_cast<unsigned>(random()));
    for (size_t n = random() % 4 == 0 ? 1 + random() % 300 : 1; n > 0; --n) pixels += pixel;
  }
  pixels.resize(count * stride);
  return pixels;
}

// The pixel bytes as run-length packets: equal neighbours as run packets, the rest as raw
// packets, none longer than longest pixels, all running on across row ends.
std::string runlengthpackets(const std::string& pixels, size_t stride, size_t longest) {
  const size_t count = pixels.size() / stride;
  auto same = [&](size_t a, size_t b) { return pixels.compare(a * stride, stride, pixels, b * stride, stride) == 0; };
  auto runat = [&](size_t i) {
    size_t n = 1;
    while (i + n < count && n < longest && same(i, i + n)) ++n;
    return n;
  };
  std::string packets;
  for (size_t i = 0; i < count;) {
    size_t n = runat(i);
    if (n >= 2) {
      packets += static_cast<char>(0x80 | (n - 1));
      packets.append(pixels, i * stride, stride);
    } else {
      n = 0;
      while (i + n < count && n < longest && (n == 0 || runat(i + n) < 2)) ++n;
      packets += static_cast<char>(n - 1);
      packets.append(pixels, i * stride, n * stride);
    }
    i += n;
  }
  return packets;
}

// What the loader makes of a file, worked out one byte at a time from the format.
struct tgaresult {
  bool refused = true;
  int width = 0, height = 0;
  bytes pixels;  // level 0, red, green, blue, alpha, top row first
};

// Every byte past the end of the file reads as 0xFF. A file is refused for a short header, an
// image type other than 2 and 10, a depth other than 24 and 32 with 8 alpha bits, a side over
// maxtexturesize, or fewer pixel bytes than half an uncompressed image (run-length: than one run packet
// per 128 pixels).
tgaresult referencetga(const std::string& file) {
  auto byteat = [&file](size_t at) -> unsigned char {
    return at < file.size() ? static_cast<unsigned char>(file[at]) : 0xFF;
  };
  tgaresult result;
  if (file.size() < 18) return result;
  const unsigned idlength = byteat(0), type = byteat(2);
  const unsigned colormaplength = byteat(5) | byteat(6) << 8;
  const unsigned colormapbits = byteat(7);
  const unsigned width = byteat(12) | byteat(13) << 8;
  const unsigned height = byteat(14) | byteat(15) << 8;
  const unsigned depth = byteat(16);
  const unsigned alphabits = byteat(17) & 0x0F;
  const unsigned order = (byteat(17) >> 4) & 3;
  if (type != tgatruecolour && type != tgarunlength) return result;
  if (depth != 24 && !(depth == 32 && alphabits == 8)) return result;
  if (width > unsigned(maxtexturesize) || height > unsigned(maxtexturesize)) return result;
  size_t at = 18 + idlength + static_cast<size_t>(colormaplength) * ((colormapbits + 7) / 8);
  const size_t stride = depth / 8, count = static_cast<size_t>(width) * height;
  const size_t present = file.size() > at ? file.size() - at : 0;
  const size_t smallest = type == tgarunlength ? (count + 127) / 128 * (1 + stride) : (count * stride + 1) / 2;
  if (present < smallest) return result;

  bytes stream;  // the pixel bytes in file order, as they stand or expanded from the packets
  while (stream.size() < count * stride) {
    if (type == tgatruecolour) {
      stream.push_back(byteat(at++));
      continue;
    }
    const unsigned packet = byteat(at++);
    const size_t n = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      bytes pixel;
      for (size_t k = 0; k < stride; ++k) pixel.push_back(byteat(at++));
      for (size_t k = 0; k < n; ++k) stream.insert(stream.end(), pixel.begin(), pixel.end());
    } else {
      for (size_t k = 0; k < n * stride; ++k) stream.push_back(byteat(at++));
    }
  }
  result = {false, static_cast<int>(width), static_cast<int>(height), bytes(count * 4)};
  for (unsigned row = 0, i = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column, ++i) {
      const unsigned char* p = &stream[i * stride];
      const unsigned slotrow = order & 2 ? row : height - 1 - row;
      const unsigned slotcolumn = order & 1 ? width - 1 - column : column;
      unsigned char* pixel = &result.pixels[(static_cast<size_t>(slotrow) * width + slotcolumn) * 4];
      pixel[0] = p[2];
      pixel[1] = p[1];
      pixel[2] = p[0];
      pixel[3] = depth == 32 ? p[3] : 255;
    }
  }
  return result;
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

// The widest byte shuffles this processor has, as tgashufflelimit counts them.
int processorshuffles() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("ssse3") ? 1 : 0;
#else
  return 0;
#endif
}

bytes slotlevel0() {
  const texturetype& t = texture[tgaslot];
  const auto* p = reinterpret_cast<const unsigned char*>(t.pixels);
  return p ? bytes(p, p + static_cast<size_t>(t.width) * t.height * 4) : bytes();
}

class TgaEquivalence : public ::testing::Test {
 protected:
  tempfolder folder;
  int defaultmaxtexturesize = maxtexturesize;
  void SetUp() override {
    windowinfo.opengl = 0;
    maxtexturesize = 16384;  // rows wide enough to fill the loader's pieces
    std::filesystem::create_directory("texture");
  }
  void TearDown() override {
    maxtexturesize = defaultmaxtexturesize;
    std::free(texture[tgaslot].pixels);
    texture[tgaslot] = texturetype{};
  }

  // Loads file with and without mip levels, and with every kind of byte shuffle the loader has
  // (AVX2, SSSE3, the plain loops), compares level 0 (or the refusal) with the reference and
  // returns what the last load left in the slot.
  bytes expectsameasreference(const std::string& file) {
    writewholefile(folder.file("texture/image.tga"), file);
    const tgaresult want = referencetga(file);
    struct {
      int shuffles, mipmap;
    } loads[] = {{1, 0}, {0, 0}, {2, 1}, {2, 0}};
    for (const auto& load : loads) {
      SCOPED_TRACE(testing::Message() << "shuffles " << load.shuffles << (load.mipmap ? " with" : " without")
                                      << " mip levels");
      fillslotwithmarker();
      tgashufflelimit = load.shuffles;
      tgashuffleused = -1;
      loadtexturetga(tgaslot, "image.tga", load.mipmap, 0);
      tgashufflelimit = 2;
      if (want.refused) {
        EXPECT_EQ(texture[tgaslot].width, 2) << "a refused file must leave the slot as it was";
        EXPECT_EQ(slotlevel0(), bytes(16, 0x5A)) << "a refused file must leave the slot as it was";
        continue;
      }
      EXPECT_EQ(texture[tgaslot].width, want.width);
      EXPECT_EQ(texture[tgaslot].height, want.height);
      EXPECT_EQ(texture[tgaslot].mipmap, load.mipmap);
      if (want.width > 0 && want.height > 0) {
        EXPECT_EQ(tgashuffleused, std::min(load.shuffles, processorshuffles())) << "the shuffles the load ran";
      }
      const bytes got = slotlevel0();
      EXPECT_EQ(got.size(), want.pixels.size());
      if (got.size() != want.pixels.size()) continue;
      size_t first = 0;
      while (first < got.size() && got[first] == want.pixels[first]) ++first;
      EXPECT_EQ(first, got.size()) << "first differing byte";
    }
    return slotlevel0();
  }
};

// A 3x2 image whose six pixels are all different, numbered top row first, left to right.
// Each pixel as the file holds it at 24 bits (blue, green, red) and as the slot must hold it.
constexpr unsigned char filepixel24[6][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
constexpr unsigned char slotpixel24[6][4] = {{3, 2, 1, 255},    {6, 5, 4, 255},    {9, 8, 7, 255},
                                             {12, 11, 10, 255}, {15, 14, 13, 255}, {18, 17, 16, 255}};

struct ordercase {
  int order;                // descriptor bits 4 and 5
  int filesequence[6];      // 3x2 image: image pixel numbers in the order they stand in the file
  unsigned char red2x2[4];  // 2x2 file whose pixels P0..P3 have red 10..13: red of each slot pixel
};
constexpr ordercase kOrderCases[] = {
    {0, {3, 4, 5, 0, 1, 2}, {12, 13, 10, 11}},  // bottom row first, left to right
    {1, {5, 4, 3, 2, 1, 0}, {13, 12, 11, 10}},  // bottom row first, right to left
    {2, {0, 1, 2, 3, 4, 5}, {10, 11, 12, 13}},  // top row first, left to right
    {3, {2, 1, 0, 5, 4, 3}, {11, 10, 13, 12}},  // top row first, right to left
};

// Sizes that leave partial pixel groups, partial rows at the end of every read and rows that
// span reads.
struct oddsize {
  int width, height;
};
// The last three take several of the loader's row pieces, of up to 1024 rows each.
constexpr oddsize kOddSizes[] = {{1, 1},     {2, 1},    {3, 5},     {5, 3},      {7, 1},    {1, 9},   {37, 19},
                                 {1000, 67}, {777, 91}, {16384, 3}, {300, 1000}, {1, 3000}, {2, 5000}};

// Every pixel order at both depths gives the image's top row first, leftmost pixel first: for
// the hand-made 3x2 and 2x2 files, and against the reference for odd sizes, uncompressed and
// run-length encoded (with long packets and with packets of at most 3 pixels).
TEST_F(TgaEquivalence, EveryPixelOrderAtBothDepthsAndTypes) {
  unsigned seed = 1;
  for (const auto& c : kOrderCases)
    for (int depth : {24, 32}) {
      const size_t stride = static_cast<size_t>(depth / 8);
      const int descriptor = c.order << 4 | (depth == 32 ? 8 : 0);
      SCOPED_TRACE(testing::Message() << "depth " << depth << " order " << c.order);
      std::string pixels3x2, pixels2x2;
      for (int n : c.filesequence) {
        pixels3x2.append(reinterpret_cast<const char*>(filepixel24[n]), 3);
        if (depth == 32) pixels3x2 += '\xFF';
      }
      for (int n = 0; n < 4; ++n)
        pixels2x2 += std::string{0, 0, static_cast<char>(10 + n)} + (depth == 32 ? "\xFF" : "");
      bytes want3x2, red2x2;
      for (const auto& p : slotpixel24) want3x2.insert(want3x2.end(), p, p + 4);

      for (int type : {tgatruecolour, tgarunlength}) {
        SCOPED_TRACE(type == tgarunlength ? "run-length" : "uncompressed");
        auto body = [&](const std::string& p) { return type == tgarunlength ? runlengthpackets(p, stride, 128) : p; };
        EXPECT_EQ(expectsameasreference(tgaheader(type, 3, 2, depth, descriptor) + body(pixels3x2)), want3x2);
        const bytes got = expectsameasreference(tgaheader(type, 2, 2, depth, descriptor) + body(pixels2x2));
        ASSERT_EQ(got.size(), 16u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[4 * i], c.red2x2[i]) << "2x2, pixel " << i;
      }
      for (const auto& s : kOddSizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        expectsameasreference(tgafilebytes({s.width, s.height, depth, descriptor}, seed++));
        const std::string pixels = runnypixels(static_cast<size_t>(s.width) * s.height, stride, seed++);
        const bytes plain =
            expectsameasreference(tgaheader(tgatruecolour, s.width, s.height, depth, descriptor) + pixels);
        for (size_t longest : {128, 3}) {
          const std::string file =
              tgaheader(tgarunlength, s.width, s.height, depth, descriptor) + runlengthpackets(pixels, stride, longest);
          EXPECT_EQ(expectsameasreference(file), plain) << "run-length packets of up to " << longest;
        }
      }
    }
}

// A file may end anywhere: in the image ID, in the colour map, inside a pixel, inside a row,
// inside a packet, right at or next to the end of one of the loader's reads, one byte short. The
// pixels it holds are kept and the rest is opaque white, unless it holds less than the loader
// asks of a file that size, which is then refused.
TEST_F(TgaEquivalence, FilesCutShort) {
  struct handmade {
    const char* what;
    std::string file;
    bytes slot;
  } handmades[] = {
      {"32-bit, ends inside pixel 1",
       tgaheader(tgatruecolour, 2, 1, 32, 0x28) + std::string{1, 2, 3, 4, 5, 6},
       {3, 2, 1, 4, 255, 6, 5, 255}},
      {"24-bit, ends after pixel 0",
       tgaheader(tgatruecolour, 2, 1, 24, 0x20) + std::string{1, 2, 3},
       {3, 2, 1, 255, 255, 255, 255, 255}},
      {"bottom-up, only the bottom row present",
       tgaheader(tgatruecolour, 1, 2, 24, 0x00) + std::string{1, 2, 3},
       {255, 255, 255, 255, 3, 2, 1, 255}},
      {"run-length, ends inside a run packet's pixel",
       tgaheader(tgarunlength, 4, 1, 24, 0x20) + std::string{0x00, 1, 2, 3, '\x82', 4, 5},
       {3, 2, 1, 255, 255, 5, 4, 255, 255, 5, 4, 255, 255, 5, 4, 255}},
      {"run-length, ends inside a raw packet",
       tgaheader(tgarunlength, 4, 1, 24, 0x20) + std::string{0x03, 1, 2, 3, 4, 5},
       {3, 2, 1, 255, 255, 5, 4, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"run-length, ends after a packet",
       tgaheader(tgarunlength, 4, 1, 24, 0x00) + std::string{'\x81', 1, 2, 3},
       {3, 2, 1, 255, 3, 2, 1, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
  };
  for (const auto& c : handmades) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expectsameasreference(c.file), c.slot);
  }

  struct cut {
    std::string file;
    std::vector<size_t> lengths;  // file lengths to try
  } cuts[] = {
      {tgafilebytes({37, 19, 24, 0x00, 200, 16, 24}, 100), {18, 100, 218, 260, 266, 267, 268, 269, 1000, 2374}},
      {tgafilebytes({37, 19, 32, 0x28, 3, 5, 15}, 101), {18, 21, 31, 32, 33, 34, 35, 2000, 2832}},
      {tgafilebytes({1000, 67, 24, 0x10}, 102), {18 + 131070, 18 + 131071, 18 + 131072, 18 + 131073, 200000, 201017}},
      {tgafilebytes({777, 91, 32, 0x38}, 103), {18 + 131072, 18 + 131071, 18 + 131073, 150000}},
      {tgafilebytes({300, 1000, 24, 0x00}, 106),
       {18 + 450000, 18 + 900 * 291 - 1, 18 + 900 * 291, 18 + 900 * 582 + 1, 899999}},
      {tgafilebytes({300, 1000, 32, 0x30}, 107), {18 + 600000, 18 + 1200 * 218 + 7, 18 + 1200 * 436, 1199999}},
  };
  std::vector<cut> allcuts(std::begin(cuts), std::end(cuts));
  // Packet streams cut inside the first packets, inside the stream and one byte short.
  for (const std::string& file :
       {tgaheader(tgarunlength, 37, 19, 24, 0x00) + runlengthpackets(runnypixels(37 * 19, 3, 104), 3, 128),
        tgaheader(tgarunlength, 300, 200, 32, 0x28) + runlengthpackets(runnypixels(300 * 200, 4, 105), 4, 3)})
    allcuts.push_back({file, {18, 19, 20, 21, 22, 23, file.size() / 4, file.size() / 2, file.size() - 1}});
  for (const auto& c : allcuts)
    for (size_t length : c.lengths) {
      SCOPED_TRACE(testing::Message() << "cut to " << length << " of " << c.file.size());
      ASSERT_LT(length, c.file.size());
      expectsameasreference(c.file.substr(0, length));
    }
}

//--------------------------------------------------------------------------- screenshots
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
    const bytes want = bmpfile(screenshotbuffer, s.width, s.height, (static_cast<size_t>(s.width) * 3 + 3) / 4 * 4);
    ASSERT_EQ(file.size(), want.size());
    EXPECT_TRUE(std::memcmp(file.data(), want.data(), want.size()) == 0);
    ASSERT_EQ(unlink("scsht000.bmp"), 0);
  }
}

//--------------------------------------------------------------------------- folder listings
constexpr int tableentries = 400;
using listtable = char[tableentries][32];

// The wildcard rule in its own words: either string running out is a match; equal characters
// match (a '*' in the name included); a '*' in the pattern takes name characters until one equals
// the pattern character after it, which ends the star; anything else fails.
bool referencematch(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || name.empty()) return true;
  if (pattern.front() == name.front()) return referencematch(pattern.substr(1), name.substr(1));
  if (pattern.front() != '*') return false;
  if (pattern.size() > 1 && pattern[1] == name.front()) return referencematch(pattern.substr(2), name.substr(1));
  return referencematch(pattern, name.substr(1));
}

// The reference itself, on the pairs the listing rules give as examples.
TEST(ListingEquivalence, ReferenceMatcherFollowsTheRule) {
  struct pair {
    const char* pattern;
    const char* name;
    bool want;
  } pairs[] = {{"*.tga", "wood.tga", true},
               {"*.tga", "wood.bmp", false},
               {"*.tga", "wood", true},
               {"*.tga", "a.b.tga", false},
               {"wood", "woodland.tga", true},
               {"*a", "bab", true},
               {"TREE*", "tree.tga", false},
               {"", "any", true},
               {"*", "any", true},
               {"a*b", "a*xb", false}};  // the name's star is matched literally, not as a wildcard
  for (const pair& c : pairs) EXPECT_EQ(referencematch(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}

// The listing rules applied with a stat of every entry: a link counts as what it points to,
// an entry whose status cannot be read and a name of 32 characters or more are left out; the
// kept names sorted by byte value.
// The first capacity - 1 names, sorted, then the end marker; how many names were kept.
int referencelisting(const char* pattern, listtable& table, int directories, int capacity) {
  std::vector<std::string> kept;
  DIR* folder = opendir(".");
  EXPECT_NE(folder, nullptr);
  if (!folder) return -1;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    struct stat status;
    if (stat(name.c_str(), &status) != 0 || name.size() > 31) continue;
    const bool isfolder = (status.st_mode & S_IFMT) == S_IFDIR;
    const bool keep = directories ? isfolder && name[0] != '.' && name[0] != '<' : !isfolder && name[0] != '<';
    if (keep && referencematch(pattern, name)) kept.push_back(name);
  }
  closedir(folder);
  std::sort(kept.begin(), kept.end(),
            [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
  EXPECT_LT(kept.size(), static_cast<size_t>(tableentries));
  if (capacity <= 0) return 0;
  kept.resize(std::min(kept.size(), static_cast<size_t>(capacity) - 1));
  for (size_t i = 0; i < kept.size(); ++i) std::memcpy(table[i], kept[i].c_str(), kept[i].size() + 1);
  table[kept.size()][0] = '\0';
  return static_cast<int>(kept.size());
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

  // Tables of every size: roomy, none, the end marker alone, a few names, and fewer than match.
  for (const char* pattern : {"*", "*.tga", "tex1*", "", "*.", ".*", "<*", "name*", "link", "x*y*"})
    for (int directories = 0; directories < 2; ++directories)
      for (int capacity : {tableentries, 0, 1, 2, 7, 160}) {
        SCOPED_TRACE(testing::Message() << "pattern \"" << pattern << "\" directories " << directories << " capacity "
                                        << capacity);
        static listtable got, want;
        std::memset(got, '#', sizeof got);  // entries after the end marker stay as they were
        std::memset(want, '#', sizeof want);
        const int count = listfiles(pattern, got, capacity, directories);
        EXPECT_EQ(count, referencelisting(pattern, want, directories, capacity));
        // The names and the end marker as the reference has them (what an entry holds after its
        // name's NUL is not the listing's to say); every entry after the marker byte for byte as
        // it was, and with no room at all, every entry.
        const int written = capacity > 0 ? count + 1 : 0;
        for (int i = 0; i < count; ++i) ASSERT_STREQ(got[i], want[i]) << "entry " << i;
        if (written) {
          EXPECT_EQ(got[count][0], '\0') << "no end marker";
        }
        for (int i = written; i < tableentries; ++i)
          ASSERT_EQ(std::memcmp(got[i], want[i], 32), 0) << "entry " << i << ": \"" << std::string(got[i], 31)
                                                         << "\" against \"" << std::string(want[i], 31) << '"';
      }
}

}  // namespace
