// process.cpp: the running program's path, the player's data folder, the environment, Ctrl+C,
// the frame loop, the arguments and what the player is told, on Windows.
#include <io.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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
  const std::string folder = knownfolder(FOLDERID_RoamingAppData, KF_FLAG_CREATE);
  if (folder.empty() || !name || !*name) return {};
  std::string own = name;
  own[0] = static_cast<char>(toupper(static_cast<unsigned char>(own[0])));
  return folder + "/" + own;
}

int setenvironment(const char* name, const char* value) {
  return _putenv_s(name, value) == 0 ? 1 : 0;
}

// Windows sends no hang-up and no signal for a closed pipe: a write to one fails with EPIPE
// (EINVAL from some run times) in any case.
void watchhangup() {}

int hangupseen() {
  return 0;
}

namespace {

constexpr unsigned long long stopgracems = 500;
volatile sig_atomic_t stops = 0;
volatile unsigned long long firststopms = 0;
void saystopped(int number) {
  char line[160];
  _write(2, line, static_cast<unsigned>(stoppedline(number, line, sizeof line)));
}

// The run time calls a console's Ctrl+C handler on a thread of its own and resets the handler
// before each call. Windows knows no death by a signal: the status is 128 + the number.
void notestop(int number) {
  signal(number, notestop);
  if (!stops) {
    stops = 1;
    firststopms = GetTickCount64();
    return;
  }
  if (GetTickCount64() - firststopms < stopgracems) return;  // part of the first request
  saystopped(number);
  _exit(128 + number);
}

}  // namespace

void watchstopsignals() {
  for (int number : {SIGINT, SIGTERM}) {
    auto before = signal(number, notestop);
    if (before == SIG_IGN) signal(number, SIG_IGN);
  }
}

int stopseen() {
  return stops > 0;
}
// Windows sends no hang-up; Ctrl+C and SIGTERM reach only the handlers of watchstopsignals.
void ignoreendingsignals() {
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
}

void ignoreclosedpipes() {}

int runframes(int (*frame)(), int (*end)()) {
  while (frame()) {
  }
  return end();
}

int framesmaywait() {
  return 1;
}

//--------------------------------------------------------------------------- the player
namespace {

std::wstring tellcaption;  // empty: standard error alone
std::string retryadvice;   // empty: no retry offered
bool retryanswer = false;  // the last error's box was answered by Retry

}  // namespace

std::wstring widetext(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string knownfolder(REFKNOWNFOLDERID which, DWORD flags) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(which, flags, nullptr, &path) == S_OK) folder = utf8path(path);
  CoTaskMemFree(path);
  return folder;
}

std::string utf8text(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length - 1));
  return out;
}

namespace {

// The console a stream writes to, or null when it goes to a file or a pipe.
HANDLE consoleof(FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A window of this thread's that is shown, for the box to belong to; null when there is none.
BOOL CALLBACK findshownwindow(HWND window, LPARAM found) {
  if (!IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND programwindow() {
  HWND window = GetActiveWindow();
  if (!window) EnumThreadWindows(GetCurrentThreadId(), findshownwindow, reinterpret_cast<LPARAM>(&window));
  return window;
}

}  // namespace

void tellinwindows(const char* caption) {
  tellcaption = caption ? widetext(caption) : std::wstring();
}

// The box belongs to the program's window when one is open: that window takes no input until the
// box is answered, and has the keyboard again afterwards. Without one the box stands alone.
// While a retry is offered, an error's box has Retry and Cancel, and the advice says what they do.
void tellplayer(telltype kind, const char* line) {
  writetext(stderr, std::string(line) + "\n");
  fflush(stderr);
  if (tellcaption.empty()) return;
  const bool retry = kind == tellerror && !retryadvice.empty();
  const UINT icon = kind == tellerror ? MB_ICONERROR : MB_ICONWARNING;
  HWND owner = programwindow();
  const int answer =
      MessageBoxW(owner, boxtext(line, retry ? retryadvice.c_str() : nullptr).c_str(), tellcaption.c_str(),
                  (retry ? MB_RETRYCANCEL : MB_OK) | icon | MB_SETFOREGROUND | (owner ? MB_APPLMODAL : MB_TASKMODAL));
  retryanswer = retry && answer == IDRETRY;
}

void offerretry(const char* advice) {
  retryadvice = advice ? advice : "";
  retryanswer = false;
}

int retrychosen() {
  const bool chosen = retryanswer;
  retryanswer = false;
  return chosen;
}

int writetext(FILE* stream, std::string_view text) {
  if (text.empty()) return 1;
  HANDLE console = consoleof(stream);
  if (!console) return fwrite(text.data(), 1, text.size(), stream) == text.size() ? 1 : 0;
  fflush(stream);  // what the stream holds comes first
  const std::wstring wide = widetext(text);
  for (size_t at = 0; at < wide.size();) {
    DWORD written = 0, part = static_cast<DWORD>(wide.size() - at > 8192 ? 8192 : wide.size() - at);
    if (!WriteConsoleW(console, wide.data() + at, part, &written, nullptr) || written == 0) return errno = EIO, 0;
    at += written;
  }
  return 1;
}

std::vector<std::string> programarguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
  std::vector<std::string> arguments;
  for (int i = 0; i < count; i++) arguments.push_back(utf8text(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string nativepath(std::string path) {
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}
