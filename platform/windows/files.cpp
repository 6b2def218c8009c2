// files.cpp: what a name is, opening only regular files, and the steps of a safe save, on
// Windows. Paths are UTF-8 with '/' or '\' inside the framework and UTF-16 at the system's calls.
#define _CRT_RAND_S  // rand_s: the system's random numbers, declared before anything includes stdlib.h
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

// The lookup folders are kept here, by number: opening one allocates nothing, so that a texture
// load allocates only its pixels. Value 0 is the working directory.
const lookupfolder lookupworkingfolder = {0};

namespace {

constexpr int numoflookupfolders = 4;
char lookupfolders[numoflookupfolders][longestpath];

//--------------------------------------------------------------------------- names
// The names Windows keeps for its devices in every folder, with any extension ("nul.txt" too):
// opening one acts on the device (CON is the console, COM1 a serial port).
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
    info.kind = kindother;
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
    info.kind = kindother;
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

// A stream on a handle, or null with errno and the handle closed.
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

}  // namespace

// The errors a save or an open meets most; any other is an input/output error.
int errnoof(DWORD code) {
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
  if (!path || !*path) return info = {}, ENOENT;
  return describe(path, true, info);
}

// Windows' links (junctions and symbolic links) are made by administrators and developers, not
// by this program or a player: a name counts as what it leads to.
int lookupname(const char* path, fileinfo& info) {
  return lookupfile(path, info);
}

int readlinktarget(const char*, std::string&) {
  return EINVAL;  // no name is taken for a link (see lookupname)
}

