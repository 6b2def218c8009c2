// instance.cpp: one copy of a program at a time on one settings file, on Windows: a named mutex
// for the file, and the window of the copy that holds it marked and brought to the front.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

namespace {

HANDLE lockheld = nullptr;  // the mutex of the settings file, while held
HANDLE running = nullptr;   // the one every copy holds, for the installer to see
constexpr wchar_t windowmark[] = L"VantorelSettings";

// The file's whole path as Windows names it, in one case (Windows' names are the same in any
// case), hashed: the same file gives the same key from any working directory.
std::uint32_t keyof(const char* path) {
  std::string whole = absolutepath(path);
  if (whole.empty()) whole = absolutepath(".") + "/" + path;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : nativepath(whole)) hash = (hash ^ static_cast<unsigned char>(tolower(c))) * 16777619u;
  return hash;
}

std::uint32_t settingskey = 0;

// A mutex of that name another copy made: it is there (ERROR_ALREADY_EXISTS), or it is another
// user's, which this one may not open (ERROR_ACCESS_DENIED).
bool heldbyanother(HANDLE mutex, DWORD code) {
  return (mutex && code == ERROR_ALREADY_EXISTS) || (!mutex && code == ERROR_ACCESS_DENIED);
}

// A mutex named "Global\" and the program's name (as nameprogram named it, a backslash, which a
// mutex's name cannot hold, made '_') followed by what, in UTF-16; false when it cannot be named.
bool mutexname(const char* what, wchar_t* name, int room) {
  std::string whole = std::string("Global\\") + programname() + what;
  for (size_t i = 7; i < whole.size(); i++)
    if (whole[i] == '\\') whole[i] = '_';
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, whole.c_str(), -1, name, room);
  return units > 0;
}

}  // namespace

// Global\ names are seen from every session, so two players on one computer see each other's copy.
int holdsettingslock(const char* path) {
  settingskey = keyof(path);
  char key[16];
  snprintf(key, sizeof key, "-%08x", static_cast<unsigned>(settingskey));
  wchar_t name[128];
  if (!mutexname(key, name, 128)) return 1;  // no lock to be had under such a name
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  const DWORD code = GetLastError();
  if (heldbyanother(mutex, code)) {
    if (mutex) CloseHandle(mutex);
    return 0;
  }
  if (!mutex) return 1;  // no lock to be had here
  if (lockheld) CloseHandle(lockheld);
  lockheld = mutex;
  if (!running && mutexname("-running", name, 128)) running = CreateMutexW(nullptr, FALSE, name);
  return 1;
}

void marksettingswindow() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || !info.window) return;
  SetPropW(info.window, windowmark, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(settingskey)));
}

namespace {

struct search {
  std::uint32_t key;
  HWND found;
};

BOOL CALLBACK findmarked(HWND window, LPARAM parameter) {
  auto* s = reinterpret_cast<search*>(parameter);
  if (reinterpret_cast<std::uintptr_t>(GetPropW(window, windowmark)) != s->key || !IsWindowVisible(window)) return TRUE;
  s->found = window;
  return FALSE;
}

}  // namespace

// Windows lets the program the player just started take the foreground, and so give it away.
int showsettingswindow(const char* path) {
  search s = {keyof(path), nullptr};
  if (!s.key) return 0;
  EnumWindows(findmarked, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return 0;
  if (IsIconic(s.found)) ShowWindow(s.found, SW_RESTORE);
  SetForegroundWindow(s.found);
  return 1;
}
