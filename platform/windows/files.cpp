// files.cpp: what a name is, opening only regular files, the walk and new files, on Windows. Paths are UTF-8 with '/'
// or '\' inside the framework and UTF-16 at the system's calls.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/walking.h"
#include "platform/windows/windowsapi.h"

// The lookup folders are kept here, by number: opening one allocates nothing, so that a texture
// load allocates only its pixels. Value 0 is the working directory.
const lookupfolder lookupworkingfolder = {0};

namespace {

constexpr int numoflookupfolders = 4;
char lookupfolders[numoflookupfolders][longestpath];

}  // namespace

//--------------------------------------------------------------------------- names
bool isdevicename(const char* path) {
  const char* name = path;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\' || *at == ':') name = at + 1;
  size_t length = 0;
  while (name[length] && name[length] != '.' && name[length] != ' ') ++length;
  if (length < 3 || length > 7) return false;
  char base[8] = {};
  for (size_t i = 0; i < length; ++i) base[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (strcmp(base, device) == 0) return true;
  return length == 4 && (strncmp(base, "COM", 3) == 0 || strncmp(base, "LPT", 3) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

namespace {

// text ends with end, in any case (end in small letters).
bool endswith(const char* text, const char* end) {
  size_t n = strlen(text), m = strlen(end);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i)
    if (tolower(static_cast<unsigned char>(text[n - m + i])) != end[i]) return false;
  return true;
}

// The programs Windows starts, and the libraries they load, by their names' endings.
bool isprogramname(const char* path) {
  for (const char* end : {".exe", ".dll", ".com", ".bat", ".cmd"})
    if (endswith(path, end)) return true;
  return false;
}

// What a name is: a file or folder on a disk, or a device (anything else that opens, as a console
// or a pipe). Windows keeps no POSIX mode, owner or group: those stay 0.
int describe(const char* path, bool follow, fileinfo& info) {
  info = {};
  info.names = 1;
  if (isdevicename(path)) {
    info.kind = kindcharacterdevice;  // a device, or a pipe: alike to a program
    return 0;
  }
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath)) return ENAMETOOLONG;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD attributes = GetFileAttributesW(wide);  // a name that cannot be opened may still be there
    if (attributes == INVALID_FILE_ATTRIBUTES) return lasterror();
    info.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? kindfolder : kindregular;
    info.program = info.kind == kindregular && isprogramname(path);
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION about;
  const bool known = GetFileInformationByHandle(file, &about);
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (!known || type != FILE_TYPE_DISK) {
    info.kind = kindcharacterdevice;  // a device, or a pipe: alike to a program
    return 0;
  }
  info.kind = about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? kindfolder : kindregular;
  info.program = info.kind == kindregular && isprogramname(path);
  info.size = static_cast<long long>(static_cast<unsigned long long>(about.nFileSizeHigh) << 32 | about.nFileSizeLow);
  info.identity[0] = about.dwVolumeSerialNumber;
  info.identity[1] = static_cast<unsigned long long>(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
  info.names = about.nNumberOfLinks;
  return 0;
}

// A path with a folder in front, in a buffer of the caller's; false when it does not fit.
bool joined(const char* folder, const char* name, char* out, size_t room) {
  if (!folder || !*folder) return snprintf(out, room, "%s", name) < static_cast<int>(room);
  return snprintf(out, room, "%s/%s", folder, name) < static_cast<int>(room);
}

}  // namespace

FILE* streamon(HANDLE file, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return errno = EMFILE, nullptr;
  }
  FILE* stream = _fdopen(fd, mode);
  if (!stream) {
    _close(fd);
    errno = ENOMEM;
  }
  return stream;
}

// The errors a save or an open meets most; any other is an input/output error.
int errnoof(DWORD code) {
  lastsystemerror = code;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}

int lasterror() {
  return errnoof(GetLastError());
}

