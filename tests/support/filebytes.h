// filebytes.h: little- and big-endian numbers as the bytes of a file, both ways, for tests.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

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

// The little-endian 32-bit integer or float at offset (std::out_of_range past the end).
inline std::int32_t intat(const std::string& file, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(file.at(offset + i));
  return static_cast<std::int32_t>(v);
}
inline float floatat(const std::string& file, std::size_t offset) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(intat(file, offset)));
}
