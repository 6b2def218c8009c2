// files.cpp: names, opening, reading and the atomic save on Windows.
#define _CRT_RAND_S  // rand_s: the system's random numbers
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "platform/windows/windowsapi.h"
#include "platform/windows/winplatform.h"

//--------------------------------------------------------------------------- names
std::wstring widepath(const char* path) {
  if (!path || !*path) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  for (auto& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// path in UTF-16 into a buffer of room characters, '/' made '\', without allocating (a texture
// load allocates only its pixels); false when it does not fit or is no UTF-8.
static bool widen(const char* path, wchar_t* wide, int room) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, room);
  if (n <= 0) return false;
  for (wchar_t* at = wide; *at; ++at)
    if (*at == L'/') *at = L'\\';
  return true;
}

std::string utf8name(const wchar_t* name) {
  if (!name || !*name) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<size_t>(length - 1));
  return text;
}

std::string windowsexecutablepath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    if (buffer.size() >= 32768) return {};  // longer than any path Windows takes
    buffer.resize(buffer.size() * 2);
  }
  std::string path = utf8name(buffer.c_str());
  for (auto& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The names Windows keeps for its devices in every folder, with any extension ("nul.txt" too).
int windowsdevicename(const char* path) {
  if (!path) return 0;
  const char* name = path;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\' || *at == ':') name = at + 1;
  size_t length = 0;
  while (name[length] && name[length] != '.' && name[length] != ' ') ++length;
  char base[8] = {};
  if (length < 3 || length > 6) return 0;
  for (size_t i = 0; i < length; ++i) base[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
  static constexpr const char* plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : plain)
    if (strcmp(base, device) == 0) return 1;
  if (length == 4 && (strncmp(base, "COM", 3) == 0 || strncmp(base, "LPT", 3) == 0) && base[3] >= '1' && base[3] <= '9')
    return 1;
  return 0;
}

// The errors a save or an open meets most, in the words the C library uses for them on every
// system, so that a message reads the same on Windows and Linux; others in the system's words.
static int errnoof(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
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
    default:
      return 0;
  }
}

std::string windowserror(unsigned long code) {
  if (int error = errnoof(code)) return strerror(error);
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
                           nullptr);
  std::string words = n && text ? std::string(text, n) : "Windows error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
    words.pop_back();
  return words;
}

int setenvironment(const char* name, const char* value) {
  return _putenv_s(name, value) == 0;
}

//--------------------------------------------------------------------------- files
const char* windowsfilekind(const char* path) {
  if (!path || !*path) return nullptr;
  if (windowsdevicename(path)) return "a character device";
  wchar_t wide[4096];
  if (!widen(path, wide, 4096)) return nullptr;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? "a folder" : "a regular file";
}

// A device is never opened (opening COM1 or CON acts on it), a folder is refused by its
// attributes, and what is opened is checked again to be a file on a disk.
FILE* windowsopenregularfile(const char* path) {
  if (!path || !*path) return errno = ENOENT, nullptr;
  if (windowsdevicename(path)) return errno = EINVAL, nullptr;
  wchar_t wide[4096];
  if (!widen(path, wide, 4096)) return errno = ENAMETOOLONG, nullptr;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    int error = errnoof(GetLastError());
    return errno = error ? error : ENOENT, nullptr;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return errno = EISDIR, nullptr;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    int error = errnoof(GetLastError());
    return errno = error ? error : EIO, nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return errno = EINVAL, nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return errno = EIO, nullptr;
  }
  FILE* stream = _fdopen(fd, "rb");
  if (!stream) _close(fd);
  return stream;
}

size_t windowsreadat(int fd, uint64_t offset, unsigned char* out, size_t count) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return 0;
  size_t got = 0;
  while (got < count) {
    OVERLAPPED at = {};
    uint64_t position = offset + got;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD want = static_cast<DWORD>(count - got > 0x40000000 ? 0x40000000 : count - got), n = 0;
    if (!ReadFile(file, out + got, want, &n, &at) || n == 0) break;
    got += n;
  }
  return got;
}

