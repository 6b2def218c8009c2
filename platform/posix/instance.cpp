// instance.cpp: one copy of a program at a time on one settings file, on POSIX desktops: the lock
// on the file's folder. The window of the copy that holds it is marked and brought to the front
// by the desktop's own windows (X11: platform/x11/window.cpp).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix.h"

std::uint32_t heldsettingskey = 0;

namespace {

int lockheld = -1;  // the folder's descriptor while its lock is held

// The folder that holds the file at path, links followed (a link to a file elsewhere is locked
// where that file is), and the file's whole path in it; empty when the folder is not there.
std::string settingsfolder(const char* path, std::string& whole) {
  whole = absolutepath(path);
  if (whole.empty()) {
    const std::string name = path;
    const size_t slash = name.rfind('/');
    const std::string folder = absolutepath(slash == std::string::npos ? "." : name.substr(0, slash + 1).c_str());
    if (folder.empty()) return {};
    whole = folder + (folder == "/" ? "" : "/") + name.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  const size_t slash = whole.rfind('/');
  return slash == 0 ? "/" : whole.substr(0, slash);
}

std::uint32_t keyof(const std::string& whole) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : whole) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

std::uint32_t settingskeyof(const char* path) {
  std::string whole;
  settingsfolder(path, whole);
  return keyof(whole);
}

// A folder is opened for reading by anyone who may list it, whoever owns it, and flock takes no
// write right: two players of a shared game folder see each other's lock, and nothing of the
// settings file's own access changes.
int holdsettingslock(const char* path) {
  std::string whole;
  const std::string folder = settingsfolder(path, whole);
  heldsettingskey = keyof(whole);
  const int fd = folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (lockheld >= 0) close(lockheld);
    lockheld = fd;
    return 1;
  }
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? 0 : 1;
}
