// handles.cpp: how a POSIX system without Linux's own calls (a browser's file system) holds a
// folder for the walk and for lookups: opened for reading, its mode set through its descriptor,
// and no folder of a process's own to refuse. platform/linux/handles.cpp is Linux's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix.h"

int openfolder(int at, const char* name) {
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openfollowedfolder(const char* path) {
  return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int makeprivate(int fd, int at, const char* name) {
  if (fchmod(fd, 0700) == 0 || fchmodat(at, name, 0700, 0) == 0) return 0;
  return errno;
}

bool isprocessfolder(int, const struct stat&) {
  return false;
}