//--------------------------------------------------------------------------- saving
// The replacing calls take whole paths: a name in the working directory is made one.
static std::wstring fullpath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

static int savefailed(const char* path, const char* program, const std::string& why) {
  fprintf(stderr, "%s: cannot save %s: %s\n", program ? program : "vantorel", path, why.c_str());
  return 0;
}

// A name beside target that no one holds: "." and target's name, then six letters from the
// system's random numbers, made with CREATE_NEW so that nothing already there is opened.
static HANDLE createtemporary(const std::wstring& target, std::wstring& temporary) {
  static constexpr wchar_t alphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  size_t slash = target.rfind(L'\\');
  std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::wstring name = L"." + target.substr(folder.size(), 8) + L".";
  for (int attempt = 0; attempt < 100; attempt++) {
    unsigned int noise[6];
    for (auto& n : noise) rand_s(&n);
    temporary = folder + name;
    for (unsigned int n : noise) temporary += alphabet[n % (sizeof alphabet / sizeof alphabet[0] - 1)];
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Writes the settings through fp into the open file and flushes them to the disk; 0 or the
// Windows error met. The handle is closed.
static DWORD writetemporary(HANDLE file, void (*write)()) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return ERROR_INVALID_HANDLE;
  }
  fp = _fdopen(fd, "wb");
  if (!fp) {
    _close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  write();
  DWORD error = 0;
  if (ferror(fp) || fflush(fp) != 0) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  if (!error && !FlushFileBuffers(file)) error = GetLastError();
  if (fclose(fp) != 0 && !error) error = ERROR_WRITE_FAULT;
  fp = nullptr;
  return error;
}

// The old file stays whole until the new one is on the disk. ReplaceFileW puts the new file in
// the old one's place keeping the old one's attributes and security; with no old file yet, or
// where the file system cannot replace, the new one is moved over in one step, written through.
int windowssave(const char* path, const char* program, void (*write)()) {
  if (!path || !*path) return savefailed("", program, strerror(ENOENT));
  if (windowsdevicename(path)) return savefailed(path, program, "it is a character device, not a regular file");
  std::wstring target = fullpath(widepath(path));
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return savefailed(path, program, windowserror(GetLastError()));
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return savefailed(path, program, "it is a folder, not a regular file");
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return savefailed(path, program, strerror(EACCES));
  std::wstring temporary;
  HANDLE file = createtemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return savefailed(path, program, windowserror(GetLastError()));
  DWORD error = writetemporary(file, write);
  // The old file's own attributes (hidden, system, archive, not indexed) go to the new one before
  // it takes the old one's place: ReplaceFileW keeps them on Windows, not on every system that runs it.
  constexpr DWORD kept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!error && exists && (attributes & kept) && !SetFileAttributesW(temporary.c_str(), attributes & kept))
    error = GetLastError();
  if (!error && exists &&
      !ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      return savefailed(path, program, windowserror(error));  // the old file is already in place as it was
    }
  } else if (!error && !exists) {
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      error = GetLastError();
  }
  if (error) {
    DeleteFileW(temporary.c_str());
    return savefailed(path, program, windowserror(error));
  }
  return 1;
}

//--------------------------------------------------------------------------- folders
void windowsreadfolder(void (*found)(const char* name, int isfolder, void* context), void* context) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = utf8name(entry.cFileName);
    if (name.empty()) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {  // a link: only one that leads somewhere
      HANDLE target = CreateFileW(entry.cFileName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (target == INVALID_HANDLE_VALUE) continue;
      CloseHandle(target);
    }
    found(name.c_str(), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, context);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

int windowschangefolder(const char* path) {
  return SetCurrentDirectoryW(widepath(path).c_str()) != 0;
}

std::string windowsworkingfolder() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buffer(n, L'\0');
  n = GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(n);
  std::string path = utf8name(buffer.c_str());
  for (auto& c : path)
    if (c == '\\') c = '/';
  return path;
}
