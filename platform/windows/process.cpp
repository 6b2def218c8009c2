// process.cpp: the running program's path, the player's data folder and the environment, on
// Windows.
#include <io.h>

#include <cctype>
#include <cerrno>
#include <csignal>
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

namespace {

volatile sig_atomic_t stops = 0;
volatile sig_atomic_t savedstatus = -1;  // -1 until the settings are saved
char stopprogram[64] = "";

void saystopped(int number) {
  char line[160];
  size_t length = 0;
  auto append = [&](const char* text) {
    while (*text && length < sizeof line - 1) line[length++] = *text++;
  };
  append(stopprogram);
  append(": a second ");
  append(number == SIGINT ? "Ctrl+C (SIGINT)" : "SIGTERM");
  append(savedstatus < 0 ? " ended it at once; the settings were not saved" : " ended it at once, the settings saved");
  line[length++] = '\n';
  _write(2, line, static_cast<unsigned>(length));
}

// The run time calls a console's Ctrl+C handler on a thread of its own and resets the handler
// before each call. Windows knows no death by a signal: unsaved, the status is 128 + the number.
void notestop(int number) {
  signal(number, notestop);
  stops = stops + 1;
  if (stops < 2) return;
  saystopped(number);
  _exit(savedstatus >= 0 ? savedstatus : 128 + number);
}

}  // namespace

void watchstopsignals(const char* program) {
  size_t length = 0;
  while (program && program[length] && length < sizeof stopprogram - 1) {
    stopprogram[length] = program[length];
    ++length;
  }
  stopprogram[length] = '\0';
  for (int number : {SIGINT, SIGTERM}) {
    auto before = signal(number, notestop);
    if (before == SIG_IGN) signal(number, SIG_IGN);
  }
}

int stopseen() {
  return stops > 0;
}

void stopstatus(int status) {
  savedstatus = status < 0 ? 1 : status;
}

void ignoreclosedpipes() {}
