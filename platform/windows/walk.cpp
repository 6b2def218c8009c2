// walk.cpp: a path walked to its last folder, held, on Windows.
#include <cerrno>
#include <cstring>
#include <string>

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
    int error = lookupfile(folder, info);
    if (error) return error;
    if (info.kind != kindfolder) return ENOTDIR;
    held.folder = openlookupfolder(folder);
    if (held.folder.value == lookupworkingfolder.value) return EMFILE;  // no room to hold it
  }
  char at[longestpath];
  if (!heldpath(held.folder, held.name.c_str(), at, sizeof at)) {
    releaseheld(held);
    return ENAMETOOLONG;
  }
  int error = lookupname(at, held.info);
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

int makefolderin(lookupfolder& folder, const char* name) {
  char path[longestpath];
  if (!heldpath(folder, name, path, sizeof path)) return ENAMETOOLONG;
  int error = makefolder(path);
  if (error && error != EEXIST) return error;
  const lookupfolder made = openlookupfolder(path);
  if (made.value == lookupworkingfolder.value) return EMFILE;
  closelookupfolder(folder);
  folder = made;
  return error;
}

void releaseheld(heldname& held) {
  closelookupfolder(held.folder);
  held.folder = lookupworkingfolder;
}
