// handles.cpp: how Linux holds a folder for the walk and for lookups, and what it tells of one:
// opened for lookups alone (O_PATH, which needs only the right to search it), its mode set through
// its descriptor's name in /proc/self/fd (fchmod takes no O_PATH descriptor), and whether it is one
// of /proc's folders of a process. platform/posix/handles.cpp is the same for other systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/posix.h"

int openfolder(int at, const char* name) {
  const int fd = openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != EINVAL) return fd;
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openfollowedfolder(const char* path) {
  const int fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int makeprivate(int fd, int at, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (chmod(self.c_str(), 0700) == 0 || fchmodat(at, name, 0700, 0) == 0) return 0;
  return errno;
}

bool isprocessfolder(int fd, const struct stat& status) {
  constexpr long procfilesystem = 0x9fa0;  // PROC_SUPER_MAGIC
  constexpr ino_t procroot = 1;
  struct statfs system;
  return fstatfs(fd, &system) == 0 && system.f_type == procfilesystem && status.st_ino != procroot;
}
