// read.cpp: a settings file read whole on Windows, where another program (a virus scanner, a
// backup or sync tool) may hold it open for a moment without sharing it.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/walking.h"
#include "platform/windows/windowsapi.h"

namespace {

bool heldbyanother(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

}  // namespace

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

namespace {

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
