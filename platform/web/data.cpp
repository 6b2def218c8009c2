// data.cpp: the installed data in the player's game folder, in a browser. The game folder is kept
// in IndexedDB, which stores a symbolic link as an empty file, so the page's data files are
// copied in, and copied again when the page brings other bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/walking.h"

namespace {

std::vector<std::string> copiedthisstart;  // the copies and folders this start made, in order

bool readwhole(const char* path, std::vector<unsigned char>& bytes) {
  FILE* stream = fopen(path, "rb");
  if (!stream) return false;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool read = !ferror(stream);
  fclose(stream);
  return read;
}

// The file at path with the bytes given, mode 0644, unless it holds them already.
int copybytes(const char* path, const std::vector<unsigned char>& bytes, std::string& why) {
  std::vector<unsigned char> old;
  fileinfo info;
  if (lookupname(path, info) && info.kind == kindregular && readwhole(path, old) && old == bytes) return 1;
  FILE* stream = fopen(path, "wb");
  if (stream) copiedthisstart.push_back(path);
  const bool written = stream && fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  const int error = errno;
  if (stream && fclose(stream) == 0 && written) {
    chmod(path, 0644);
    return 1;
  }
  why = "cannot copy the data file " + std::string(path) + ": " + strerror(error ? error : EIO);
  return 0;
}

}  // namespace

int linkdata(const char* path, const char* target, std::string& why, const char* shown) {
  const std::string named = shown ? shown : path;
  fileinfo info;
  if (!lookupfile(target, info)) return 0;
  if (info.kind == kindfolder) {
    if (makefolder(path)) {
      copiedthisstart.push_back(path);
    } else if (errno != EEXIST) {
      why = "cannot make the folder " + named + ": " + strerror(errno);
      return 0;
    }
    folderreader reader;
    int done = 1;
    if (openfolderreader(reader, target)) {
      while (const char* name = nextfolderentry(reader))
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
          done &= linkdata((std::string(path) + "/" + name).c_str(), (std::string(target) + "/" + name).c_str(), why,
                           (named + "/" + name).c_str());
      closefolderreader(reader);
    }
    return done;
  }
  std::vector<unsigned char> bytes;
  if (!readwhole(target, bytes)) {
    why = "cannot read the data file " + std::string(target) + ": " + strerror(errno);
    return 0;
  }
  return copybytes(path, bytes, why);
}

// The links to data that is gone are found by what they say, in the game folder's own code; the
// copies of a start that is ready stay.
void removegonedata(const char*) {
  copiedthisstart.clear();
}

// The copies and folders of this start, the last made first: a folder's files before the folder.
void takebackdata() {
  for (auto name = copiedthisstart.rbegin(); name != copiedthisstart.rend(); ++name) {
    fileinfo info;
    if (!lookupname(name->c_str(), info)) continue;
    if (info.kind == kindfolder)
      removefolder(name->c_str());
    else
      removefile(name->c_str());
  }
  copiedthisstart.clear();
}
