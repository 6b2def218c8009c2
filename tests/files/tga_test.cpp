// tga_test.cpp: TGA files into texture slots, from hand-made files and from ImageMagick and PIL.
#include <gtest/gtest.h>
#include <limits.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "asuser.h"
#include "filebytes.h"
#include "glcontext.h"
#include "tempfolder.h"
#include "files/tgashuffles.h"
#include "vantorel.h"

//--------------------------------------------------------------------------- allocation counter
// This test links with -Wl,--wrap=malloc,--wrap=realloc, so the framework's calls to the
// allocator come here first; while counting, the sizes asked for are kept. The real functions
// are weak so that a build without the wrapping still links, and then nothing is counted.
//
// What C++ containers ask for (the names of a path being walked) comes through operator new,
// which is replaced here and kept apart: the library's own operator new calls malloc from inside
// the shared libstdc++ on Linux, where no wrapping sees it, but from the static one on Windows,
// where it would be counted with the pixels. Kept apart, the loader's buffers are counted alike
// everywhere, and what the containers ask for is held to the size of a path.
//
// While guarding, a new buffer ends right where a page that may be neither read nor written
// begins, so a conversion that touches a byte past the slot's buffer dies of SIGSEGV in any
// build. The pages are never given back: only a child that ends after its load guards.
#ifdef _WIN32  // a weak reference there resolves to no function at all; the Windows build always wraps
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_realloc(void* old, size_t size);
#else
extern "C" void* __real_malloc(size_t size) __attribute__((weak));
extern "C" void* __real_realloc(void* old, size_t size) __attribute__((weak));
#endif
namespace {
bool countingallocations = false;
size_t allocationsizes[16];
int numofallocations = 0;
#ifndef _WIN32
bool guardingallocations = false;  // the guard pages are POSIX only
#endif
size_t largestbookkeeping = 0;  // the largest size operator new was asked for while counting
void countallocation(size_t size) {
  if (countingallocations && numofallocations < 16) allocationsizes[numofallocations++] = size;
}
#ifndef _WIN32
void* guardedbuffer(size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t span = (size + page - 1) / page * page;
  void* base = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<unsigned char*>(base);
  if (mprotect(bytes + span, page, PROT_NONE) != 0) return nullptr;
  return bytes + span - size;
}
#endif
}  // namespace
extern "C" void* __wrap_malloc(size_t size) {
  countallocation(size);
  return __real_malloc(size);
}
void* operator new(size_t size) {
  if (countingallocations) largestbookkeeping = std::max(largestbookkeeping, size);
  if (size == 0) size = 1;
#ifdef _WIN32
  if (void* p = __real_malloc(size)) return p;
#else
  if (void* p = __real_malloc ? __real_malloc(size) : std::malloc(size)) return p;
#endif
  throw std::bad_alloc();
}
// The operator new above takes its memory from malloc, so free is its matching release; GCC cannot
// see that once these are inlined into a delete expression and would warn at every one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
extern "C" void* __wrap_realloc(void* old, size_t size) {
  countallocation(size);
#ifndef _WIN32
  if (guardingallocations && !old && size > 0) return guardedbuffer(size);
#endif
  return __real_realloc(old, size);
}

