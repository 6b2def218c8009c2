// tgapeak.cpp: the peak memory one TGA load adds to a process, for the benchmark report.
//
// Usage: vantorel-tgapeak NAME MIPMAP, run in a folder whose texture/ holds NAME. Prints
// "before=KiB after=KiB width=W height=H": the process's peak resident memory (VmHWM) before and
// after loadtexturetga into slot 0, and the slot's size (0 x 0 when the file was refused).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vantorel.h"

namespace {

long peakkib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  std::fclose(status);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantorel-tgapeak NAME MIPMAP\n");
    return 2;
  }
  windowinfo.opengl = 0;
  const long before = peakkib();
  loadtexturetga(0, argv[1], std::atoi(argv[2]), 0);
  const long after = peakkib();
  std::printf("before=%ld after=%ld width=%d height=%d\n", before, after, texture[0].width, texture[0].height);
  return before < 0 || after < 0;
}
