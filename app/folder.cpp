// folder.cpp: the program's working directory is the folder that holds it.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/app.h"

namespace {

// The folder part of a path to a file; empty when the path names no folder.
std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string executablepath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};  // missing or cut short
  return std::string(buffer, static_cast<size_t>(n));
}

// argv[0] as started: only a name with a folder in it says where the program lies.
std::string startedpath(const char* argv0) {
  if (!argv0) return {};
  char resolved[PATH_MAX];
  if (!realpath(argv0, resolved)) return {};
  return resolved;
}

}  // namespace

// The data files lie beside the program; when neither way finds it the working directory stays.
void changetoexefolder(const char* argv0) {
  std::string folder = folderof(executablepath());
  if (folder.empty() && argv0 && std::string(argv0).find('/') != std::string::npos)
    folder = folderof(startedpath(argv0));
  if (folder.empty()) return;
  if (chdir(folder.c_str()) != 0) return;  // an unreachable folder leaves the one it was started in
}
