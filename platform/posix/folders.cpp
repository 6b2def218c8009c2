// folders.cpp: reading a folder's entries, making folders, rights and links to data, on POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// The folder part of a path to a file; empty when the path names no folder.
std::string parentof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
// mkdir -p with mode 0700 for every folder it makes.
int makefolders(const char* path) {
  const std::string folder = path;
  struct stat status;
  if (stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  std::string parent = parentof(folder);
  if (!parent.empty() && parent != folder) {
    int error = makefolders(parent.c_str());
    if (error) return error;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

int maywritefolder(const char* path) {
  return access(path, W_OK | X_OK) == 0 ? 1 : 0;
}

int maywritefile(const char* path) {
  return access(path, W_OK) == 0 ? 1 : 0;
}

int changefolder(const char* path) {
  return chdir(path) == 0 ? 0 : errno;
}

// A file or a working link at path is kept; a dangling link (an older install) is pointed at target.
int linkdata(const char* path, const char* target, const char* program) {
  struct stat status;
  if (lstat(path, &status) == 0) {
    if (!S_ISLNK(status.st_mode) || stat(path, &status) == 0) return 1;
    if (unlink(path) != 0) {
      fprintf(stderr, "%s: cannot replace the link %s: %s\n", program, path, strerror(errno));
      return 0;
    }
  }
  if (symlink(target, path) == 0) return 1;
  fprintf(stderr, "%s: cannot link %s to %s: %s\n", program, path, target, strerror(errno));
  return 0;
}
