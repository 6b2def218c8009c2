// listing.cpp: sorted lists of the working directory's files or subfolders by wildcard pattern.
//
// Left out of every list:
//   - names of 32 characters or more: an entry holds 31, and a cut name would name another
//     file or none;
//   - entries whose type cannot be read, such as a symbolic link to nothing: they are neither
//     a file nor a folder that the caller could open.
// The type comes from readdir where it is known; only links and entries of unknown type are
// looked up with stat, so a link counts as what it points to.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "files/files.h"
#ifdef _WIN32
#include "platform/windows/winplatform.h"
#else
#include <dirent.h>
#endif

namespace {

constexpr size_t entrysize = 32;

enum class entrykind { file, directory, unreadable };

// The tests on the name that every system shares.
bool keepname(const char* pattern, const char* name, int directories) {
  if (name[0] == '<' || (directories && name[0] == '.')) return false;
  if (std::strlen(name) >= entrysize) return false;
  return checkfilespec(pattern, name) != 0;
}

#ifdef _WIN32
// Windows reads each entry's kind with its name; a link counts as what it is marked as.
struct listing {
  const char* pattern;
  char (*table)[32];
  int directories;
  size_t count;
};

void listentry(const char* name, int isfolder, void* context) {
  auto* list = static_cast<listing*>(context);
  if (!keepname(list->pattern, name, list->directories) || isfolder != (list->directories != 0)) return;
  std::memcpy(list->table[list->count], name, std::strlen(name) + 1);
  ++list->count;
}
#else
entrykind kindofentry(const dirent* entry) {
#ifdef _DIRENT_HAVE_D_TYPE
  if (entry->d_type == DT_DIR) return entrykind::directory;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return entrykind::file;
#endif
  struct stat status;
  if (stat(entry->d_name, &status) != 0) return entrykind::unreadable;
  return S_ISDIR(status.st_mode) ? entrykind::directory : entrykind::file;
}

// The cheap tests on the name come first; the type is looked up only for names that pass them.
bool keepentry(const char* pattern, const dirent* entry, int directories) {
  if (!keepname(pattern, entry->d_name, directories)) return false;
  entrykind kind = kindofentry(entry);
  if (kind == entrykind::unreadable) return false;
  return (kind == entrykind::directory) == (directories != 0);
}
#endif

}  // namespace

void listfiles(const char* pattern, char (*table)[32], int directories) {
#ifdef _WIN32
  listing list = {pattern, table, directories, 0};
  windowsreadfolder(listentry, &list);
  size_t count = list.count;
#else
  size_t count = 0;
  if (DIR* folder = opendir(".")) {
    while (const dirent* entry = readdir(folder)) {
      if (!keepentry(pattern, entry, directories)) continue;
      std::memcpy(table[count], entry->d_name, std::strlen(entry->d_name) + 1);
      ++count;
    }
    closedir(folder);
  }
#endif
  table[count][0] = '\0';
  std::qsort(table, count, entrysize, comparestrings);
}

int checkfilespec(const char* pattern, const char* name) {
  size_t i = 0;
  for (size_t j = 0;; ++j) {
    if (pattern[i] == '\0' || name[j] == '\0') return 1;
    if (pattern[i] == name[j]) {
      ++i;
    } else if (pattern[i] == '*') {
      if (pattern[i + 1] == name[j]) i += 2;
    } else {
      return 0;
    }
  }
}

int comparestrings(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
