// walk.cpp: a path walked one name at a time from a folder held open, on POSIX. Each folder on
// the way is opened without following a link, and a link is followed only when neither its owner
// nor the folder it lies in lets another user choose where it leads, the way sudoedit, OpenSSH
// and systemd walk the paths they act on as root. What the walk ends on stays open: every later
// step is taken relative to it, so nothing can be swapped in between.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/walking.h"

namespace {

constexpr int mosthops = 40;  // links followed in one walk, as the kernel allows

// A folder on the way, held open, with what it was when it was opened.
struct step {
  int fd;
  struct stat status;
  std::string shown;    // its path, for the messages
  bool parent = false;  // reached by "..": what lies above it is its own parent, not a folder held
};

bool istrustedowner(uid_t owner) {
  return owner == geteuid() || owner == 0;
}

bool issticky(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0;
}

// Someone besides this user and root may add names to the folder or change them.
bool othersmaywrite(const struct stat& folder) {
  return !istrustedowner(folder.st_uid) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// In a sticky folder of root's or this user's (/tmp), only an entry's owner may rename or
// remove it: the entry is as safe as its owner's own folder would be.
bool keptbyowner(const struct stat& folder) {
  return issticky(folder) && istrustedowner(folder.st_uid);
}

// The links of /proc below its root (a process's root, cwd, exe, fd/N, ...) stand for what that
// process holds open, wherever their words point: in another mount namespace, or for a file since
// renamed or removed, the words name other files. Only the kernel can follow them faithfully, so
// the walk does not. The links in /proc itself (self, thread-self, mounts) are plain words.
bool isprocessesown(const step& folder) {
  return isprocessfolder(folder.fd, folder.status);
}

std::string owner(uid_t uid) {
  return ownername(static_cast<unsigned>(uid));
}

std::string joinedpath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  std::string joined = folder;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// Why the entry at shown, found in folder, is not to be trusted; empty when it may be.
std::string whoplanted(const struct stat& folder, const struct stat& entry, const std::string& shown) {
  const bool link = S_ISLNK(entry.st_mode);
  std::string what = link ? "the symbolic link " : S_ISDIR(entry.st_mode) ? "the folder " : "the file ";
  what += shown;
  if (link && !istrustedowner(entry.st_uid))
    return what + " belongs to " + owner(entry.st_uid) + ", not to you or root";
  if (!S_ISDIR(entry.st_mode) && entry.st_nlink > 1 && (link || othersmaywrite(folder)))
    return what + " of " + owner(entry.st_uid) + " has " + std::to_string(entry.st_nlink) +
           " names (hard links), so another user may have put it there";
  if (!othersmaywrite(folder) || keptbyowner(folder)) return {};
  // A file or folder of the folder's owner was made there; a link may have been moved in by anyone
  // who may write the folder, from wherever its owner made it.
  if (!link && entry.st_uid == folder.st_uid) return {};
  if (!link && !S_ISDIR(entry.st_mode) && istrustedowner(folder.st_uid)) return {};  // one name: made here
  if (!istrustedowner(folder.st_uid))
    return what + " of " + owner(entry.st_uid) + " lies in a folder of " + owner(folder.st_uid) +
           ", who may have put it there";
  return what + " of " + owner(entry.st_uid) + " lies in a folder that others may write, so one of them may have " +
         "put it there";
}

// The names of a path, in order; "." left out, ".." kept.
std::vector<std::string> namesof(const std::string& path) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(at, end - at);
    if (!name.empty() && name != ".") names.push_back(name);
    at = end + 1;
  }
  return names;
}

void closeall(std::vector<step>& steps) {
  for (auto& s : steps)
    if (s.fd >= 0) close(s.fd);
  steps.clear();
}

// The root folder, or the working directory, as the first step.
bool startat(bool fromroot, std::vector<step>& steps) {
  closeall(steps);
  step start{openfolder(AT_FDCWD, fromroot ? "/" : "."), {}, fromroot ? "/" : "."};
  if (start.fd < 0 || fstat(start.fd, &start.status) != 0) {
    if (start.fd >= 0) close(start.fd);
    return false;
  }
  steps.push_back(start);
  return true;
}

}  // namespace

