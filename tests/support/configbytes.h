// configbytes.h: settings files as bytes, what `vantorel-config show` prints of them, and the state
// of a folder, for the tests of the settings file and its tool.
#pragma once
#include <array>
#include <cstddef>
#include <sstream>
#include <string>

#include "filebytes.h"

// The material colour table a program starts with: two copies of one block of 30, then zeros.
constexpr std::array<float, 96> initialmaterialcolor = [] {
  struct range {
    int first, last;
    float value;
  };
  constexpr range ranges[] = {{0, 5, 0.0f},    {6, 8, 0.35f},  {9, 11, 0.65f},  {12, 14, 0.5f}, {15, 17, 0.25f},
                              {18, 22, 0.65f}, {23, 23, 0.0f}, {24, 25, 0.99f}, {26, 29, 0.0f}};
  std::array<float, 96> table{};
  for (const auto& r : ranges)
    for (int i = r.first; i <= r.last; i++) table[i] = table[30 + i] = r.value;
  return table;
}();

// That table as the file holds it: 96 little-endian floats, 384 bytes.
inline std::string initialmaterialbytes() {
  std::string table;
  for (float v : initialmaterialcolor) table += le32(v);
  return table;
}

// The version number and the seven fields every version starts with: width x 600, 32 bits,
// fullscreen, unshownflag, sound and joystick 0.
inline std::string firstfields(int version, int width = 800) {
  std::string s = le32(version);
  for (int v : {width, 600, 32, 1, 0, 0, 0}) s += le32(v);
  return s;
}

// 96 floats base, base + step, ... little-endian, or big-endian as version 3 repeats them.
inline std::string floattable(float base, bool bigendian, float step = 1.0f) {
  std::string s;
  for (int i = 0; i < 96; i++) s += bigendian ? be32(base + i * step) : le32(base + i * step);
  return s;
}

// file with the 4 bytes at offset replaced.
inline std::string patched(std::string file, std::size_t offset, const std::string& bytes) {
  return file.replace(offset, 4, bytes);
}

// The words after a field's name on its line of `vantorel-config show`, spaces squeezed: "800",
// "1 default".
inline std::string shown(const std::string& output, const std::string& name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, word, rest;
    words >> first;
    if (first != name) continue;
    while (words >> word) rest += (rest.empty() ? "" : " ") + word;
    return rest;
  }
  return "<no line for " + name + ">";
}
