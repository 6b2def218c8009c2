// files.cpp: the calls of POSIX that Emscripten lacks and platform/posix makes: a browser's files
// have no extended attributes, so no access lists to carry over; its random bytes come from the
// browser's cryptographic source, which getentropy reads.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

extern "C" {

ssize_t lgetxattr(const char*, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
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

// At most 256 bytes at a time, which is what getentropy takes.
ssize_t getrandom(void* bytes, size_t count, unsigned) {
  unsigned char* out = static_cast<unsigned char*>(bytes);
  for (size_t done = 0; done < count; done += 256)
    if (getentropy(out + done, count - done < 256 ? count - done : 256) != 0) return -1;
  return static_cast<ssize_t>(count);
}

}  // extern "C"