int walkpath(const char* path, heldname& held, std::string& why) {
  releaseheld(held);
  held = heldname{};
  why.clear();
  if (!path || !*path) return ENOENT;
  std::vector<step> steps;
  std::vector<std::string> todo = namesof(path);  // the names still to walk, the next one last
  std::vector<std::string> reversed(todo.rbegin(), todo.rend());
  todo = reversed;
  if (!startat(path[0] == '/', steps)) return errno;
  std::string shown = path[0] == '/' ? "/" : "";
  int hops = 0, error = 0;
  while (!error && !todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    step& here = steps.back();
    if (name == "..") {
      if (steps.size() > 1 && !here.parent) {
        close(here.fd);
        steps.pop_back();
        shown = steps.back().shown;
        continue;
      }
      // Above where the walk began (or above a parent reached so): the folder that holds it, taken
      // as any other folder would be.
    }
    const std::string at = joinedpath(shown, name);
    // The look; a folder or link is then held open, and what is held is what is judged.
    struct stat status;
    if (fstatat(here.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
      if (error == ENOENT && todo.empty()) {
        error = 0;
        held.name = name;
        held.info.kind = kindmissing;
      }
      break;
    }
    int fd = -1;
    if (S_ISDIR(status.st_mode)) {
      fd = openfolder(here.fd, name.c_str());
      if (fd < 0 && (errno == ENOTDIR || errno == ELOOP || errno == ENOENT)) {  // a folder no more: looked at afresh
        todo.push_back(name);
        if (++hops > mosthops) error = ELOOP;
        continue;
      }
      if (fd < 0 || fstat(fd, &status) != 0) {
        error = errno;
        if (fd >= 0) close(fd);
        break;
      }
    }
    why = whoplanted(here.status, status, at);
    if (!why.empty()) {
      if (fd >= 0) close(fd);
      error = -1;
      break;
    }
    if (S_ISLNK(status.st_mode) && isprocessesown(here)) {
      why = "the symbolic link " + at +
            " stands for what a process holds open, which its words do not name; name the file by its own path";
      error = -1;
      break;
    }
    if (S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlinkat(here.fd, name.c_str(), target, sizeof target);
      struct stat again;
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        error = length < 0 ? errno : ENAMETOOLONG;
        break;
      }
      // The link judged is the link read, or the name is looked at afresh.
      if (fstatat(here.fd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != status.st_ino ||
          again.st_dev != status.st_dev || again.st_uid != status.st_uid || again.st_nlink != status.st_nlink) {
        todo.push_back(name);
        if (++hops > mosthops) error = ELOOP;
        continue;
      }
      if (++hops > mosthops) {
        error = ELOOP;
        break;
      }
      const std::string next(target, static_cast<size_t>(length));
      std::vector<std::string> names = namesof(next);
      todo.insert(todo.end(), names.rbegin(), names.rend());
      if (next[0] == '/') {
        if (!startat(true, steps)) error = errno;
        shown.assign(1, '/');
      }
      continue;
    }
    if (S_ISDIR(status.st_mode)) {  // the last name too: the walk then holds the folder itself
      steps.push_back(step{fd, status, at, name == ".."});
      shown = at;
      continue;
    }
    if (!todo.empty()) {
      error = ENOTDIR;
      break;
    }
    held.name = name;
    describestatus(status, held.info);
  }
  if (!error && held.name.empty()) {  // the path names a folder the walk holds
    held.name.assign(1, '.');
    describestatus(steps.back().status, held.info);
  }
  if (error) {
    closeall(steps);
    return error;
  }
  held.folder = lookupfolder{steps.back().fd};
  steps.back().fd = -1;
  closeall(steps);
  return 0;
}

void releaseheld(heldname& held) {
  closelookupfolder(held.folder);
  held.folder = lookupworkingfolder;
}
