// uninstall.cpp: Uninstall.exe, what the uninstall entry, a deployment tool or a player starts to
// remove the install it lies in, with the uninstaller's own options (/S and the like).
//
// The removal itself is the installer's uninstaller beside it, Uninstall.dat (an NSIS uninstaller
// under a name that is not run by mistake). A program cannot remove the file it runs from, so it
// runs as a copy in the temporary folder, told the install's folder by a last argument _?=FOLDER.
// NSIS's own start-up makes that copy, starts it and returns at once, before anything is removed;
// this program makes the copy itself and waits for it, returns its status, and then takes its own
// file out of the folder (Windows lets a running program's file be renamed, not deleted) and
// removes the folder: when it returns, the install is gone.
//
// Its manifest asks for the highest rights the player has, as the uninstaller's does: the copy
// runs with this program's rights, and only an administrator's may change an install for every
// user. Exit status: the uninstaller's (0 done, 1 cancelled, 2 a program of the install running,
// 5 the player may not change the install), or 3 when the uninstaller could not be started.
#include <windows.h>

#include <string>

namespace {

constexpr int notstarted = 3;

std::wstring ownpath() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length < path.size() ? length : 0);
  return path;
}

std::wstring folderof(const std::wstring& path) {
  size_t last = path.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

int exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The command line after the program's own name, split off as Windows does, without a _?= of the
// caller's (the folder is always this program's own) and without the blanks around it.
std::wstring options() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    for (line++; *line && *line != L'"'; line++) {
    }
    if (*line) line++;
  } else {
    while (*line && *line != L' ' && *line != L'\t') line++;
  }
  std::wstring rest = line;
  for (size_t given = rest.find(L"_?="); given != std::wstring::npos; given = rest.find(L"_?=", given + 1)) {
    if (given == 0 || rest[given - 1] == L' ' || rest[given - 1] == L'\t') {
      rest.erase(given);
      break;
    }
  }
  size_t first = rest.find_first_not_of(L" \t"), last = rest.find_last_not_of(L" \t");
  return first == std::wstring::npos ? std::wstring() : rest.substr(first, last - first + 1);
}

// A folder of this run's own in the temporary folder; empty when none can be made.
std::wstring makeholder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return {};
  for (int attempt = 0; attempt < 100; attempt++) {
    std::wstring holder = std::wstring(temp) + L"vantorel-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(attempt);
    if (CreateDirectoryW(holder.c_str(), nullptr)) return holder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// Starts program with commandline and waits for it to end; its exit status, or notstarted.
int runandwait(const std::wstring& program, std::wstring commandline) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return notstarted;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = notstarted;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

// The file of a program that has just ended may stay open for a moment longer.
void removesoon(const std::wstring& path) {
  for (int attempt = 0; attempt < 50 && !DeleteFileW(path.c_str()) && exists(path); attempt++) Sleep(100);
}

// This program's file goes into holder, where Windows removes it at its next start where the
// player may ask that (an administrator), else with the rest of the temporary folder; then the
// install's folder goes, once it is empty.
void leavefolder(const std::wstring& self, const std::wstring& folder, const std::wstring& holder) {
  const std::wstring moved = holder + L"\\Uninstall.exe";
  if (MoveFileExW(self.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    MoveFileExW(moved.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(holder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  } else {
    MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  RemoveDirectoryW(folder.c_str());
}

// The player is told why nothing happened, unless the run is a silent one (/S, as the uninstaller
// takes it); the status says it either way.
int refuse(const std::wstring& given, const wchar_t* why) {
  const bool silent = given == L"/S" || given.rfind(L"/S ", 0) == 0 || given.find(L" /S") != std::wstring::npos;
  if (!silent) MessageBoxW(nullptr, why, L"Uninstall Vantorel Setup", MB_OK | MB_ICONSTOP);
  return notstarted;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring self = ownpath(), folder = folderof(self), given = options();
  const std::wstring steps = folder + L"\\Uninstall.dat";
  if (folder.empty() || !exists(steps))
    return refuse(given,
                  L"Vantorel Setup cannot be removed from here: the uninstaller, Uninstall.dat, is not "
                  L"beside Uninstall.exe.\r\n\r\nRun the installer of Vantorel Setup again, which puts it back, then "
                  L"remove Vantorel Setup.");
  const std::wstring holder = makeholder();
  const std::wstring copy = holder + L"\\Uninstall-steps.exe";
  if (holder.empty() || !CopyFileW(steps.c_str(), copy.c_str(), FALSE)) {
    if (!holder.empty()) RemoveDirectoryW(holder.c_str());
    return refuse(given,
                  L"Vantorel Setup cannot be removed now: the uninstaller cannot be copied into the "
                  L"temporary folder.\r\n\r\nMake room on the disk that holds it, then try again.");
  }
  const int status = runandwait(copy, L"\"" + copy + L"\" " + given + (given.empty() ? L"" : L" ") + L"_?=" + folder);
  removesoon(copy);
  if (status == notstarted) {
    RemoveDirectoryW(holder.c_str());
    return refuse(given, L"Vantorel Setup cannot be removed now: Windows did not start its uninstaller.");
  }
  if (!exists(steps))  // the uninstaller went through: the install is gone but for this file
    leavefolder(self, folder, holder);
  RemoveDirectoryW(holder.c_str());  // when this file did not go into it
  return status;
}