namespace {

// Paths of this many units or more are handed to the system in their \\?\ form: the plain form
// ends at MAX_PATH (260, and 248 for a folder that is made) unless the system has long paths
// turned on as well as the program's manifest asking for them.
constexpr size_t shortpathlimit = MAX_PATH - 12;

bool isextendedpath(const wchar_t* path) {
  return path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

// The whole path of wide (from the working folder), as \\?\C:\... or \\?\UNC\server\share\...,
// in place; false when it does not fit.
bool extendpath(wchar_t* wide, int room) {
  wchar_t full[longestpath];
  const DWORD n = GetFullPathNameW(wide, longestpath, full, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(longestpath)) return false;
  if (n < shortpathlimit) return true;  // short once made whole: as it was
  const bool unc = full[0] == L'\\' && full[1] == L'\\';
  const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  const wchar_t* rest = unc ? full + 1 : full;
  const size_t length = wcslen(prefix) + wcslen(rest);
  if (length + 1 > static_cast<size_t>(room)) return false;
  wcscpy(wide, prefix);
  wcscat(wide, rest);
  return true;
}

}  // namespace

bool windowspath(const char* path, wchar_t* wide, int room, bool extended) {
  if (!path || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, room) <= 0) return false;
  for (wchar_t* at = wide; *at; ++at)
    if (*at == L'/') *at = L'\\';
  if (!extended || isextendedpath(wide)) return true;
  // A short whole path stays as given; a relative one may be long from a long working folder.
  if (wcslen(wide) < shortpathlimit && isabsolutepath(path) && path[0] != '/' && path[0] != '\\') return true;
  return extendpath(wide, room);
}

// Without the \\?\ that long paths are given: the path as the player would type it.
std::string utf8path(const wchar_t* path) {
  if (path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\') {
    if (wcsncmp(path + 4, L"UNC\\", 4) == 0) return "/" + utf8path(path + 7);  // \\?\UNC\server: //server
    path += 4;
  }
  int length = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<size_t>(length - 1));
  for (auto& c : text)
    if (c == '\\') c = '/';
  return text;
}

//--------------------------------------------------------------------------- what a name is
int lookupfile(const char* path, fileinfo& info) {
  const int error = path && *path ? describe(path, true, info) : (info = {}, ENOENT);
  return error ? (errno = error, 0) : 1;
}

// Windows' links (junctions and symbolic links) are made by administrators and developers, not
// by this program or a player: a name counts as what it leads to.
int lookupname(const char* path, fileinfo& info) {
  return lookupfile(path, info);
}

int ispathseparator(char c) {
  return c == '/' || c == '\\';
}

