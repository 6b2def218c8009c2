// filebytes.h: little- and big-endian numbers as the bytes of a file, both ways, for tests.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string le32(std::uint32_t v) {
  return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}
inline std::string le32(int v) {
  return le32(static_cast<std::uint32_t>(v));
}
inline std::string le32(float v) {
  return le32(std::bit_cast<std::uint32_t>(v));
}
inline std::string be32(float v) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
  return {char(b >> 24 & 0xFF), char(b >> 16 & 0xFF), char(b >> 8 & 0xFF), char(b & 0xFF)};
}

// The little-endian 32-bit integer, 16-bit integer or float at offset (std::out_of_range past the end).
inline std::int32_t intat(const std::string& file, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(file.at(offset + i));
  return static_cast<std::int32_t>(v);
}
inline std::uint16_t shortat(const std::string& file, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(file.at(offset)) |
                                    static_cast<unsigned char>(file.at(offset + 1)) << 8);
}
inline float floatat(const std::string& file, std::size_t offset) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(intat(file, offset)));
}

constexpr int tgatruecolour = 2;  // TGA image types: uncompressed
constexpr int tgarunlength = 10;  // and run-length encoded

// The start of a true-colour TGA file of the given image type: the 18-byte header, fields
// little-endian, then the parts the loader skips, as given: the image id (its length goes to
// byte 0) and a colour map of colormaplength entries of colormapbits each.
inline std::string tgaheader(int type, int width, int height, int depth, int descriptor, const std::string& id = {},
                             int colormaplength = 0, int colormapbits = 0, const std::string& colormap = {}) {
  std::string header(18, '\0');
  header[0] = static_cast<char>(id.size());
  header[1] = static_cast<char>(colormaplength ? 1 : 0);
  header[2] = static_cast<char>(type);
  header[5] = static_cast<char>(colormaplength & 0xFF);
  header[6] = static_cast<char>(colormaplength >> 8);
  header[7] = static_cast<char>(colormapbits);
  header[12] = static_cast<char>(width & 0xFF);
  header[13] = static_cast<char>(width >> 8);
  header[14] = static_cast<char>(height & 0xFF);
  header[15] = static_cast<char>(height >> 8);
  header[16] = static_cast<char>(depth);
  header[17] = static_cast<char>(descriptor);
  return header + id + colormap;
}

// A 24-bit BMP file as the format lays it out, one byte at a time: the 54-byte header, then the
// rows of the width x height RGBA pixels bottom first, each pixel blue, green, red, each row
// padded with zeros to rowbytes.
inline std::vector<unsigned char> bmpfile(const unsigned char* rgba, int width, int height, std::size_t rowbytes) {
  std::vector<unsigned char> file = {'B', 'M'};
  auto put16 = [&file](std::uint32_t v) {
    file.push_back(static_cast<unsigned char>(v & 0xFF));
    file.push_back(static_cast<unsigned char>(v >> 8 & 0xFF));
  };
  auto put32 = [&put16](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const auto image = static_cast<std::uint32_t>(rowbytes * static_cast<std::size_t>(height));
  put32(54 + image);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(image);
  for (int i = 0; i < 4; ++i) put32(0);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = file.size();
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
      file.insert(file.end(), {p[2], p[1], p[0]});
    }
    file.resize(row + rowbytes, 0);
  }
  return file;
}
