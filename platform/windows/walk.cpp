// walk.cpp: a path walked to its last folder, held, and the player's game folder, on Windows.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/walking.h"
#include "platform/windows/windowsapi.h"

// Windows has no owners to compare and the framework makes no links here: the walk holds the
// last folder of the path by its name and looks the last name up in it.
// Every buffer is fixed: a walk allocates nothing beyond a long last name.
int walkpath(const char* path, heldname& held, std::string& why) {
  releaseheld(held);
  held = heldname{};
  why.clear();
  if (!path || !*path) return ENOENT;
  const size_t length = strlen(path);
  size_t cut = length;
  while (cut > 0 && !ispathseparator(path[cut - 1])) cut--;
  held.name = cut < length ? path + cut : ".";
  if (cut > 0) {
    char folder[longestpath];
    size_t end = cut;
    if (end > 1 && !(end == 3 && path[1] == ':')) end--;  // the separator goes, but for a root
    if (end >= sizeof folder) return ENAMETOOLONG;
    memcpy(folder, path, end);
    folder[end] = '\0';
    fileinfo info;
    if (!lookupfile(folder, info)) return errno;
    if (info.kind != kindfolder) return ENOTDIR;
    held.folder = openlookupfolder(folder);
    if (held.folder.value == lookupworkingfolder.value) return EMFILE;  // no room to hold it
  }
  char at[longestpath];
  if (!heldpath(held.folder, held.name.c_str(), at, sizeof at)) {
    releaseheld(held);
    return ENAMETOOLONG;
  }
  int error = lookupname(at, held.info) ? 0 : errno;
  if (error == ENOENT) return 0;
  if (!error && held.info.kind == kindfolder && held.name != ".") {  // the walk holds the folder itself
    releaseheld(held);
    held.folder = openlookupfolder(at);
    held.name = ".";
    if (held.folder.value == lookupworkingfolder.value) error = EMFILE;
  }
  if (error) releaseheld(held);
  return error;
}

void releaseheld(heldname& held) {
  closelookupfolder(held.folder);
  held.folder = lookupworkingfolder;
}

// A player's files and folders are the player's by their access lists, which the profile keeps
// private, and Windows' links are made by administrators and developers: there are no owners to
// compare, and each folder is made by its path.
int makeplayerfolders(const char* path, std::vector<std::string>& made, folderreport& report) {
  report = folderreport{};
  report.failed = "make";
  std::vector<std::string> missing;
  std::string above;
  int error = missingfolders(path, missing, above);
  if (!error)
    error = makeeach(missing, made, [](const std::string& folder) { return makefolder(folder.c_str()) ? 0 : errno; });
  report.error = error;
  return error ? 0 : 1;
}

int useplayerfolder(const char* path, int enter, folderreport& report) {
  fileinfo info;
  const int error = lookupfile(path, info) ? 0 : errno;
  if (const int judged = judgeplayerfolder(error, info.kind, enter, report); judged >= 0) return judged;
  if (enter && !changefolder(path)) {
    report.failed = "enter";
    report.error = errno;
    return 0;
  }
  return 1;
}
