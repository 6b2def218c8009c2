// listing.cpp: sorted lists of a folder's files or subfolders by wildcard pattern, into a table of
// the caller's of a known capacity.
//
// Left out of every list:
//   - names of 32 characters or more: an entry holds 31, and a cut name would name another
//     file or none;
//   - entries whose type cannot be read, such as a symbolic link to nothing: they are neither
//     a file nor a folder that the caller could open;
//   - in a table too small for every name, the names that sort last: the table holds the first
//     ones in order, so that the same folder always gives the same list.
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

// A full table of most sorted names takes name in its place when it sorts before the last one,
// which drops out.
void keepsmallest(char (*table)[entrysize], size_t most, const char* name) {
  if (std::strcmp(name, table[most - 1]) >= 0) return;
  size_t at = most - 1;
  while (at > 0 && std::strcmp(table[at - 1], name) > 0) --at;
  std::memmove(table[at + 1], table[at], (most - 1 - at) * entrysize);
  std::memcpy(table[at], name, std::strlen(name) + 1);
}

}  // namespace

int listfolder(const char* path, const char* pattern, char (*table)[32], int capacity, int directories) {
  if (!table || capacity <= 0) return 0;
  const size_t most = static_cast<size_t>(capacity) - 1;  // the end marker takes the last entry
  size_t count = 0;
  bool sorted = true;
  folderreader folder;
  if (most > 0 && openfolderreader(folder, path && *path ? path : ".")) {
    while (const char* name = nextfolderentry(folder)) {
      if (!keepentry(pattern, folder, directories)) continue;
      if (count < most) {
        std::memcpy(table[count++], name, std::strlen(name) + 1);
        sorted = false;
        continue;
      }
      if (!sorted) std::qsort(table, count, entrysize, comparestrings);
      sorted = true;
      keepsmallest(table, most, name);
    }
    closefolderreader(folder);
  }
  if (!sorted) std::qsort(table, count, entrysize, comparestrings);
  table[count][0] = '\0';
  return static_cast<int>(count);
}

int listfiles(const char* pattern, char (*table)[32], int capacity, int directories) {
  return listfolder(".", pattern, table, capacity, directories);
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
