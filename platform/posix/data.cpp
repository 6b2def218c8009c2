// data.cpp: the installed data in a player's game folder, on POSIX: the links that lead from the
// game folder to the data files, and those that an update left leading nowhere.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/walking.h"

// Whether path is a symbolic link to target.
static bool linksto(const char* path, const char* target) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(path, buffer, sizeof buffer);
  return n > 0 && static_cast<size_t>(n) == strlen(target) && memcmp(buffer, target, static_cast<size_t>(n)) == 0;
}

// A file or a working link at path is kept; a dangling link (an older install) is pointed at target.
int linkdata(const char* path, const char* target, std::string& why, const char* shown) {
  const std::string named = shown ? shown : path;
  struct stat status;
  if (lstat(path, &status) == 0) {
    if (!S_ISLNK(status.st_mode) || stat(path, &status) == 0) return 1;
    if (unlink(path) != 0 && errno != ENOENT) {
      why = "cannot replace the link " + named + ": " + strerror(errno);
      return 0;
    }
  }
  if (symlink(target, path) == 0 || (errno == EEXIST && linksto(path, target))) return 1;
  why = "cannot link " + named + " to " + target + ": " + strerror(errno);
  return 0;
}

// The links that lead to installed data by its own name and now to nothing; nothing else in the
// player's folder is touched.
void removegonedata(const char* installed) {
  DIR* folder = opendir(".");
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    struct stat status;
    if (lstat(entry->d_name, &status) != 0 || !S_ISLNK(status.st_mode)) continue;
    if (!linksto(entry->d_name, (std::string(installed) + "/" + entry->d_name).c_str())) continue;
    if (stat(entry->d_name, &status) != 0 && errno == ENOENT) unlink(entry->d_name);
  }
  closedir(folder);
}

// A first start's links, in the folder it made; nothing else is in it.
void takebackdata() {
  DIR* folder = opendir(".");
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    struct stat status;
    if (lstat(entry->d_name, &status) == 0 && S_ISLNK(status.st_mode)) unlink(entry->d_name);
  }
  closedir(folder);
}
