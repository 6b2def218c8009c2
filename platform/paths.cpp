// paths.cpp: the words for what a name is, the parts of a path, the folders a game folder lacks
// and the judgement of what stands at the player's folder, the same on every system.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/walking.h"

namespace {

// Where the last folder of a path ends; npos when the path names no folder.
size_t lastseparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; i--)
    if (ispathseparator(path[i - 1])) return i - 1;
  return std::string::npos;
}

}  // namespace

std::string folderof(const std::string& path) {
  size_t slash = lastseparator(path);
  if (slash == std::string::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  size_t slash = lastseparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* filekindwords(const fileinfo& info) {
  switch (info.kind) {
    case kindregular:
      return "a regular file";
    case kindfolder:
      return "a folder";
    case kindlink:
      return "a symbolic link";
    case kindfifo:
      return "a FIFO";
    case kindcharacterdevice:
      return "a character device";
    case kindblockdevice:
      return "a block device";
    case kindsocket:
      return "a socket";
    default:
      return "not a file";
  }
}

int missingfolders(const std::string& folder, std::vector<std::string>& missing, std::string& above) {
  for (std::string at = folder;;) {
    fileinfo info;
    int error = lookupfile(at.c_str(), info) ? 0 : errno;
    if (!error) {
      above = at;
      return info.kind == kindfolder ? 0 : ENOTDIR;
    }
    if (error != ENOENT) return error;
    missing.insert(missing.begin(), at);
    std::string parent = folderof(at);
    if (parent.empty() || parent == at) return ENOENT;
    at = parent;
  }
}

void removefolders(const std::vector<std::string>& made) {
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) removefolder(folder->c_str());
}

int judgeplayerfolder(int error, filekindtype kind, int enter, folderreport& report) {
  report = folderreport{};
  report.failed = "use";
  if (error == ENOENT || (!error && kind == kindmissing)) {
    report.missing = 1;
    report.error = enter ? ENOENT : 0;  // with enter: taken away since it was made
    return enter ? 0 : 1;
  }
  if (error) return report.error = error, 0;
  if (kind == kindfolder) return -1;
  report.failed = "make";
  report.error = ENOTDIR;
  return 0;
}

int makeeach(const std::vector<std::string>& missing, std::vector<std::string>& made,
             const std::function<int(const std::string& folder)>& make) {
  int error = 0;
  for (size_t i = 0; i < missing.size() && !error; i++) {
    error = make(missing[i]);
    if (!error) made.push_back(missing[i]);
    if (error == EEXIST) error = 0;
  }
  if (!error) return 0;
  removefolders(made);
  made.clear();
  return error;
}
