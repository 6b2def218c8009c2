// listing.cpp: sorted lists of the working directory's files or subfolders by wildcard pattern.
//
// Left out of every list:
//   - names of 32 characters or more: an entry holds 31, and a cut name would name another
//     file or none;
//   - entries whose type cannot be read, such as a symbolic link to nothing: they are neither
//     a file nor a folder that the caller could open.
// An entry's type is asked only for names that pass the cheap tests; a link counts as what it
// points to.
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "platform/platform.h"

namespace {

constexpr size_t entrysize = 32;

// The cheap tests on the name come first; the type is looked up only for names that pass them.
bool keepentry(const char* pattern, folderreader& folder, int directories) {
  const char* name = folder.name;
  if (name[0] == '<' || (directories && name[0] == '.')) return false;
  if (std::strlen(name) >= entrysize) return false;
  if (!checkfilespec(pattern, name)) return false;
  const int isfolder = entryisfolder(folder);
  if (isfolder < 0) return false;
  return (isfolder == 1) == (directories != 0);
}

}  // namespace

void listfiles(const char* pattern, char (*table)[32], int directories) {
  size_t count = 0;
  folderreader folder;
  if (openfolderreader(folder, ".")) {
    while (const char* name = nextfolderentry(folder)) {
      if (!keepentry(pattern, folder, directories)) continue;
      std::memcpy(table[count], name, std::strlen(name) + 1);
      ++count;
    }
    closefolderreader(folder);
  }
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