namespace {

// A path and the names on it, never an image: what a load may ask operator new for.
constexpr size_t mostbookkeeping = 4096;

void startcountingallocations() {
  numofallocations = 0;
  largestbookkeeping = 0;
  countingallocations = true;
}
// The sizes the loader asked malloc and realloc for, in order.
std::vector<size_t> stopcountingallocations() {
  countingallocations = false;
  EXPECT_LE(largestbookkeeping, mostbookkeeping) << "operator new was asked for more than a path's bookkeeping";
  return std::vector<size_t>(allocationsizes, allocationsizes + numofallocations);
}
// True when this build routes malloc through the counter.
bool isallocationcounted() {
  startcountingallocations();
  void* volatile probe = std::malloc(12345);
  const std::vector<size_t> sizes = stopcountingallocations();
  std::free(probe);
  return sizes == std::vector<size_t>{12345};
}

constexpr int testslot = 7;

using bytes = std::vector<unsigned char>;

struct tgafile {
  int type = tgatruecolour;
  int width = 1;
  int height = 1;
  int depth = 32;
  int descriptor = 0x28;  // 8 alpha bits, rows from the top down
  int idlength = 0;
  int colormaplength = 0;
  int colormapbits = 0;
  bytes pixels;  // exactly as they stand in the file: pixels, or run-length packets
};

std::string tgabytes(const tgafile& f) {
  // Skipped parts hold bytes that would show up as pixels if they were not skipped.
  const std::string id(static_cast<size_t>(f.idlength), '\x77');
  const std::string colormap(static_cast<size_t>(f.colormaplength) * ((f.colormapbits + 7) / 8), '\x66');
  std::string s =
      tgaheader(f.type, f.width, f.height, f.depth, f.descriptor, id, f.colormaplength, f.colormapbits, colormap);
  s.append(f.pixels.begin(), f.pixels.end());
  return s;
}

bytes slotbytes(int slot) {
  const texturetype& t = texture[slot];
  const auto* p = reinterpret_cast<const unsigned char*>(t.pixels);
  return p ? bytes(p, p + static_cast<size_t>(t.width) * t.height * 4) : bytes();
}

bytes repeated(bytes pixel, int count) {
  bytes out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

bytes joined(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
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
    EXPECT_EQ(loadtexturetga(testslot, "one.tga", 0, 0), nullptr) << "depth " << c.depth;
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
  ASSERT_EQ(loadtexturetga(testslot, "good.tga", 1, 0), nullptr);
  const uint32_t* before = texture[testslot].pixels;
  const bytes beforebytes = slotbytes(testslot);
  ASSERT_EQ(texture[testslot].width, 2);

  const bytes one32 = {1, 2, 3, 4};
  const bytes sixteen24(4 * 4 * 3, 7);
  auto oftype = [](int type, int depth, int descriptor) {
    return tgabytes({.type = type, .width = 2, .depth = depth, .descriptor = descriptor, .pixels = bytes(8, 1)});
  };
  struct {
    const char* what;
    std::string file;
    const char* why;  // what loadtexturetga says
  } cases[] = {
      {"header cut short", tgabytes({.width = 2, .pixels = {}}).substr(0, 12), tgashortheader},
      {"header one byte short", tgabytes({.width = 4, .height = 4, .depth = 24, .pixels = sixteen24}).substr(0, 17),
       tgashortheader},
      {"empty file", "", tgashortheader},
      {"65535 x 65535", tgabytes({.width = 65535, .height = 65535, .pixels = one32}), tgatoolarge},
      {"40000 x 40000, 4 bytes a pixel overflow 32 bits", tgabytes({.width = 40000, .height = 40000, .pixels = one32}),
       tgatoolarge},
      {"wider than any texture", tgabytes({.width = 32768, .height = 1, .pixels = one32}), tgatoolarge},
      {"16385 wide, one more than any texture",
       tgabytes({.width = 16385, .height = 4, .depth = 24, .pixels = sixteen24}), tgatoolarge},
      {"16-bit pixels", tgabytes({.depth = 16, .descriptor = 0x21, .pixels = {1, 2}}), tgapixeldepth},
      {"16-bit pixels, 4x4", tgabytes({.width = 4, .height = 4, .depth = 16, .descriptor = 0, .pixels = sixteen24}),
       tgapixeldepth},
      {"8-bit pixels", tgabytes({.depth = 8, .descriptor = 0x20, .pixels = {1}}), tgapixeldepth},
      {"32-bit pixels without 8 alpha bits", tgabytes({.depth = 32, .descriptor = 0x20, .pixels = one32}),
       tgapixeldepth},
      {"32-bit pixels without 8 alpha bits, 4x4",
       tgabytes({.width = 4, .height = 4, .depth = 32, .descriptor = 0x20, .pixels = bytes(64, 9)}), tgapixeldepth},
      {"run-length, 16-bit pixels", oftype(tgarunlength, 16, 0x21), tgapixeldepth},
      {"run-length, 32-bit pixels without 8 alpha bits", oftype(tgarunlength, 32, 0x20), tgapixeldepth},
      {"image type 0, no image", oftype(0, 24, 0x20), tgaimagetype},
      {"image type 1, colour-mapped", oftype(1, 24, 0x20), tgaimagetype},
      {"image type 3, grey", oftype(3, 24, 0x20), tgaimagetype},
      {"image type 9, run-length colour-mapped", oftype(9, 24, 0x20), tgaimagetype},
      {"image type 11, run-length grey", oftype(11, 24, 0x20), tgaimagetype},
      {"image type 32, Huffman colour-mapped", oftype(32, 24, 0x20), tgaimagetype},
      {"image type 33, Huffman quadtree colour-mapped", oftype(33, 24, 0x20), tgaimagetype},
      {"image type 255, unknown", oftype(255, 32, 0x28), tgaimagetype},
      {"image type 130 (10 with the high bit)", oftype(130, 24, 0x20), tgaimagetype},
      {"18 bytes claiming 16384 x 16384", tgabytes({.width = 16384, .height = 16384, .pixels = {}}), tgatoolarge},
      {"run-length, 18 bytes claiming 16384 x 16384",
       tgabytes({.type = tgarunlength, .width = 16384, .height = 16384, .pixels = {}}), tgatoolarge},
      {"run-length, nothing after the header", tgabytes({.type = tgarunlength, .width = 2, .depth = 24, .pixels = {}}),
       tgatooshort},
      {"ends inside the image ID", tgabytes({.width = 1, .height = 1, .idlength = 200, .pixels = {}}).substr(0, 100),
       tgatooshort},
  };
  for (const auto& c : cases) {
    writewholefile(folder.file("texture/bad.tga"), c.file);
    EXPECT_EQ(loadtexturetga(testslot, "bad.tga", 0, 0), c.why) << c.what;
    EXPECT_EQ(texture[testslot].width, 2) << c.what;
    EXPECT_EQ(texture[testslot].height, 1) << c.what;
    EXPECT_EQ(texture[testslot].mipmap, 1) << c.what;
    EXPECT_EQ(texture[testslot].pixels, before) << c.what;
    EXPECT_EQ(slotbytes(testslot), beforebytes) << c.what;
  }
  // Names that are not regular files: opening a pipe without a writer must not block the load.
#ifdef _WIN32
  std::filesystem::create_directory("texture/folder.tga");
  const std::pair<const char*, const char*> names[] = {// devices go by name there
                                                       {"missing.tga", tganofile},
                                                       {"folder.tga", tganotregular},
                                                       {"nul.tga", tganotregular},
                                                       {"CON", tganotregular}};
#else
  ASSERT_EQ(mkfifo("texture/pipe.tga", 0644), 0);
  std::filesystem::create_directory("texture/folder.tga");
  const std::pair<const char*, const char*> names[] = {
      {"missing.tga", tganofile}, {"pipe.tga", tganotregular}, {"folder.tga", tganotregular}};
#endif
  for (const auto& [name, why] : names) {
    EXPECT_EQ(loadtexturetga(testslot, name, 0, 0), why) << name;
    EXPECT_EQ(texture[testslot].pixels, before) << name;
    EXPECT_EQ(texture[testslot].width, 2) << name;
  }
}

// The bytes of a file must pay for the buffer its header claims: at least half the pixel bytes
// of an uncompressed image, and for a run-length one, a run packet per 128 pixels. Only the
// pixel data counts, not the image ID or colour map before it.
TEST_F(TgaLoad, ClaimsTheFileCannotPayForAreRefused) {
  struct {
    const char* what;
    tgafile header;  // pixels unused
    size_t bound;    // pixel data bytes needed
  } cases[] = {
      {"24-bit 4x4, 48 bytes", {.width = 4, .height = 4, .depth = 24, .descriptor = 0x20, .pixels = {}}, 24},
      {"32-bit 3x1, 12 bytes", {.width = 3, .height = 1, .depth = 32, .descriptor = 0x28, .pixels = {}}, 6},
      {"24-bit 1x1, 3 bytes, half rounded up",
       {.width = 1, .height = 1, .depth = 24, .descriptor = 0x20, .pixels = {}},
       2},
      {"24-bit 4x4 after a 10-byte ID and a colour map",
       {.width = 4, .height = 4, .depth = 24, .idlength = 10, .colormaplength = 3, .colormapbits = 24, .pixels = {}},
       24},
      {"run-length 24-bit 16x16, 256 pixels in two packets",
       {.type = tgarunlength, .width = 16, .height = 16, .depth = 24, .pixels = {}},
       8},
      {"run-length 32-bit 128x1, one packet", {.type = tgarunlength, .width = 128, .depth = 32, .pixels = {}}, 5},
      {"run-length 32-bit 129x1, two packets", {.type = tgarunlength, .width = 129, .depth = 32, .pixels = {}}, 10},
  };
  for (const auto& c : cases)
    for (size_t present : {c.bound - 1, c.bound}) {
      tgafile f = c.header;
      f.pixels = bytes(present, 0x81);  // as packets: runs of two pixels
      put("texture/claim.tga", f);
      emptyslot();
      EXPECT_EQ(loadtexturetga(testslot, "claim.tga", 0, 0), present < c.bound ? tgatooshort : nullptr)
          << c.what << ", " << present << " bytes of pixel data";
      EXPECT_EQ(texture[testslot].width, present < c.bound ? 0 : c.header.width)
          << c.what << ", " << present << " bytes of pixel data";
    }
}

// A header with a width or height of 0 is an empty image: the slot takes its sizes and the
// mip flag, and its old buffer is freed.
TEST_F(TgaLoad, ZeroSizedHeaderEmptiesTheSlot) {
  struct {
    int type, width, height;
  } cases[] = {{tgatruecolour, 0, 4}, {tgatruecolour, 4, 0}, {tgatruecolour, 0, 0}, {tgarunlength, 0, 8}};
  for (const auto& c : cases)
    for (int mipmap = 0; mipmap < 2; ++mipmap) {
      put("texture/good.tga", {.width = 2, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}});
      loadtexturetga(testslot, "good.tga", 1 - mipmap, 0);
      ASSERT_NE(texture[testslot].pixels, nullptr);
      put("texture/empty.tga", {.type = c.type, .width = c.width, .height = c.height, .pixels = {1, 2, 3, 4}});
      loadtexturetga(testslot, "empty.tga", mipmap, 0);
      EXPECT_EQ(texture[testslot].width, c.width) << c.width << "x" << c.height;
      EXPECT_EQ(texture[testslot].height, c.height) << c.width << "x" << c.height;
      EXPECT_EQ(texture[testslot].mipmap, mipmap) << c.width << "x" << c.height;
      EXPECT_EQ(texture[testslot].pixels, nullptr) << c.width << "x" << c.height;
    }
}

// Hand-made packet streams at 24 bits: a count byte with the high bit set repeats the next
// pixel count + 1 times, without it count + 1 raw pixels follow.
TEST_F(TgaLoad, RunLengthPacketStreams) {
  const bytes a = {3, 2, 1, 255}, b = {6, 5, 4, 255}, c = {9, 8, 7, 255}, white = {255, 255, 255, 255};
  struct {
    const char* what;
    int width, height, descriptor;
    bytes packets;
    bytes slot;
  } cases[] = {
      {"one run", 4, 1, 0x20, {0x83, 1, 2, 3}, repeated(a, 4)},
      {"one raw packet", 3, 1, 0x20, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, joined({a, b, c})},
      {"raw, run, raw", 5, 1, 0x20, {0x00, 1, 2, 3, 0x82, 4, 5, 6, 0x00, 7, 8, 9}, joined({a, b, b, b, c})},
      {"a run crossing a row end",
       3,
       2,
       0x20,
       {0x00, 1, 2, 3, 0x83, 4, 5, 6, 0x00, 7, 8, 9},
       joined({a, b, b, b, b, c})},
      {"a raw packet crossing a row end",
       2,
       2,
       0x20,
       {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00, 1, 2, 3},
       joined({a, b, c, a})},
      {"a run crossing the row end of a bottom-up file",
       3,
       2,
       0x00,
       {0x00, 1, 2, 3, 0x83, 4, 5, 6, 0x00, 7, 8, 9},
       joined({b, b, c, a, b, b})},
      {"a run crossing the row end of a mirrored file",
       3,
       2,
       0x30,
       {0x00, 1, 2, 3, 0x83, 4, 5, 6, 0x00, 7, 8, 9},
       joined({b, b, a, c, b, b})},
      {"a run of 128, the longest", 128, 1, 0x20, {0xFF, 1, 2, 3}, repeated(a, 128)},
      {"a run past the last pixel is cut there",
       2,
       2,
       0x20,
       {0x00, 4, 5, 6, 0x85, 1, 2, 3, 0x80, 7, 8, 9},
       joined({b, a, a, a})},
      {"a raw packet past the last pixel is cut there",
       2,
       1,
       0x20,
       {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3},
       joined({a, b})},
      {"the stream ends after the first packet", 2, 2, 0x20, {0x81, 1, 2, 3}, joined({a, a, white, white})},
      {"nothing after the header", 2, 1, 0x20, {}, {}},
  };
  for (const auto& k : cases) {
    put("texture/packets.tga", {.type = tgarunlength,
                                .width = k.width,
                                .height = k.height,
                                .depth = 24,
                                .descriptor = k.descriptor,
                                .pixels = k.packets});
    emptyslot();
    loadtexturetga(testslot, "packets.tga", 0, 0);
    EXPECT_EQ(slotbytes(testslot), k.slot) << k.what;
  }
}

// A 64x64 file asks for exactly its level 0 or, with mip levels, twice that.
TEST_F(TgaLoad, AllocatesLevelZeroOrTwiceItWithMipLevels) {
  if (!isallocationcounted()) GTEST_SKIP() << "this build does not route the allocator through the test";
  tgafile f{.width = 64, .height = 64, .depth = 24, .descriptor = 0x20, .pixels = bytes(64 * 64 * 3, 9)};
  put("texture/grid.tga", f);
  for (int mipmap : {1, 0, 1}) {
    startcountingallocations();
    loadtexturetga(testslot, "grid.tga", mipmap, 0);
    const std::vector<size_t> sizes = stopcountingallocations();
    EXPECT_EQ(sizes, std::vector<size_t>{mipmap ? 32768u : 16384u}) << "mipmap " << mipmap;
    EXPECT_EQ(texture[testslot].mipmap, mipmap);
  }
}

#ifndef _WIN32  // guard pages, children killed by a signal, execute-only folders, other users: POSIX only
// The conversions read and write only the slot's buffer, on every path: a run-length file is
// converted in place, its file bytes ending where the buffer ends, and a step that loads more
// than the pixels it converts must stop short of the end. Widths of 16 and 17 pixels leave a
// whole step of 16 with no pixels or one pixel after it. A fault kills the child loading them.
TEST_F(TgaLoad, ConversionsStayInsideTheSlotBuffer) {
  if (!isallocationcounted()) GTEST_SKIP() << "this build does not route the allocator through the test";
  for (int type : {tgarunlength, tgatruecolour})
    for (int depth : {24, 32})
      for (int width : {16, 17}) {
        const size_t stride = static_cast<size_t>(depth / 8);
        bytes pixels, want;
        for (int n = 0; n < width; ++n) {
          const unsigned char b = static_cast<unsigned char>(4 * n + 1), g = b + 1, r = b + 2, a = b + 3;
          pixels.insert(pixels.end(), {b, g, r});
          if (depth == 32) pixels.push_back(a);
          want.insert(want.end(), {r, g, b, depth == 32 ? a : static_cast<unsigned char>(255)});
        }
        if (type == tgarunlength) pixels.insert(pixels.begin(), static_cast<unsigned char>(width - 1));
        put("texture/edge.tga",
            {.type = type, .width = width, .depth = depth, .descriptor = depth == 32 ? 0x28 : 0x20, .pixels = pixels});
        for (int limit : {2, 1, 0}) {
          SCOPED_TRACE(testing::Message() << (type == tgarunlength ? "run-length" : "uncompressed") << ", " << depth
                                          << " bits, " << width << "x1, shuffle limit " << limit);
          ASSERT_EQ(stride * static_cast<size_t>(width) + (type == tgarunlength), pixels.size());
          runresult child = runchild([&] {
            guardingallocations = true;
            tgashufflelimit = limit;
            loadtexturetga(testslot, "edge.tga", 0, 0);
            return slotbytes(testslot) == want ? 0 : 1;
          });
          EXPECT_NE(child.status, 128 + SIGSEGV) << "the conversion touched a byte past the slot's buffer";
          EXPECT_EQ(child.status, 0) << "the slot does not hold the file's pixels";
        }
      }
}

// The folder needs only search permission: with execute-only "texture" the file in it is read,
// not the working directory's file of the same name.
TEST_F(TgaLoad, ExecuteOnlyTextureFolder) {
  put("texture/wall.tga", {.pixels = {0, 0, 1, 255}});
  put("wall.tga", {.pixels = {0, 0, 3, 255}});
  ASSERT_EQ(chmod(folder.path.c_str(), 0711), 0);
  ASSERT_EQ(chmod("texture", 0111), 0);
  runresult child = asuser([] {
    loadtexturetga(testslot, "wall.tga", 0, 0);
    return texture[testslot].pixels ? slotbytes(testslot)[0] : 255;
  });
  ASSERT_EQ(chmod("texture", 0755), 0);
  ASSERT_NE(child.status, cannotswitchuser) << "could not switch user";
  EXPECT_EQ(child.status, 1) << "1: the folder's file, 3: the working directory's, 255: none";
}
#endif

TEST_F(TgaLoad, BadSlotNumbersAreIgnored) {
  put("texture/good.tga", {.pixels = {1, 2, 3, 4}});
  texturetype& after = texture[numoftextures - 1];
  const texturetype saved = after;
  EXPECT_EQ(loadtexturetga(-1, "good.tga", 0, 0), tganoslot);
  EXPECT_EQ(loadtexturetga(numoftextures, "good.tga", 0, 0), tganoslot);
  EXPECT_EQ(after.pixels, saved.pixels);
  EXPECT_EQ(after.width, saved.width);
  EXPECT_EQ(texture[0].width, 0);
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

#ifndef _WIN32  // symbolic links need a privilege on Windows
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
#endif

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

// With OpenGL on, a side above GL_MAX_TEXTURE_SIZE is refused too, whatever maxtexturesize says:
// the upload would fail.
TEST_F(TgaUpload, SidesAboveWhatOpenGLTakesAreRefused) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  if (largest >= 32768) GTEST_SKIP() << "OpenGL takes every side the loader does";
  const int defaultceiling = maxtexturesize;
  maxtexturesize = 32768;
  for (int width : {static_cast<int>(largest), static_cast<int>(largest) + 1}) {
    SCOPED_TRACE(width);
    emptyslot();
    glGenTextures(1, &texture[testslot].name);
    put("texture/wide.tga", {.width = width, .height = 1, .pixels = bytes(static_cast<size_t>(width) * 4, 9)});
    EXPECT_EQ(loadtexturetga(testslot, "wide.tga", 0, 0), width <= largest ? nullptr : tgatoolarge);
    EXPECT_EQ(texture[testslot].width, width <= largest ? width : 0);
  }
  maxtexturesize = defaultceiling;
}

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

// The loader sets linear filters for every slot, also in the ranges that a re-upload makes
// nearest-filtered.
TEST_F(TgaUpload, LinearFilterInTheNearestFilteredSlots) {
  put("texture/small.tga", {.width = 2, .height = 2, .pixels = bytes(16, 50)});
  for (int slot : {70, 97, 400, 419})
    for (int mipmap = 0; mipmap < 2; ++mipmap) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " mipmap " << mipmap);
      glGenTextures(1, &texture[slot].name);
      loadtexturetga(slot, "small.tga", mipmap, 0);
      glBindTexture(GL_TEXTURE_2D, texture[slot].name);
      EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
      EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
      setuptexture(slot);
      EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST) << "after a re-upload";
      EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "after a re-upload";
      glDeleteTextures(1, &texture[slot].name);
      std::free(texture[slot].pixels);
      texture[slot] = texturetype{};
    }
}

