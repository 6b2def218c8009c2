// access.cpp: the owner, mode and access list a save's new file takes from the file it replaces,
// on Linux (access lists are extended attributes there).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/linux.h"

namespace {

// The new file takes over the old one's owner, group and mode, so that a save by root (or by a
// member of the file's group) leaves the file readable to those who could read it. Only root may
// give a file away; the others keep at least the group when they belong to it. A group that cannot
// be kept leaves the new file in the saver's own group, for which the old file's group bits were
// never meant: they are dropped.
mode_t givenmode(const heldinfo& old, bool groupkept) {
  const mode_t mode = static_cast<mode_t>(old.mode & 07777);
  return groupkept ? mode : mode & ~(S_ISGID | S_IRWXG);
}

// Returns whether the group was kept.
bool keepownerandmode(int fd, const heldinfo& old) {
  const uid_t owner = static_cast<uid_t>(old.owner);
  const gid_t group = static_cast<gid_t>(old.group);
  if ((owner != geteuid() || group != getegid()) && fchown(fd, owner, group) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // the new file stays this user's, as the saves of any editor do
  }
  struct stat made;
  const bool groupkept = fstat(fd, &made) == 0 && made.st_gid == group;
  fchmod(fd, givenmode(old, groupkept));
  return groupkept;
}

// The old file's access list goes with it, and only that one: a list the folder's default gave the
// new file goes when the old file had none. With a list, the mode's group bits are the list's mask,
// so the mode alone would give the owning group what only the mask allowed. A list that cannot be
// copied (too long, refused, or meant for a group the new file is not in) leaves the new file to
// its owner alone. A file system without access lists has nothing to carry.
constexpr const char* aclattribute = "system.posix_acl_access";

// The old file's access list, read on the file itself: opened in its folder (at, or by its path
// from the working directory) only while it is still the regular file judged, or, where the saver
// may not open it, by its name through the folder's descriptor in /proc. The list's length, or -1
// with errno (ENODATA: the file has none; ENOTSUP: the file system keeps none).
ssize_t readaccesslist(int at, const char* name, const heldinfo& old, char* list, size_t size) {
  struct stat status;
  if (fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  const auto isold = [&] {
    return S_ISREG(status.st_mode) && static_cast<unsigned long long>(status.st_dev) == old.identity[0] &&
           static_cast<unsigned long long>(status.st_ino) == old.identity[1];
  };
  if (!isold()) return errno = ESTALE, -1;
  int fd = openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != EACCES) return -1;
  if (fd < 0) {
    const std::string path = at == AT_FDCWD ? std::string(name) : "/proc/self/fd/" + std::to_string(at) + "/" + name;
    return lgetxattr(path.c_str(), aclattribute, list, size);
  }
  ssize_t length = -1;
  if (fstat(fd, &status) != 0)
    length = -1;
  else if (!isold())
    errno = ESTALE;
  else
    length = fgetxattr(fd, aclattribute, list, size);
  const int error = errno;
  close(fd);
  errno = error;
  return length;
}

// Returns whether the list was kept (or there was none to keep). Anything but a list read whole,
// none on the file or none on the file system counts as a list that cannot be copied.
bool keepaccesslist(int fd, int at, const char* name, const heldinfo& old, bool groupkept) {
  char list[4096];
  ssize_t length = readaccesslist(at, name, old, list, sizeof list);
  if (length < 0 && errno == ENODATA) {
    if (fremovexattr(fd, aclattribute) == 0) fchmod(fd, givenmode(old, groupkept));
    return true;
  }
  if (length < 0 && errno == ENOTSUP) return true;  // no access lists here
  if (groupkept && length >= 0 && fsetxattr(fd, aclattribute, list, static_cast<size_t>(length), 0) == 0) return true;
  fremovexattr(fd, aclattribute);
  fchmod(fd, static_cast<mode_t>(old.mode & 07700));
  return false;
}

std::string groupwords(unsigned group) {
  const struct group* entry = getgrgid(static_cast<gid_t>(group));
  std::string number = "gid " + std::to_string(group);
  return entry && entry->gr_name && *entry->gr_name ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

// What the new file's access lost against the old one's, for the saver's one line; empty: nothing.
std::string narrowedwords(const heldinfo& old, bool groupkept, bool listkept) {
  if (!listkept) return "its access list could not be copied, so the new file is its owner's alone";
  if (!groupkept && (old.mode & S_IRWXG))
    return "you are not in its group " + groupwords(old.group) +
           ", so the new file is in your own group and the group's access is dropped";
  return "";
}

}  // namespace

void keepaccess(int fd, const heldinfo& like, int at, const char* name, std::string* narrowed) {
  const bool groupkept = keepownerandmode(fd, like);
  const bool listkept = keepaccesslist(fd, at, name, like, groupkept);
  if (narrowed) *narrowed = narrowedwords(like, groupkept, listkept);
}

// Nothing else of the mode changes: what the save gave the new file, narrowed or not, holds.
void givebackidbits(int fd, const heldinfo& like) {
  struct stat now;
  if (fstat(fd, &now) != 0) return;
  mode_t bits = 0;
  if ((like.mode & S_ISGID) && now.st_gid == static_cast<gid_t>(like.group)) bits |= S_ISGID;
  if ((like.mode & S_ISUID) && now.st_uid == static_cast<uid_t>(like.owner)) bits |= S_ISUID;
  if (bits & ~now.st_mode) fchmod(fd, (now.st_mode & 07777) | bits);
}
