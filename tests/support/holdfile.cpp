// holdfile.cpp: another program holding a file open without sharing it, as virus scanners, backup
// and sync tools do, for the end-to-end tests under wine (tests/e2e/windows_e2e.py). It opens the
// file with no sharing, prints "held" once it holds it, and closes it after the seconds given.
//
// Usage: holdfile PATH SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: holdfile PATH SECONDS\n");
    return 2;
  }
  const int length = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
  std::wstring path(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path.data(), length);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "holdfile: cannot open %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  Sleep(static_cast<DWORD>(atof(argv[2]) * 1000));
  CloseHandle(file);
  printf("released\n");
  fflush(stdout);
  return 0;
}