// A missing file still uploads what the slot holds: its old image, or the empty image of an
// empty slot or a 0-sized header. The texture first holds something else, so a skipped upload shows.
TEST_F(TgaUpload, MissingOrEmptyFileUploadsWhatTheSlotHolds) {
  const unsigned char other[4] = {1, 2, 3, 4};
  auto spoil = [&] {
    glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, other);
  };
  spoil();
  loadtexturetga(testslot, "missing.tga", 0, 0);
  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_TRUE(uploadedlevel(0).empty()) << "an empty slot uploads an empty image";

  put("texture/pair.tga", {.width = 2, .depth = 24, .descriptor = 0x20, .pixels = {1, 2, 3, 4, 5, 6}});
  loadtexturetga(testslot, "pair.tga", 0, 0);
  spoil();
  loadtexturetga(testslot, "missing.tga", 0, 0);
  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_EQ(uploadedlevel(0), (bytes{3, 2, 1, 255, 6, 5, 4, 255}));

  put("texture/empty.tga", {.width = 0, .height = 4, .pixels = {}});
  spoil();
  loadtexturetga(testslot, "empty.tga", 0, 0);
  glBindTexture(GL_TEXTURE_2D, texture[testslot].name);
  EXPECT_TRUE(uploadedlevel(0).empty()) << "a 0-sized header uploads an empty image";
}

