// files.cpp: the calls of POSIX that Emscripten's file system lacks, which platform/posix/files.cpp
// makes: a browser's files have no extended attributes, so no access lists to carry over.
#include <sys/types.h>

#include <cerrno>

extern "C" {

ssize_t lgetxattr(const char*, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
  errno = ENOTSUP;
  return -1;
}

int fremovexattr(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

}  // extern "C"
