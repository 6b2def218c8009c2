// process.cpp: the running program's path, the player's data folder, the environment and the
// frame loop, on Windows.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

std::string runningprogrampath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return utf8path(buffer.c_str());
    }
    if (buffer.size() >= 32768) return {};  // longer than any path Windows takes
    buffer.resize(buffer.size() * 2);
  }
}

// The player's roaming application data folder, from the shell (not %APPDATA%, which a player or
// a launcher may have changed), and the program's folder in it named as folders there are:
// "vantorel" is "Vantorel".
std::string playerdatafolder(const char* name) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = utf8path(path);
  CoTaskMemFree(path);
  if (folder.empty() || !name || !*name) return {};
  std::string own = name;
  own[0] = static_cast<char>(toupper(static_cast<unsigned char>(own[0])));
  return folder + "/" + own;
}

int setenvironment(const char* name, const char* value) {
  return _putenv_s(name, value) == 0 ? 0 : errno;
}

// Windows sends no hang-up and no signal for a closed pipe: a write to one fails with EPIPE
// (EINVAL from some run times) in any case.
void watchhangup() {}

int hangupseen() {
  return 0;
}

void ignoreendingsignals() {}

void ignoreclosedpipes() {}

int runframes(int (*frame)(), int (*end)()) {
  while (frame()) {
  }
  return end();
}
