// support.cpp: working folder, files and an offscreen context for the harnesses.
#include "support.h"

#include <GL/osmesa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {
std::string workfolder;
void removeworkfolder() {
  std::error_code ignored;
  // The name stays empty until enterworkfolder has succeeded, and then there is nothing to remove.
  if (!workfolder.empty()) std::filesystem::remove_all(workfolder, ignored);
}
}  // namespace

const std::string& enterworkfolder(const char* harness) {
  std::string base = std::filesystem::temp_directory_path().string() + "/vantorelfuzz-" + harness + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()) || chdir(name.data()) != 0) {
    perror("fuzz: cannot make a working folder");
    abort();
  }
  workfolder = name.data();
  atexit(removeworkfolder);
  return workfolder;
}

void writefile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = fopen(name, "wb");
  // An empty input skips fwrite but still leaves an empty file; fclose is checked because buffered
  // bytes may fail only when flushed.
  if (!file || (size && fwrite(data, 1, size, file) != size) || fclose(file) != 0) {
    perror(name);
    abort();
  }
}

bool makefuzzglcontext() {
  // Static because OpenGL keeps drawing into this memory after the function returns.
  static std::vector<unsigned char> colour(64 * 64 * 4);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 0, nullptr);
  if (!context || !OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_BYTE, 64, 64)) return false;
  return true;
}

// Lowest byte first on every host: 0x34, 0x12 give 0x1234, and 0x34 alone gives 0x34. More than 4
// bytes would shift past the 32-bit value.
uint32_t inputreader::take(int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint32_t b = 0;
    if (size) b = *data++, --size;
    value |= b << (8 * i);
  }
  return value;
}

void fuzzfailed(const char* condition, const char* file, int line) {
  fprintf(stderr, "%s:%d: expectation failed: %s\n", file, line, condition);
  // Aborting makes the fuzzer report the current input as a crash.
  abort();
}

// The offscreen context lives until the process ends, and so does what OpenGL allocated for it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n";
}