// Windows' devices (the console, NUL, serial ports) are character devices, and so, by what a
// program may do with them, are its pipes.
const char* filekindwords(const fileinfo& info) {
  switch (info.kind) {
    case kindregular:
      return "a regular file";
    case kindfolder:
      return "a folder";
    case kindother:
      return "a character device";
    default:
      return "not a file";
  }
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

//--------------------------------------------------------------------------- what core may do here
// A player's files and folders are the player's by their access lists, which the profile keeps
// private, and Windows' links are made by administrators and developers (see lookupname): there
// are no owners to compare.
int maykeepsettingsin(const char*, const fileinfo&, std::string&) {
  return 1;
}

int maymakefoldersbelow(const char*, const fileinfo&, std::string&) {
  return 1;
}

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
  if (!path || lookupfile(path, info) != 0 || info.kind != kindfolder) return lookupworkingfolder;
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

namespace {
// The path of name in a folder opened for lookups; false when it is too long.
bool heldpath(lookupfolder folder, const char* name, char* out, size_t room) {
  const char* in = folder.value > 0 && folder.value <= numoflookupfolders ? lookupfolders[folder.value - 1] : "";
  return joined(in, name, out, room);
}
}  // namespace

//--------------------------------------------------------------------------- walking a path
// Windows has no owners to compare and the framework makes no links here: the walk holds the
// last folder of the path by its name and looks the last name up in it.
// Every buffer is fixed: a walk allocates nothing beyond a long last name.
int walkpath(const char* path, heldname& held, std::string& why) {
  releaseheld(held);
  held = heldname{};
  why.clear();
  if (!path || !*path) return ENOENT;
  const size_t length = strlen(path);
  size_t cut = length;
  while (cut > 0 && !ispathseparator(path[cut - 1])) cut--;
  held.name = cut < length ? path + cut : ".";
  if (cut > 0) {
    char folder[longestpath];
    size_t end = cut;
    if (end > 1 && !(end == 3 && path[1] == ':')) end--;  // the separator goes, but for a root
    if (end >= sizeof folder) return ENAMETOOLONG;
    memcpy(folder, path, end);
    folder[end] = '\0';
    fileinfo info;
    int error = lookupfile(folder, info);
    if (error) return error;
    if (info.kind != kindfolder) return ENOTDIR;
    held.folder = openlookupfolder(folder);
    if (held.folder.value == lookupworkingfolder.value) return EMFILE;  // no room to hold it
  }
  char at[longestpath];
  if (!heldpath(held.folder, held.name.c_str(), at, sizeof at)) {
    releaseheld(held);
    return ENAMETOOLONG;
  }
  int error = lookupname(at, held.info);
  if (error == ENOENT) return 0;
  if (!error && held.info.kind == kindfolder && held.name != ".") {  // the walk holds the folder itself
    releaseheld(held);
    held.folder = openlookupfolder(at);
    held.name = ".";
    if (held.folder.value == lookupworkingfolder.value) error = EMFILE;
  }
  if (error) releaseheld(held);
  return error;
}

int makefolderin(lookupfolder& folder, const char* name) {
  char path[longestpath];
  if (!heldpath(folder, name, path, sizeof path)) return ENAMETOOLONG;
  int error = makefolder(path);
  if (error && error != EEXIST) return error;
  const lookupfolder made = openlookupfolder(path);
  if (made.value == lookupworkingfolder.value) return EMFILE;
  closelookupfolder(folder);
  folder = made;
  return error;
}

int enterfolder(lookupfolder folder) {
  if (folder.value <= 0 || folder.value > numoflookupfolders) return 0;
  return changefolder(lookupfolders[folder.value - 1]);
}

void releaseheld(heldname& held) {
  closelookupfolder(held.folder);
  held.folder = lookupworkingfolder;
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
  return _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0 ? 0 : -1;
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

//--------------------------------------------------------------------------- reading a settings file
namespace {

bool heldbyanother(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The system's own text for an error, without its closing full stop and line end.
std::string systemwords(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = text ? utf8text(text) : std::string();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words.empty() ? strerror(errnoof(code)) : words;
}

// Why a file that is there could not be read, and what the player can do about it.
std::string unreadablewords(DWORD code) {
  if (heldbyanother(code))
    return systemwords(code) +
           "; close the program that holds it open (a virus scanner, a backup or sync tool) and start again";
  if (code == ERROR_ACCESS_DENIED) return systemwords(code) + "; give yourself the right to read it and start again";
  return systemwords(code) + "; copy it to another disk if it matters, or move it away to start from the defaults";
}

// Reads the open file from its start; 0 or the system's error.
DWORD readwhole(HANDLE file, unsigned char* bytes, size_t capacity, size_t& size) {
  size = 0;
  while (size < capacity) {
    DWORD n = 0, want = static_cast<DWORD>(capacity - size > 0x40000000 ? 0x40000000 : capacity - size);
    if (!ReadFile(file, bytes + size, want, &n, nullptr)) return GetLastError();
    if (n == 0) break;
    size += n;
  }
  return 0;
}

}  // namespace

// Another program's hold is waited out a few seconds, a try every tenth of a second: scanners and
// sync tools hold a file that briefly. Only then does it count as unreadable.
int readheldfile(const heldname& held, unsigned char* bytes, size_t capacity, size_t& size, std::string& why) {
  size = 0;
  why.clear();
  if (held.info.kind == kindmissing) return ENOENT;
  char path[longestpath];
  wchar_t wide[longestpath];
  if (!heldpath(held.folder, held.name.c_str(), path, sizeof path) || isdevicename(path) ||
      !windowspath(path, wide, longestpath))
    return EINVAL;
  const ULONGLONG deadline = GetTickCount64() + heldfilewaitms;
  for (;;) {
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (!code && GetFileType(file) != FILE_TYPE_DISK) code = ERROR_INVALID_FUNCTION;
    if (!code) code = readwhole(file, bytes, capacity, size);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!code) return 0;
    if (heldbyanother(code) && GetTickCount64() < deadline) {
      Sleep(100);
      continue;
    }
    size = 0;
    const int error = errnoof(code);
    if (error != ENOENT) why = unreadablewords(code);
    return error;
  }
}

//--------------------------------------------------------------------------- saving
// Made with CREATE_NEW, so that nothing already there is opened. The old file's own attributes
// (hidden, system, archive, not indexed) go to the new one before it takes the old one's place:
// ReplaceFileW carries them on Windows, not on every system that runs Windows programs; its
// access list the new file gets from the folder, as every file made there does.
FILE* createnewfile(const char* path, const fileinfo*, const char* likepath, std::string*) {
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

// The stream's handle shares no writing, and a file open in another program cannot be removed:
// no hold is needed beyond it (-1), and abandoned files are told by their age. Windows makes no
// files of no name: the new file always has its temporary name.
FILE* createnewfilein(lookupfolder folder, const char* temporary, const fileinfo* like, const char* likename, int& hold,
                      int& unnamed, std::string* narrowed) {
  hold = -1;
  unnamed = 0;
  char path[longestpath], likepath[longestpath];
  if (!heldpath(folder, temporary, path, sizeof path)) return errno = ENAMETOOLONG, nullptr;
  const bool withlike = likename && heldpath(folder, likename, likepath, sizeof likepath);
  return createnewfile(path, like, withlike ? likepath : nullptr, narrowed);
}

int namenewfile(lookupfolder, int, const char*) {
  return EINVAL;  // no file is made without a name here
}

void releasefile(int) {}

// So many names looked at per save, and no more.
constexpr int mostcandidates = 64;
constexpr int mostentries = 4096;

void removeabandonedfiles(lookupfolder folder, int (*istemporary)(const char* name, const char* stem), const char* stem,
                          long long largest) {
  char listed[longestpath];
  if (!heldpath(folder, ".", listed, sizeof listed)) return;
  folderreader reader;
  if (!openfolderreader(reader, listed)) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const unsigned long long tenminutes = 10ull * 60 * 10000000;
  const unsigned long long current = static_cast<unsigned long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  int candidates = 0, entries = 0;
  while (const char* name = nextfolderentry(reader)) {
    if (++entries > mostentries || candidates >= mostcandidates) break;
    if (!istemporary(name, stem)) continue;
    candidates++;
    char path[longestpath];
    wchar_t wide[longestpath];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!heldpath(folder, name, path, sizeof path) || !windowspath(path, wide, longestpath) ||
        !GetFileAttributesExW(wide, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    const unsigned long long size = static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    const unsigned long long written =
        static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    if (size <= static_cast<unsigned long long>(largest) && current > written && current - written > tenminutes)
      DeleteFileW(wide);
  }
  closefolderreader(reader);
}

int openinplace(lookupfolder folder, const char* name, const fileinfo& looked, FILE*& stream) {
  stream = nullptr;
  char path[longestpath];
  if (!heldpath(folder, name, path, sizeof path)) return -1;
  wchar_t wide[longestpath];
  if (isdevicename(path) || !windowspath(path, wide, longestpath)) return -1;
  HANDLE file =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
      about.dwVolumeSerialNumber != looked.identity[0] ||
      (static_cast<unsigned long long>(about.nFileIndexHigh) << 32 | about.nFileIndexLow) != looked.identity[1]) {
    CloseHandle(file);
    return -1;  // replaced since it was looked at: not the file to write over
  }
  stream = streamon(file, _O_WRONLY, "wb");
  return stream ? 0 : errno;
}

// Windows takes no permission bits away on writing: like has nothing to give back.
int finishfile(FILE* stream, long long length, const fileinfo*) {
  int error = 0;
  if (ferror(stream)) error = errno ? errno : EIO;
  if (!error && fflush(stream) != 0) error = errno ? errno : EIO;
  if (!error && length >= 0 && _chsize_s(_fileno(stream), length) != 0) error = errno ? errno : EIO;
  if (!error && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))))) error = lasterror();
  if (fclose(stream) != 0 && !error) error = errno ? errno : EIO;
  return error;
}

