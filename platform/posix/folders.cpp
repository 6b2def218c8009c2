// folders.cpp: reading a folder's entries, making folders and rights, on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/walking.h"

//--------------------------------------------------------------------------- reading a folder
int openfolderreader(folderreader& reader, const char* path) {
  reader.folder = path ? path : ".";
  reader.name = nullptr;
  reader.knownkind = -1;
  reader.handle = opendir(reader.folder.c_str());
  return reader.handle ? 1 : 0;
}

// The type comes from readdir where it is known; only links and entries of unknown type are
// looked up, so a link counts as what it points to.
const char* nextfolderentry(folderreader& reader) {
  const dirent* entry = reader.handle ? readdir(static_cast<DIR*>(reader.handle)) : nullptr;
  if (!entry) return reader.name = nullptr;
  reader.knownkind = -1;
#ifdef _DIRENT_HAVE_D_TYPE
  if (entry->d_type == DT_DIR) reader.knownkind = 1;
  if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) reader.knownkind = 0;
#endif
  return reader.name = entry->d_name;
}

int entryisfolder(folderreader& reader) {
  if (!reader.name) return -1;
  if (reader.knownkind >= 0) return reader.knownkind;
  struct stat status;
  const std::string path = reader.folder == "." ? std::string(reader.name) : reader.folder + "/" + reader.name;
  if (stat(path.c_str(), &status) != 0) return -1;
  return S_ISDIR(status.st_mode) ? 1 : 0;
}

void closefolderreader(folderreader& reader) {
  if (reader.handle) closedir(static_cast<DIR*>(reader.handle));
  reader.handle = nullptr;
  reader.name = nullptr;
}

//--------------------------------------------------------------------------- folders and rights
// The umask may have taken every bit of the mode mkdir was given: chmod is not subject to it.
int makefolder(const char* path) {
  if (mkdir(path, 0700) == 0) return chmod(path, 0700) == 0 ? 1 : 0;
  if (errno != EEXIST) return 0;
  struct stat status;
  errno = stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? EEXIST : ENOTDIR;
  return 0;
}

int makefolderin(lookupfolder& folder, const char* name) {
  const int at = static_cast<int>(folder.value);
  const bool fresh = mkdirat(at, name, 0700) == 0;
  if (!fresh && errno != EEXIST) return errno;
  int fd = openfolder(at, name);
  if (fd < 0) return errno == ELOOP ? ENOTDIR : errno;
  // The umask may have taken bits of the mode: the folder itself, by its descriptor, gets them.
  if (const int error = fresh ? makeprivate(fd, at, name) : 0) {
    close(fd);
    return error;
  }
  closelookupfolder(folder);
  folder = lookupfolder{fd};
  return fresh ? 0 : EEXIST;
}

void removefolder(const char* path) {
  rmdir(path);
}

int maywritefolder(const char* path) {
  return access(path, W_OK | X_OK) == 0 ? 1 : 0;
}

int maywritefile(const char* path) {
  return access(path, W_OK) == 0 ? 1 : 0;
}

int changefolder(const char* path) {
  return chdir(path) == 0 ? 1 : 0;
}

int enterfolder(lookupfolder folder) {
  if (folder.value == lookupworkingfolder.value) return 1;
  return fchdir(static_cast<int>(folder.value)) == 0 ? 1 : 0;
}
