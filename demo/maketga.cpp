// maketga: writes the demo's data into the given folder: its textures, uncompressed TGA files,
// 64x64 in texture/ and 32x32 in texturelow/ (for Low Texture Detail),
//   brick.tga    24 bits, rows stored bottom up
//   checker.tga  24 bits, rows stored top down
//   glass.tga    32 bits with 8 alpha bits, rows bottom up, with an image ID to skip
// each with a white square in its top-left corner, so a texture drawn the wrong way round shows;
// and its sounds in sound/, 16-bit mono WAV files at 22050 Hz, a tenth of a second each:
//   open.wav     a rising tone, played when a text box opens
//   close.wav    a falling one, played when it closes
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int side = 64;

struct rgba {
  uint8_t r, g, b, a;
};

// x from the left edge, y from the top edge.
using shader = rgba (*)(int x, int y);

bool cornermark(int x, int y) {
  return x < 8 && y < 8;
}

rgba brick(int x, int y) {
  if (cornermark(x, y)) return {255, 255, 255, 255};
  const int row = y / 8;
  const int shifted = x + (row % 2) * 8;
  if (y % 8 == 7 || shifted % 16 == 15) return {200, 196, 186, 255};  // mortar
  const int shade = ((row * 7 + shifted / 16 * 13) % 5) * 10;         // each brick a little different
  return {static_cast<uint8_t>(150 + shade), static_cast<uint8_t>(60 + shade / 2), 40, 255};
}

rgba checker(int x, int y) {
  if (cornermark(x, y)) return {255, 255, 255, 255};
  if ((x / 8 + y / 8) % 2) return {40, 60, 200, 255};
  return {230, 200, 40, 255};
}

rgba glass(int x, int y) {
  if (cornermark(x, y)) return {255, 255, 255, 255};
  const int edge = std::min(std::min(x, side - 1 - x), std::min(y, side - 1 - y));
  if (edge < 4) return {60, 120, 140, 255};  // opaque frame
  return {150, 220, 255, static_cast<uint8_t>(60 + edge * 3)};
}

struct tgafile {
  const char* name;
  shader colour;
  int depth;       // 24 or 32
  bool topdown;    // pixel order 2 instead of 0
  const char* id;  // image ID written after the header
};

constexpr std::array<tgafile, 3> files = {{
    {"brick.tga", brick, 24, false, ""},
    {"checker.tga", checker, 24, true, ""},
    {"glass.tga", glass, 32, false, "vantorel demo glass"},
}};

void put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

std::vector<uint8_t> encode(const tgafile& file, int size) {
  std::vector<uint8_t> out;
  const size_t idlength = std::strlen(file.id);
  out.push_back(static_cast<uint8_t>(idlength));
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  put16(out, 0);     // colour map: first entry, length, entry size
  put16(out, 0);
  out.push_back(0);
  put16(out, 0);  // origin
  put16(out, 0);
  put16(out, size);
  put16(out, size);
  out.push_back(static_cast<uint8_t>(file.depth));
  const int alphabits = file.depth == 32 ? 8 : 0;
  out.push_back(static_cast<uint8_t>(alphabits | (file.topdown ? 0x20 : 0)));
  out.insert(out.end(), file.id, file.id + idlength);
  for (int row = 0; row < size; row++) {
    const int y = file.topdown ? row : size - 1 - row;
    for (int x = 0; x < size; x++) {
      const rgba p = file.colour(x * side / size, y * side / size);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
      if (file.depth == 32) out.push_back(p.a);
    }
  }
  return out;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, static_cast<int>(value & 0xFFFF));
  put16(out, static_cast<int>(value >> 16));
}

// A tone gliding from one pitch to another, faded in and out so that it does not click.
std::vector<uint8_t> tone(double fromhz, double tohz) {
  constexpr int rate = 22050, frames = rate / 10;
  std::vector<uint8_t> out;
  for (const char* tag : {"RIFF"}) out.insert(out.end(), tag, tag + 4);
  put32(out, 36 + frames * 2);
  for (const char* tag : {"WAVE", "fmt "}) out.insert(out.end(), tag, tag + 4);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, rate);
  put32(out, rate * 2);
  put16(out, 2);
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, frames * 2);
  double phase = 0.0;
  for (int i = 0; i < frames; i++) {
    const double t = static_cast<double>(i) / frames;
    phase += 2.0 * 3.14159265358979 * (fromhz + (tohz - fromhz) * t) / rate;
    const double envelope = std::min(1.0, std::min(t, 1.0 - t) * 10.0);
    put16(out, static_cast<int>(std::lround(std::sin(phase) * envelope * 12000.0)) & 0xFFFF);
  }
  return out;
}

// Writes beside the target and renames, so an interrupted build never leaves half a file.
bool writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "maketga: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "maketga: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maketga FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const char* sub : {"/texture", "/texturelow", "/sound"}) {
    std::error_code error;
    std::filesystem::create_directories(folder + sub, error);
    if (error) {
      std::fprintf(stderr, "maketga: cannot make %s%s: %s\n", argv[1], sub, error.message().c_str());
      return 1;
    }
  }
  for (const tgafile& file : files) {
    if (!writefile(folder + "/texture/" + file.name, encode(file, side))) return 1;
    if (!writefile(folder + "/texturelow/" + file.name, encode(file, side / 2))) return 1;
  }
  if (!writefile(folder + "/sound/open.wav", tone(660.0, 990.0))) return 1;
  return writefile(folder + "/sound/close.wav", tone(990.0, 660.0)) ? 0 : 1;
}
