// folders.cpp: reading a folder's entries, making folders, rights and the data of the player's
// game folder, on Windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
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
  if (!lookupfile(path.c_str(), info)) return -1;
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
  if (!windowspath(path, wide, longestpath)) return errno = ENAMETOOLONG, 0;
  if (CreateDirectoryW(wide, nullptr)) return 1;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return errno = lasterror(), 0;
  DWORD attributes = GetFileAttributesW(wide);
  errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EEXIST : ENOTDIR;
  return 0;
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
  if (!windowspath(path, wide, longestpath, false)) return errno = ENAMETOOLONG, 0;
  return SetCurrentDirectoryW(wide) ? 1 : (errno = lasterror(), 0);
}

//--------------------------------------------------------------------------- the player's copies
// The player's folder gets its own copy of each data file. A copy needs no rights beyond the
// player's own and works across volumes; the links do not always: a hard link to a file in
// Program Files is refused to a user who may not write that file, and must lie on the same
// volume; a symbolic link needs a privilege or developer mode; a junction serves folders only.
// The data is small (the font and the icon), so copying costs little. Only data is copied: no
// program or library, and nothing of a folder that holds one (another program's, as demo\ is).
// A copy keeps its installed file's size and write time: one that differs is out of date (an
// update came) and is copied afresh. The copies made are listed in copiesrecord, so that a copy
// whose installed file an update took away can go again (removegonedata), and nothing else.
namespace {

constexpr const char* copiesrecord = ".installed-copies";
std::set<std::string> copiedthisstart;  // the names below the game folder that are copies

bool sametimes(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The copy has the installed file's size and write time.
bool uptodate(const wchar_t* copy, const wchar_t* original) {
  WIN32_FILE_ATTRIBUTE_DATA mine, theirs;
  if (!GetFileAttributesExW(copy, GetFileExInfoStandard, &mine) ||
      !GetFileAttributesExW(original, GetFileExInfoStandard, &theirs))
    return false;
  return !(mine.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && mine.nFileSizeLow == theirs.nFileSizeLow &&
         mine.nFileSizeHigh == theirs.nFileSizeHigh && sametimes(mine.ftLastWriteTime, theirs.ftLastWriteTime);
}

// A folder with a program or a library directly in it belongs to that program.
bool holdsprogram(const char* folder) {
  folderreader reader;
  if (!openfolderreader(reader, folder)) return false;
  bool found = false;
  while (const char* name = nextfolderentry(reader)) {
    fileinfo info;
    if (lookupfile((std::string(folder) + "/" + name).c_str(), info) && info.program) found = true;
  }
  closefolderreader(reader);
  return found;
}

// What is not data, as an older start copied it: the copies that are still the installed files'
// own (size and write time) go, and the folders they leave empty. A file of the player's is kept.
void removenondata(const std::string& path, const std::string& target) {
  wchar_t copy[longestpath], original[longestpath];
  if (!windowspath(path.c_str(), copy, longestpath) || !windowspath(target.c_str(), original, longestpath)) return;
  DWORD attributes = GetFileAttributesW(copy);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (uptodate(copy, original)) DeleteFileW(copy);
    return;
  }
  folderreader reader;
  if (openfolderreader(reader, target.c_str())) {
    while (const char* name = nextfolderentry(reader))
      if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) removenondata(path + "/" + name, target + "/" + name);
    closefolderreader(reader);
  }
  RemoveDirectoryW(copy);  // only when nothing else is left in it
}

// Copies the installed file over the old copy: beside it first, then in its place in one step,
// so that a start cut short leaves the old copy or the new one, never half a file.
int copyfile(const wchar_t* original, const std::string& path, std::string& why, const std::string& named,
             const char* target) {
  wchar_t copy[longestpath], fresh[longestpath];
  const size_t slash = path.find_last_of('/');
  const std::string beside = slash == std::string::npos
                                 ? "." + path + ".copying"
                                 : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".copying";
  if (!windowspath(path.c_str(), copy, longestpath) || !windowspath(beside.c_str(), fresh, longestpath)) {
    why = "cannot copy " + std::string(target) + " to " + named + ": " + strerror(ENAMETOOLONG);
    return 0;
  }
  if (CopyFileW(original, fresh, FALSE)) {
    SetFileAttributesW(fresh, FILE_ATTRIBUTE_NORMAL);  // an installed file may be read-only; the copy is the player's
    if (MoveFileExW(fresh, copy, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 1;
  }
  const int error = lasterror();
  DeleteFileW(fresh);
  why = "cannot copy " + std::string(target) + " to " + named + ": " + strerror(error);
  return 0;
}

}  // namespace

int linkdata(const char* path, const char* target, std::string& why, const char* shown) {
  const std::string named = shown ? shown : path;
  wchar_t copy[longestpath], original[longestpath];
  if (!windowspath(path, copy, longestpath) || !windowspath(target, original, longestpath)) {
    why = "cannot copy " + std::string(target) + " to " + named + ": " + strerror(ENAMETOOLONG);
    return 0;
  }
  fileinfo info;
  if (!lookupfile(target, info)) return 1;  // nothing there to copy
  if (info.program || (info.kind == kindfolder && holdsprogram(target))) {
    removenondata(path, target);
    return 1;
  }
  if (info.kind == kindfolder) {
    if (!makefolder(path) && errno != EEXIST) {
      why = "cannot make the folder " + named + ": " + strerror(errno);
      return 0;
    }
    copiedthisstart.insert(path);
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
  if (info.kind != kindregular) return 1;
  copiedthisstart.insert(path);
  if (uptodate(copy, original)) return 1;
  return copyfile(original, path, why, named, target);
}

namespace {

// A copy of the game folder's, a read-only one too; a folder only when the player keeps nothing in it.
void removecopy(const std::string& name) {
  wchar_t wide[longestpath];
  if (!windowspath(name.c_str(), wide, longestpath)) return;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(wide);
  } else {
    SetFileAttributesW(wide, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide);
  }
}

}  // namespace

// The record lists the copies of the last start; those this start did not make again (their
// installed file is gone, or is no data now) go, the folders after the files they held. Then the
// record lists this start's.
void removegonedata(const char* installed) {
  folderreader check;
  if (!openfolderreader(check, installed)) {  // nothing could be copied: every copy stays
    copiedthisstart.clear();
    return;
  }
  closefolderreader(check);
  std::set<std::string> earlier;
  if (FILE* record = openregularstream(lookupworkingfolder, copiesrecord)) {
    char line[longestpath];
    while (fgets(line, sizeof line, record)) {
      std::string name = line;
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      if (!name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
          name.find(':') == std::string::npos)
        earlier.insert(name);
    }
    fclose(record);
  }
  for (auto name = earlier.rbegin(); name != earlier.rend(); ++name)  // "a/b" before "a"
    if (!copiedthisstart.count(*name)) removecopy(*name);
  std::string list;
  for (const auto& name : copiedthisstart) list += name + "\n";
  copiedthisstart.clear();  // a later start in this process records and takes back its own
  wchar_t wide[longestpath];
  if (!windowspath(copiesrecord, wide, longestpath)) return;
  SetFileAttributesW(wide, FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, list.data(), static_cast<DWORD>(list.size()), &written, nullptr);
  CloseHandle(file);
}

// The copies and folders of this start, "a/b" before "a".
void takebackdata() {
  for (auto name = copiedthisstart.rbegin(); name != copiedthisstart.rend(); ++name) removecopy(*name);
  copiedthisstart.clear();
}
