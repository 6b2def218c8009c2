// folders.cpp: reading a folder's entries, making folders, rights and the data of the player's
// game folder, on Windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

namespace {

struct search {
  HANDLE handle;
  WIN32_FIND_DATAW entry;
  bool pending;  // entry holds the first name, not given yet
  std::string name;
};

bool exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

//--------------------------------------------------------------------------- reading a folder
int openfolderreader(folderreader& reader, const char* path) {
  reader.folder = path && *path ? path : ".";
  reader.name = nullptr;
  reader.knownkind = -1;
  reader.handle = nullptr;
  wchar_t pattern[longestpath];
  if (!windowspath((reader.folder + "/*").c_str(), pattern, longestpath)) return 0;
  auto* s = new search{};
  s->handle = FindFirstFileW(pattern, &s->entry);
  if (s->handle == INVALID_HANDLE_VALUE) {
    delete s;
    return 0;
  }
  s->pending = true;
  reader.handle = s;
  return 1;
}

// The kind comes with each name; only a link (a reparse point) is looked up, so that one to
// nothing is neither a file nor a folder.
const char* nextfolderentry(folderreader& reader) {
  auto* s = static_cast<search*>(reader.handle);
  if (!s) return reader.name = nullptr;
  if (!s->pending && !FindNextFileW(s->handle, &s->entry)) return reader.name = nullptr;
  s->pending = false;
  s->name = utf8path(s->entry.cFileName);
  const DWORD attributes = s->entry.dwFileAttributes;
  reader.knownkind = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? -1 : (attributes & FILE_ATTRIBUTE_DIRECTORY ? 1 : 0);
  return reader.name = s->name.c_str();
}

int entryisfolder(folderreader& reader) {
  if (!reader.name) return -1;
  if (reader.knownkind >= 0) return reader.knownkind;
  fileinfo info;
  const std::string path = reader.folder + "/" + reader.name;
  if (lookupfile(path.c_str(), info) != 0) return -1;
  return info.kind == kindfolder ? 1 : 0;
}

void closefolderreader(folderreader& reader) {
  if (auto* s = static_cast<search*>(reader.handle)) {
    FindClose(s->handle);
    delete s;
  }
  reader.handle = nullptr;
  reader.name = nullptr;
}

//--------------------------------------------------------------------------- folders and rights
// A folder under the player's profile has the profile's access list, the player's alone.
int makefolder(const char* path) {
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath)) return ENAMETOOLONG;
  if (CreateDirectoryW(wide, nullptr)) return 0;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return lasterror();
  DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EEXIST : ENOTDIR;
}

void removefolder(const char* path) {
  wchar_t wide[longestpath];
  if (windowspath(path, wide, longestpath)) RemoveDirectoryW(wide);
}

// Write rights on Windows are a matter of access lists (and of the redirection Windows applies
// to old programs), which no attribute tells: a file is made there and goes when it is closed.
int maywritefolder(const char* path) {
  wchar_t wide[longestpath];
  if (!windowspath((std::string(path) + "/.vantorel-write-probe").c_str(), wide, longestpath)) return 0;
  HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int maywritefile(const char* path) {
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath)) return 0;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return 0;
  HANDLE file = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

// SetCurrentDirectoryW takes no \\?\ path: a long working folder is for a system with long paths on.
int changefolder(const char* path) {
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath, false)) return ENAMETOOLONG;
  return SetCurrentDirectoryW(wide) ? 0 : lasterror();
}

// The player's folder gets its own copy of each data file and folder it lacks. A copy needs no
// rights beyond the player's own and works across volumes; the links do not always: a hard link
// to a file in Program Files is refused to a user who may not write that file, and must lie on
// the same volume; a symbolic link needs a privilege or developer mode; a junction serves
// folders only. The data is small (the font and the icon, a few textures), so copying costs
// little. A file the player puts there is kept.
int linkdata(const char* path, const char* target, std::string& why, const char* shown) {
  const std::string named = shown ? shown : path;
  wchar_t copy[longestpath], original[longestpath];
  if (!windowspath(path, copy, longestpath) || !windowspath(target, original, longestpath)) {
    why = "cannot copy " + std::string(target) + " to " + named + ": " + strerror(ENAMETOOLONG);
    return 0;
  }
  if (exists(copy)) return 1;
  DWORD attributes = GetFileAttributesW(original);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    int error = makefolder(path);
    if (error && error != EEXIST) {
      why = "cannot make the folder " + named + ": " + strerror(error);
      return 0;
    }
    folderreader reader;
    int done = 1;
    if (openfolderreader(reader, target)) {
      while (const char* name = nextfolderentry(reader))
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
            !linkdata((std::string(path) + "/" + name).c_str(), (std::string(target) + "/" + name).c_str(), why,
                      (named + "/" + name).c_str()))
          done = 0;
      closefolderreader(reader);
    }
    return done;
  }
  if (CopyFileW(original, copy, TRUE) || GetLastError() == ERROR_FILE_EXISTS) return 1;
  why = "cannot copy " + std::string(target) + " to " + named + ": " + strerror(lasterror());
  return 0;
}
