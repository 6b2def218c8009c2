// Arbitrary patterns and names through the wildcard test, and through a real listing of a folder
// holding those names. The input is: a mode byte, the pattern, then names, each ended by a zero
// byte. The table handed to the lister has room for exactly the names made plus its end marker.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/files.h"
#include "support.h"

namespace {
std::string folder;

std::vector<std::string> splitnames(const char* text, size_t size) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\0')
      parts.push_back(current), current.clear();
    else
      current += text[i];
  }
  parts.push_back(current);
  return parts;
}

// The names the folder can really hold: no '/', not "." or "..", within the file system's limit.
std::string asfilename(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  if (name.size() > 200) name.resize(200);
  if (name.empty() || name == "." || name == "..") name = "x" + name;
  return name;
}

void checklisting(const std::string& pattern, const std::vector<std::string>& names, int directories) {
  std::string listfolder = folder + "/list";
  std::error_code ignored;
  std::filesystem::remove_all(listfolder, ignored);
  FUZZCHECK(mkdir(listfolder.c_str(), 0755) == 0);
  std::set<std::string> made;
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    std::string path = listfolder + "/" + asfilename(names[i]);
    if (made.count(path)) continue;
    bool asfolder = (i & 1) != 0;
    FUZZCHECK(asfolder ? mkdir(path.c_str(), 0755) == 0 : (fclose(fopen(path.c_str(), "wb")), true));
    made.insert(path);
  }

  size_t entries = made.size() + 1;
  std::unique_ptr<char[][32]> table(new char[entries][32]);
  memset(table.get(), 'z', entries * 32);
  FUZZCHECK(chdir(listfolder.c_str()) == 0);
  FUZZCHECK(listfiles(pattern.c_str(), table.get(), static_cast<int>(entries), directories) <
            static_cast<int>(entries));
  FUZZCHECK(chdir(folder.c_str()) == 0);

  size_t kept = 0;
  while (kept < entries && table[kept][0] != '\0') {
    FUZZCHECK(memchr(table[kept], '\0', 32) != nullptr);
    if (kept > 0) FUZZCHECK(strcmp(table[kept - 1], table[kept]) <= 0);
    ++kept;
  }
  FUZZCHECK(kept < entries);  // the end marker is inside the table
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = enterworkfolder("filespec");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int mode = data[0];
  std::vector<std::string> parts = splitnames(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string pattern = parts[0];
  std::vector<std::string> names(parts.begin() + 1, parts.end());

  FUZZCHECK(checkfilespec("", pattern.c_str()) == 1);
  FUZZCHECK(checkfilespec(pattern.c_str(), "") == 1);
  FUZZCHECK(checkfilespec(pattern.c_str(), pattern.c_str()) == 1);
  for (const std::string& name : names) {
    int result = checkfilespec(pattern.c_str(), name.c_str());
    FUZZCHECK(result == 0 || result == 1);
  }
  if (mode & 1) checklisting(pattern, names, (mode >> 1) & 1);
  return 0;
}