//--------------------------------------------------------------------------- the size ceiling
// Run-length packets of 128 pixels each covering width x height, at 32 bits: the honest file of
// the largest picture a few bytes can hold.
bytes runs32(int width, int height) {
  bytes packets;
  for (long long left = static_cast<long long>(width) * height; left > 0; left -= 128)
    packets.insert(packets.end(), {static_cast<unsigned char>(0x80 | (std::min(left, 128LL) - 1)), 1, 2, 3, 4});
  return packets;
}

struct CeilingCase {
  const char* what;
  int ceiling;  // maxtexturesize for the load; 0 leaves the default
  int type, width, height;
  bool taken;
};

// An image with a side above maxtexturesize is refused before anything is allocated, and the slot
// keeps what it held, even when the file honestly holds that many pixels; a game may move the
// ceiling either way.
TEST_F(TgaLoad, SidesAboveTheCeilingAreRefusedBeforeAnyAllocation) {
  EXPECT_EQ(maxtexturesize, 4096) << "the documented default";
  const CeilingCase cases[] = {
      {"4096 wide", 0, tgatruecolour, 4096, 1, true},
      {"4097 wide", 0, tgatruecolour, 4097, 1, false},
      {"4097 high", 0, tgatruecolour, 1, 4097, false},
      {"run-length, 4097 x 4097 in honest runs", 0, tgarunlength, 4097, 4097, false},
      {"run-length, 4096 x 16 in honest runs", 0, tgarunlength, 4096, 16, true},
      {"a ceiling lowered to 64: 64 wide", 64, tgatruecolour, 64, 2, true},
      {"a ceiling lowered to 64: 65 wide", 64, tgatruecolour, 65, 2, false},
      {"a ceiling raised to 8192: 8192 wide", 8192, tgatruecolour, 8192, 1, true},
      {"a ceiling raised to 8192: 8193 wide", 8192, tgatruecolour, 8193, 1, false},
  };
  const int defaultceiling = maxtexturesize;
  const bool counted = isallocationcounted();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    emptyslot();
    put("texture/old.tga", {.width = 2, .height = 1, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}});
    loadtexturetga(testslot, "old.tga", 0, 0);
    const bytes before = slotbytes(testslot);
    uint32_t* const buffer = texture[testslot].pixels;
    const size_t pixels = static_cast<size_t>(c.width) * c.height;
    put("texture/big.tga", {.type = c.type,
                            .width = c.width,
                            .height = c.height,
                            .pixels = c.type == tgarunlength ? runs32(c.width, c.height) : bytes(pixels * 4, 9)});
    maxtexturesize = c.ceiling ? c.ceiling : defaultceiling;
    startcountingallocations();
    loadtexturetga(testslot, "big.tga", 0, 0);
    const std::vector<size_t> sizes = stopcountingallocations();
    maxtexturesize = defaultceiling;
    if (c.taken) {
      EXPECT_EQ(texture[testslot].width, c.width);
      EXPECT_EQ(texture[testslot].height, c.height);
      if (counted) {
        EXPECT_EQ(sizes, std::vector<size_t>{pixels * 4});
      }
      continue;
    }
    if (counted) {
      EXPECT_EQ(sizes, std::vector<size_t>{}) << "allocated before refusing";
    }
    EXPECT_EQ(texture[testslot].width, 2);
    EXPECT_EQ(texture[testslot].pixels, buffer);
    EXPECT_EQ(slotbytes(testslot), before);
  }
}

