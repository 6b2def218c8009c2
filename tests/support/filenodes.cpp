// filenodes.cpp: nodes of every kind made in a test's own folder, never the system's.
#include "filenodes.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tempfolder.h"

namespace {

// Makes file-system nodes by kind and describes what lies in a folder as sorted text, so that
// descriptions taken before and after can be compared as strings. Making a node reports failure by
// false with errno set. The descriptions rest on lstat, so a link is described itself and not as
// what it points to.
bool makesocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The ending zero needs a byte too, so a path as long as sun_path is already refused.
  if (path.size() >= sizeof address.sun_path) return errno = ENAMETOOLONG, false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the socket's name stays
  return made;
}

}  // namespace

bool makenode(const std::string& kind, const std::string& path) {
  const char* p = path.c_str();
  if (kind == "folder") return mkdir(p, 0755) == 0;
  if (kind == "fifo") return mkfifo(p, 0644) == 0;
  if (kind == "socket") return makesocket(path);
  // The umask still cuts the mode: under 022, 0666 becomes 0644.
  if (kind == "null device") return mknod(p, S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (kind == "full device") return mknod(p, S_IFCHR | 0666, makedev(1, 7)) == 0;
  if (kind == "random device") return mknod(p, S_IFCHR | 0666, makedev(1, 9)) == 0;
  if (kind == "block device") return mknod(p, S_IFBLK | 0600, makedev(7, 0)) == 0;  // never opened
  errno = EINVAL;
  return false;
}

std::string entrystate(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return path + " missing";
  std::string state = path + " mode " + std::to_string(info.st_mode) + " inode " + std::to_string(info.st_ino) +
                      " owner " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " device " +
                      std::to_string(info.st_rdev);
  if (S_ISLNK(info.st_mode)) state += " -> " + std::filesystem::read_symlink(path).string();
  // Only regular files are read, since opening a FIFO would wait for a writer and the full device
  // gives zeros without end.
  if (S_ISREG(info.st_mode)) state += " bytes " + readwholefile(path);
  return state;
}

std::string folderstate(const std::string& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    lines.push_back(entrystate(entry.path().string()));
  // The iterator promises no order, so without sorting an untouched folder could give two
  // different texts.
  std::sort(lines.begin(), lines.end());
  std::string state;
  for (const auto& line : lines) state += line + "\n";
  return state;
}

std::vector<std::string> dotnames(const std::string& folder) {
  std::vector<std::string> names;
  // Folders with a dot name are entered as well, but a plain name inside one is not listed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string()[0] == '.')
      names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}
