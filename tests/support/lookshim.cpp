// lookshim.cpp: the looks of lookshim.h, answered truly and followed by the armed swap.
#include "lookshim.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {
bool armed = false;
bool done = false;
std::string armedname;
std::function<void()> armedswap;

template <class F>
F real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) abort();
  return reinterpret_cast<F>(symbol);
}

// After a look at path: the swap, when it was armed for this path. The swap's own looks pass.
void afterlook(const char* path) {
  if (!armed || !path || armedname != path) return;
  armed = false;
  armedswap();
  done = true;
}
}  // namespace

void swapafterlook(const std::string& name, const std::function<void()>& swap) {
  armedname = name;
  armedswap = swap;
  done = false;
  armed = true;
}
bool swapdone() {
  return done;
}
void disarmswap() {
  armed = false;
}

extern "C" {
int fstatat(int folder, const char* path, struct stat* info, int flags) noexcept {
  static auto next = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
  int result = next(folder, path, info, flags);
  afterlook(path);
  return result;
}

int lstat(const char* path, struct stat* info) noexcept {
  static auto next = real<int (*)(const char*, struct stat*)>("lstat");
  int result = next(path, info);
  afterlook(path);
  return result;
}
}
