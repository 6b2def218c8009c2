// support.h: what every fuzzing harness needs around the framework call it fuzzes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A fresh folder under the temporary directory that becomes the working directory for the
// whole run; removed again when the process ends normally.
const std::string& enterworkfolder(const char* harness);
void writefile(const char* name, const uint8_t* data, size_t size);  // replaces the file, aborts on failure
bool makefuzzglcontext();  // small offscreen OpenGL context, current on return

// Reads fixed-size values off the front of the input, zero once it is used up.
struct inputreader {
  const uint8_t* data;
  size_t size;
  uint32_t byte() { return take(1); }
  uint32_t word() { return take(2); }
  uint32_t dword() { return take(4); }
  uint64_t qword() { return take(4) | (uint64_t{take(4)} << 32); }
  uint32_t take(int bytes);
};

// Stops the run with a message when an expectation on the framework's result fails.
#define FUZZCHECK(condition) ((condition) ? (void)0 : fuzzfailed(#condition, __FILE__, __LINE__))
[[noreturn]] void fuzzfailed(const char* condition, const char* file, int line);
