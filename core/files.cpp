// files.cpp: the shared stream, the little-endian element readers and writers, and the opening
// of regular files only.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/core.h"
#include "platform/platform.h"

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "byte order must be little or big endian");

FILE* fp = nullptr;

//--------------------------------------------------------------------------- elements
// Byte i of an element counts from the least significant end; this is where it lies in host memory.
static constexpr int hostindex(int i, int size) {
  return std::endian::native == std::endian::little ? i : size - 1 - i;
}

// One byte of the stream; 0xFF past the end, after a read error or without a stream.
static unsigned char readbyte(FILE* stream) {
  if (!stream || feof(stream) || ferror(stream)) return 0xFF;
  int c = fgetc(stream);
  return c == EOF ? 0xFF : static_cast<unsigned char>(c);
}

void fread2(void* destination, int size, int count, FILE* stream) {
  if (!destination || size <= 0 || count <= 0) return;
  auto* bytes = static_cast<unsigned char*>(destination);
  for (int element = 0; element < count; element++) {
    unsigned char* at = bytes + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++) at[hostindex(i, size)] = readbyte(stream);
  }
}

void readelements(void* destination, int size, int count, const unsigned char* bytes, size_t length, size_t& at) {
  if (!destination || size <= 0 || count <= 0) return;
  auto* out = static_cast<unsigned char*>(destination);
  for (int element = 0; element < count; element++) {
    unsigned char* to = out + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++, at++) to[hostindex(i, size)] = at < length ? bytes[at] : 0xFF;
  }
}

void fwrite2(const void* source, int size, int count, FILE* stream) {
  if (!source || !stream || size <= 0 || count <= 0) return;
  const auto* bytes = static_cast<const unsigned char*>(source);
  for (int element = 0; element < count; element++) {
    const unsigned char* at = bytes + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++) fputc(at[hostindex(i, size)], stream);
  }
}

//--------------------------------------------------------------------------- names
size_t utf8length(std::string_view s) {
  const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  unsigned c = byte(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return follows(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    return byte(1) >= low && byte(1) <= high && follows(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    return byte(1) >= low && byte(1) <= high && follows(2) && follows(3) ? 4 : 0;
  }
  return 0;
}

// The characters that reorder the text around them on a terminal line (Unicode's bidirectional
// controls: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), so that a name holding
// them could be read as another name.
static bool isbidicontrol(std::string_view s, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (length == 2) return byte(0) == 0xD8 && byte(1) == 0x9C;
  if (length != 3 || byte(0) != 0xE2) return false;
  if (byte(1) == 0x80) return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
  return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

// A control character of either kind: C0, DEL, or C1 (U+0080 to U+009F, which some terminals
// obey); or a bidirectional control.
static bool iscontrol(std::string_view s, size_t length) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (length == 1) return c < 0x20 || c == 0x7F;
  if (length == 2 && c == 0xC2 && static_cast<unsigned char>(s[1]) < 0xA0) return true;
  return isbidicontrol(s, length);
}

std::string printablename(std::string_view name) {
  static constexpr char named[] = "abtnvfr";  // the escapes of bytes 7 to 13, after a backslash
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    size_t length = utf8length(name.substr(i));
    if (c == '\\' && !ispathseparator('\\')) {
      out += "\\\\";
    } else if (length && !iscontrol(name.substr(i), length)) {
      out.append(name.substr(i, length));
    } else if (c >= 7 && c <= 13) {
      out += '\\';
      out += named[c - 7];
    } else {
      for (size_t k = 0; k < std::max<size_t>(length, 1); k++) {
        const auto b = static_cast<unsigned char>(name[i + k]);
        const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + (b >> 3 & 7)),
                               static_cast<char>('0' + (b & 7))};
        out.append(octal, 4);
      }
    }
    i += std::max<size_t>(length, 1);
  }
  return out;
}

std::string formattedtext(const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int length = vsnprintf(nullptr, 0, format, arguments);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

//--------------------------------------------------------------------------- the player
static void say(telltype kind, const char* format, va_list arguments) {
  std::string line = formattedtext(format, arguments);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  tellplayer(kind, line.c_str());
}

void sayerror(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  say(tellerror, format, arguments);
  va_end(arguments);
}

void saywarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  say(tellwarning, format, arguments);
  va_end(arguments);
}

//--------------------------------------------------------------------------- opening
FILE* openregularfile(const char* path, std::string& refused) {
  filereport report;
  FILE* stream = openfiletoread(path, report);
  refused = report.refused;
  return stream;
}

FILE* openregularfile(const char* path) {
  filereport report;
  return openfiletoread(path, report);
}

FILE* openregularfileat(const char* folder, const char* name) {
  return openfiletoreadin(folder, name);
}