// The new file takes the old one's place in one step: ReplaceFileW where there is an old file
// (it keeps the old file's attributes and security), else a move written through to the disk.
// A read-only file is not replaced, as Windows' own programs leave it.
int replacefile(lookupfolder folder, const char* fromname, const char* toname) {
  char from[longestpath], to[longestpath];
  if (!heldpath(folder, fromname, from, sizeof from) || !heldpath(folder, toname, to, sizeof to)) return ENAMETOOLONG;
  wchar_t source[longestpath], target[longestpath], fullsource[longestpath], fulltarget[longestpath];
  if (!windowspath(from, source, longestpath) || !windowspath(to, target, longestpath)) return ENAMETOOLONG;
  // The replacing calls take whole paths.
  if (!GetFullPathNameW(source, longestpath, fullsource, nullptr) ||
      !GetFullPathNameW(target, longestpath, fulltarget, nullptr))
    return lasterror();
  DWORD attributes = GetFileAttributesW(fulltarget);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    if (ReplaceFileW(fulltarget, fullsource, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) return 0;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return lasterror();
  }
  if (MoveFileExW(fullsource, fulltarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return lasterror();
}

void syncfolder(lookupfolder) {}  // the move was written through

void removefile(const char* path) {
  wchar_t wide[longestpath];
  if (windowspath(path, wide, longestpath)) DeleteFileW(wide);
}

void removefilein(lookupfolder folder, const char* name) {
  char path[longestpath];
  if (heldpath(folder, name, path, sizeof path)) removefile(path);
}

void randomnoise(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    unsigned int noise = 0;
    rand_s(&noise);
    bytes[i] = static_cast<unsigned char>(noise);
  }
}
