// gamefolder.cpp: the player's game folder on POSIX: made one folder at a time from the nearest
// one that exists, walked as a save walks and held, each made in the one made before it, so that
// no link swapped in on the way can send them elsewhere; and judged to be the player's own before
// the settings are kept in it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/walking.h"

namespace {

bool isthisuser(unsigned owner) {
  return static_cast<uid_t>(owner) == geteuid();
}

// The permission bits as chmod takes them: "0755".
std::string permissionwords(unsigned mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The folder at path (info: what the walk found, a folder) may hold the player's settings: it is
// theirs and no one else may put files into it. Else why says so, with advice that fits who runs:
// the owner can take the others' rights away; whoever holds the folder above can move it away for
// a new one; anyone else (root given a player's HOME) is in the wrong place, and moving the folder
// would take it from the player it belongs to.
bool maykeepsettingsin(const char* path, const heldinfo& info, std::string& why) {
  if (isthisuser(info.owner) && !(info.mode & (S_IWGRP | S_IWOTH))) return true;
  std::string above = path;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  const size_t slash = above.rfind('/');
  above = slash == std::string::npos ? "." : slash == 0 ? "/" : above.substr(0, slash);
  struct stat parent;
  const bool mayremove = stat(above.c_str(), &parent) == 0 && isthisuser(static_cast<unsigned>(parent.st_uid));
  why = "it belongs to " + ownername(info.owner) + " with mode " + permissionwords(info.mode) +
        "; it must be yours and writable by no one else: ";
  if (isthisuser(info.owner))
    why += "make it yours alone with chmod go-w " + std::string(path);
  else if (mayremove)
    why += "move it away, and a new one is made on the next start";
  else
    why += "run the program as that user, or set XDG_DATA_HOME to a folder of yours";
  return false;
}

// New folders of the player's may be made below the folder at path, the nearest one that exists:
// one that root (or anyone) made in another user's home would lock that user out.
bool maymakefoldersbelow(const char* path, const heldinfo& info, std::string& why) {
  if (isthisuser(info.owner)) return true;
  why = "the folder " + std::string(path) + " above it belongs to " + ownername(info.owner) +
        ", not to you; run the program as that user, or set XDG_DATA_HOME to a folder of yours";
  return false;
}

// A folder on the way that another program made at the moment this start would have made it is
// gone on into only when it is one this user may make folders in (their own): the folders made in
// it would be removed by their paths, through it, if the start failed.
bool maymakefoldersin(const std::string& folder, std::string& why) {
  heldname held;
  int error = walkpath(folder.c_str(), held, why);
  const bool mine = !error && held.info.kind == kindfolder && maymakefoldersbelow(folder.c_str(), held.info, why);
  if (error > 0) why = strerror(error);
  releaseheld(held);
  return mine;
}

}  // namespace

int makeplayerfolders(const char* path, std::vector<std::string>& made, folderreport& report) {
  report = folderreport{};
  report.failed = "make";
  std::vector<std::string> missing;
  std::string above;
  int error = missingfolders(path, missing, above);
  if (!error && missing.empty()) return 1;
  heldname held;
  if (!error) error = walkpath(above.c_str(), held, report.why);
  if (error < 0 || (!error && !maymakefoldersbelow(above.c_str(), held.info, report.why))) {
    releaseheld(held);
    return 0;
  }
  if (!error && held.info.kind != kindfolder) error = ENOTDIR;
  lookupfolder at = held.folder;
  held.folder = lookupworkingfolder;
  auto make = [&](const std::string& folder) {
    int result = makefolderin(at, nameof(folder).c_str());
    if (result == EEXIST && folder != missing.back() && !maymakefoldersin(folder, report.why)) return -1;  // why says
    return result;
  };
  if (!error) error = makeeach(missing, made, make);
  closelookupfolder(at);
  report.error = error;
  return error ? 0 : 1;
}

namespace {

// A folder found: the player's own, then entered as it was judged.
int keepandenter(const char* path, const heldname& held, int enter, folderreport& report) {
  if (!maykeepsettingsin(path, held.info, report.why)) return 0;  // why says whose it is and the remedy
  if (!enter || enterfolder(held.folder)) return 1;
  report.failed = "enter";
  report.error = errno;
  return 0;
}

}  // namespace

int useplayerfolder(const char* path, int enter, folderreport& report) {
  heldname held;
  std::string why;
  const int error = walkpath(path, held, why);
  int ready = 0;
  if (error < 0) {
    report = folderreport{};
    report.why = why;  // refused: which name and whose
  } else if (ready = judgeplayerfolder(error, held.info.kind, enter, report); ready < 0) {
    ready = keepandenter(path, held, enter, report);
  }
  releaseheld(held);
  return ready;
}