// The slots' buffers together never pass maxtexturememory: a load that would is refused before it
// allocates, its slot as it was; a slot's own old buffer does not count against its new one.
TEST_F(TgaLoad, TheTableHoldsNoMoreThanItsTotal) {
  EXPECT_EQ(maxtexturememory, uint64_t{512} << 20) << "the documented default";
  struct loadstep {
    int slot, side, mipmap;
    bool taken;
    uint64_t total;  // above what the table held before, after the step
  };
  constexpr loadstep steps[] = {
      {7, 64, 0, true, 16384},   {8, 64, 1, true, 49152},  {9, 64, 0, true, 65536},  // up to the total exactly
      {10, 1, 0, false, 65536},                                                      // 4 bytes past it
      {7, 64, 1, false, 65536},                                                      // its mip levels do not fit
      {7, 32, 0, true, 53248},                                                       // smaller: its old buffer goes
      {10, 64, 0, false, 53248}, {10, 48, 0, true, 62464},
  };
  const int slots[] = {7, 8, 9, 10};
  for (int slot : slots) {
    std::free(texture[slot].pixels);
    texture[slot] = texturetype{};
  }
  const uint64_t before = texturememory(), ceiling = maxtexturememory;
  maxtexturememory = before + 65536;
  const bool counted = isallocationcounted();
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "slot " << step.slot << ", " << step.side << "x" << step.side
                                    << (step.mipmap ? " with mip levels" : ""));
    put("texture/square.tga", {.width = step.side,
                               .height = step.side,
                               .pixels = bytes(static_cast<size_t>(step.side) * step.side * 4, 0x5a)});
    const texturetype old = texture[step.slot];
    const bytes oldpixels = slotbytes(step.slot);
    startcountingallocations();
    const char* refusal = loadtexturetga(step.slot, "square.tga", step.mipmap, 0);
    const std::vector<size_t> sizes = stopcountingallocations();
    EXPECT_EQ(refusal, step.taken ? nullptr : tgatablefull);
    EXPECT_EQ(texturememory() - before, step.total);
    if (step.taken) {
      EXPECT_EQ(texture[step.slot].width, step.side);
      continue;
    }
    if (counted) {
      EXPECT_EQ(sizes, std::vector<size_t>{}) << "allocated before refusing";
    }
    EXPECT_EQ(texture[step.slot].width, old.width);
    EXPECT_EQ(texture[step.slot].mipmap, old.mipmap);
    EXPECT_EQ(texture[step.slot].pixels, old.pixels);
    EXPECT_EQ(slotbytes(step.slot), oldpixels);
  }
  maxtexturememory = ceiling;
  for (int slot : slots) {
    std::free(texture[slot].pixels);
    texture[slot] = texturetype{};
  }
}

