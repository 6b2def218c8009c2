// files.cpp: the shared stream, the little-endian element readers and writers, and the opening
// of regular files only.
#include <bit>
#include <cstddef>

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

void fwrite2(const void* source, int size, int count, FILE* stream) {
  if (!source || !stream || size <= 0 || count <= 0) return;
  const auto* bytes = static_cast<const unsigned char*>(source);
  for (int element = 0; element < count; element++) {
    const unsigned char* at = bytes + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++) fputc(at[hostindex(i, size)], stream);
  }
}

//--------------------------------------------------------------------------- opening
FILE* openregularfile(const char* path) {
  return openregularstream(lookupworkingfolder, path);
}

FILE* openregularfileat(const char* folder, const char* name) {
  const lookupfolder opened = openlookupfolder(folder);
  FILE* stream = openregularstream(opened, name);
  closelookupfolder(opened);
  return stream;
}

const char* filekind(unsigned mode) {
  return filekindwords(mode);
}
