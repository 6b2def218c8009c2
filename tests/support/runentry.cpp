// runentry: runs a command line of an uninstall entry as a deployment tool runs it, for the tests
// of the installer under wine.
//
//   runentry HKLM|HKCU VALUE    runs the command line that VALUE of the entry of Vantorel holds
//                               (QuietUninstallString, UninstallString), as it stands, waits for
//                               it and ends with its status; 255 when there is no such value.
//
// The command line reaches CreateProcessW as written in the registry: wine, started with an
// argument list, would quote its parts, and an uninstaller's _?= takes no quotes.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 255;
  const HKEY root = wcscmp(argv[1], L"HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  wchar_t command[4096];
  DWORD size = sizeof command;
  if (RegGetValueW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel", argv[2], RRF_RT_REG_SZ,
                   nullptr, command, &size) != ERROR_SUCCESS)
    return 255;
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) return 255;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