//--------------------------------------------------------------------------- memory
#ifndef _WIN32  // no fork and no getrusage on Windows; the allocation counter covers it
// An 18-byte file that claims the largest texture must not make the loader allocate and fill
// its buffer (1 GiB, 2 GiB with mip levels): the peak memory of a child that loads it grows by
// less than 4 MiB.
TEST(TgaMemory, ShortFileClaimingTheLargestTextureAllocatesNothing) {
  tempfolder folder;
  std::filesystem::create_directory("texture");
  for (int type : {tgatruecolour, tgarunlength}) {
    writewholefile(folder.file("texture/huge.tga"),
                   tgabytes({.type = type, .width = 16384, .height = 16384, .pixels = {}}));
    runresult child = runchild([] {
      windowinfo.opengl = 0;
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      loadtexturetga(testslot, "huge.tga", 1, 0);
      getrusage(RUSAGE_SELF, &after);
      std::printf("%ld\n", after.ru_maxrss - before.ru_maxrss);
      return texture[testslot].width == 0 ? 0 : 1;
    });
    ASSERT_EQ(child.status, 0) << "type " << type << ": the file was taken";
    EXPECT_LT(std::stol(child.out), 4096) << "type " << type << ": KiB of peak memory the load added";
  }
}
#endif

//--------------------------------------------------------------------------- files from ImageMagick and PIL

