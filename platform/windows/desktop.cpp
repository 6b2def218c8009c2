// desktop.cpp: what a Windows desktop asks of its programs beyond the files: the window's icon
// from the program's own file, console programs that end quietly on a closed pipe, and a console
// program started from Explorer.
#include <conio.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

namespace {

BOOL CALLBACK findshownwindow(HWND window, LPARAM found) {
  if (!IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The program's first icon (resource 1, as the build gives it) at one of the sizes the system
// draws icons at; null when the file carries none.
HICON programicon(int metricx, int metricy) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                       GetSystemMetrics(metricx), GetSystemMetrics(metricy), LR_DEFAULTCOLOR));
}

}  // namespace

// The title bar and the taskbar take the small and the large size from the file's icon, as
// Explorer shows it, not one picture scaled. The window's class gets them too: SDL makes the
// window again when it is shown once more after being minimised.
int showprogramicon() {
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findshownwindow, reinterpret_cast<LPARAM>(&window));
  if (!window) return 0;
  HICON big = programicon(SM_CXICON, SM_CYICON), small = programicon(SM_CXSMICON, SM_CYSMICON);
  if (!big || !small) return 0;
  SetClassLongPtrW(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(big));
  SetClassLongPtrW(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(small));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  return 1;
}

// The run time says EINVAL or EPIPE for a pipe whose reader has gone; the system's own code
// tells. Windows' console programs (type, findstr, sort) end without a word then.
int quietonclosedpipe(FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return 0;
  const unsigned long code = _doserrno;
  return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
}

// Explorer starts a console program on a console of its own, which closes the moment the program
// ends: the only process on it is this one, and the output goes to it.
int holdownconsole(std::string_view text) {
  DWORD processes[2], mode = 0;
  if (GetConsoleProcessList(processes, 2) != 1 || !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return 0;
  writetext(stdout, text);
  fflush(stdout);
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  _getwch();
  return 1;
}

namespace {

bool isfile(const std::string& path) {
  wchar_t wide[longestpath];
  if (!windowspath(path.c_str(), wide, longestpath)) return false;
  const DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The installer puts its uninstaller beside the programs (and above demo\); the zip has none.
int isinstalledfolder(const char* folder) {
  return folder && *folder &&
         (isfile(std::string(folder) + "/Uninstall.exe") || isfile(std::string(folder) + "/../Uninstall.exe"));
}

// The shell's Pictures folder (wherever the player moved it), not a path of the profile's, with
// name made in it when it is missing.
std::string picturesfolder(const char* name) {
  std::string folder = knownfolder(FOLDERID_Pictures, KF_FLAG_CREATE);
  if (folder.empty() || !name || !*name) return folder;
  folder += "/" + std::string(name);
  wchar_t wide[longestpath];
  if (!windowspath(folder.c_str(), wide, longestpath)) return {};
  if (!CreateDirectoryW(wide, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  return folder;
}