// "C:/...", "C:\...", "\\server\share\..." and a path from the root of the working directory's drive.
int isabsolutepath(const char* path) {
  if (!path || !*path) return 0;
  if (path[0] == '/' || path[0] == '\\') return 1;
  return isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

std::string absolutepath(const char* path) {
  wchar_t wide[longestpath], full[longestpath];
  if (!path || !windowspath(path, wide, longestpath)) return {};
  DWORD n = GetFullPathNameW(wide, longestpath, full, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(longestpath) || GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) return {};
  return utf8path(full);
}

//--------------------------------------------------------------------------- the system
const char* noplayerdatafolderwords() {
  return "Windows names no application data folder for this user";
}

// SDL's own Windows driver (under wine, DISPLAY is wine's own, not the program's).
int hasonevideodriver() {
  return 1;
}

//--------------------------------------------------------------------------- opening
// Windows opens no folder for lookups: its path is kept, and names are looked up below it.
namespace {
// The whole path of path in UTF-8 with forward slashes, into out, without a heap allocation (a
// texture's folder is opened in the middle of a load); false when it cannot be had.
bool wholepath(const char* path, char* out, int room) {
  wchar_t wide[longestpath], full[longestpath];
  if (!windowspath(path, wide, longestpath)) return false;
  DWORD n = GetFullPathNameW(wide, longestpath, full, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(longestpath)) return false;
  const wchar_t* from = wcsncmp(full, L"\\\\?\\", 4) == 0 && wcsncmp(full + 4, L"UNC\\", 4) != 0 ? full + 4 : full;
  if (WideCharToMultiByte(CP_UTF8, 0, from, -1, out, room, nullptr, nullptr) <= 1) return false;
  for (char* c = out; *c; c++)
    if (*c == '\\') *c = '/';
  return true;
}
}  // namespace

lookupfolder openlookupfolder(const char* path) {
  fileinfo info;
  if (!path || !lookupfile(path, info) || info.kind != kindfolder) return lookupworkingfolder;
  for (int slot = 0; slot < numoflookupfolders; slot++) {
    if (lookupfolders[slot][0]) continue;
    // Kept whole, so that the folder is found again from any working directory.
    if (wholepath(path, lookupfolders[slot], longestpath) ||
        snprintf(lookupfolders[slot], longestpath, "%s", path) < longestpath)
      return lookupfolder{slot + 1};
    lookupfolders[slot][0] = '\0';  // too long to keep: the slot stays free
    break;
  }
  return lookupworkingfolder;  // every slot held by an open folder, which keeps its own
}

void closelookupfolder(lookupfolder folder) {
  if (folder.value > 0 && folder.value <= numoflookupfolders) lookupfolders[folder.value - 1][0] = '\0';
}

bool heldpath(lookupfolder folder, const char* name, char* out, size_t room) {
  const char* in = folder.value > 0 && folder.value <= numoflookupfolders ? lookupfolders[folder.value - 1] : "";
  return joined(in, name, out, room);
}

int enterfolder(lookupfolder folder) {
  if (folder.value <= 0 || folder.value > numoflookupfolders) return 1;
  return changefolder(lookupfolders[folder.value - 1]);
}

// A device is never opened, a folder is refused by its attributes, and what is opened is
// checked again to be a file on a disk.
FILE* openregularstream(lookupfolder folder, const char* name) {
  if (!name || !*name) return errno = ENOENT, nullptr;
  char path[longestpath];
  const char* in = folder.value > 0 && folder.value <= numoflookupfolders ? lookupfolders[folder.value - 1] : "";
  if (!joined(in, name, path, sizeof path)) return errno = ENAMETOOLONG, nullptr;
  if (isdevicename(path)) return errno = EINVAL, nullptr;
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath)) return errno = ENAMETOOLONG, nullptr;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return errno = lasterror(), nullptr;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return errno = EISDIR, nullptr;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errno = lasterror(), nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return errno = EINVAL, nullptr;
  }
  return streamon(file, _O_RDONLY, "rb");
}

FILE* openheldstream(const heldname& held) {
  if (held.info.kind == kindmissing) return errno = ENOENT, nullptr;
  return openregularstream(held.folder, held.name.c_str());
}

long long streamsize(FILE* stream) {
  return stream ? _filelengthi64(_fileno(stream)) : -1;
}

int seekstream(FILE* stream, uint64_t offset) {
  return _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0 ? 1 : 0;
}

size_t readstreamat(FILE* stream, uint64_t offset, unsigned char* out, size_t count) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (file == INVALID_HANDLE_VALUE) return 0;
  size_t got = 0;
  while (got < count) {
    OVERLAPPED at = {};
    const uint64_t position = offset + got;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD want = static_cast<DWORD>(count - got > 0x40000000 ? 0x40000000 : count - got), n = 0;
    if (!ReadFile(file, out + got, want, &n, &at) || n == 0) break;
    got += n;
  }
  return got;
}

//--------------------------------------------------------------------------- new files
// Made with CREATE_NEW, so that nothing already there is opened. The old file's own attributes
// (hidden, system, archive, not indexed) go to the new one before it takes the old one's place:
// ReplaceFileW carries them on Windows, not on every system that runs Windows programs; its
// access list the new file gets from the folder, as every file made there does.
FILE* createnewfilelike(const char* path, const char* likepath) {
  wchar_t wide[longestpath];
  if (!windowspath(path, wide, longestpath)) return errno = ENAMETOOLONG, nullptr;
  HANDLE file = CreateFileW(wide, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errno = lasterror(), nullptr;
  constexpr DWORD kept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  wchar_t old[longestpath];
  DWORD attributes = likepath && windowspath(likepath, old, longestpath) ? GetFileAttributesW(old) : 0;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept)) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes & kept;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  FILE* stream = streamon(file, _O_WRONLY, "wb");
  if (!stream) {
    int error = errno;
    DeleteFileW(wide);
    errno = error;
  }
  return stream;
}

FILE* createnewfile(const char* path) {
  return createnewfilelike(path, nullptr);
}

void removefile(const char* path) {
  wchar_t wide[longestpath];
  if (windowspath(path, wide, longestpath)) DeleteFileW(wide);
}