// A 40x6 image: its first 104 pixels in runs of 13 that cross row ends, the rest all different,
// alpha too, so that the tools' run-length files hold run and raw packets.
constexpr int sourcewidth = 40, sourceheight = 6;
bytes sourceimage() {
  bytes rgba;
  for (int n = 0; n < sourcewidth * sourceheight; ++n) {
    const int id = n < 104 ? n / 13 : n;
    rgba.insert(rgba.end(), {static_cast<unsigned char>(id * 37), static_cast<unsigned char>(id * 11 + 5),
                             static_cast<unsigned char>(id * 3 + 100), static_cast<unsigned char>(40 + id)});
  }
  return rgba;
}

// The source image as the slot must hold it.
bytes sourceslot(bool alpha) {
  bytes want = sourceimage();
  if (!alpha)
    for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
  return want;
}

// Loads a file a tool wrote and checks its header says what the tool was asked for.
void expecttoolfile(const std::string& path, const std::string& what, int type, int depth, int order, bool alpha) {
  const std::string file = readwholefile(path);
  ASSERT_GE(file.size(), 18u) << what;
  ASSERT_EQ(file[2], type) << what;
  ASSERT_EQ(file[16], depth) << what;
  ASSERT_EQ((file[17] >> 4) & 3, order) << what;
  loadtexturetga(testslot, std::filesystem::path(path).filename().string().c_str(), 0, 0);
  ASSERT_EQ(texture[testslot].width, sourcewidth) << what;
  ASSERT_EQ(texture[testslot].height, sourceheight) << what;
  EXPECT_EQ(slotbytes(testslot), sourceslot(alpha)) << what;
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

// Each file, uncompressed and run-length encoded, gives the source image.
TEST_F(TgaLoad, FilesWrittenByImageMagickInEveryOrigin) {
#ifdef _WIN32
  GTEST_SKIP() << "ImageMagick runs on the build machine: its files are read on Linux";
#endif
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick (package imagemagick) is not installed";
  std::string pam = "P7\nWIDTH 40\nHEIGHT 6\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const bytes source = sourceimage();
  writewholefile(folder.file("source.pam"), pam.append(source.begin(), source.end()));
  for (bool alpha : {false, true})
    for (const auto& c : kOrigins)
      for (const char* compression : {"None", "RLE"}) {
        const std::string command = std::string("/usr/bin/convert source.pam ") + (alpha ? "" : "-alpha off ") +
                                    c.transform + " -orient " + c.orient + " -compress " + compression +
                                    " texture/im.tga";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expecttoolfile(folder.file("texture/im.tga"), command, compression[0] == 'R' ? tgarunlength : tgatruecolour,
                       alpha ? 32 : 24, c.order, alpha);
      }
}

// PIL writes the two origins it knows, bottom-left and top-left.
TEST_F(TgaLoad, FilesWrittenByPilInEveryOrigin) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "PIL (package python3-pil) is not installed";
  const bytes source = sourceimage();
  writewholefile(folder.file("source.rgba"), std::string(source.begin(), source.end()));
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "mode, orientation, compression, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]\n"
      "image = Image.frombytes('RGBA', (40, 6), open('source.rgba', 'rb').read()).convert(mode)\n"
      "image.save(out, orientation=orientation, compression=compression or None)\n";
  writewholefile(folder.file("save.py"), script);
  struct {
    int orientation, order;
  } origins[] = {{-1, 0}, {1, 2}};
  for (bool alpha : {false, true})
    for (const auto& o : origins)
      for (const char* compression : {"", "tga_rle"}) {
        const std::string command = std::string("/usr/bin/python3 save.py ") + (alpha ? "RGBA " : "RGB ") +
                                    std::to_string(o.orientation) + " '" + compression + "' texture/pil.tga";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expecttoolfile(folder.file("texture/pil.tga"), command, *compression ? tgarunlength : tgatruecolour,
                       alpha ? 32 : 24, o.order, alpha);
      }
}

}  // namespace
