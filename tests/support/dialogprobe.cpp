// dialogprobe.cpp: the end-to-end tests' eyes for message boxes under wine. It waits for a dialog
// box (class "#32770") of another process to show, and prints what a player sees of it, one
// "key=value" line each, in UTF-8:
//   title=Vantorel Setup
//   text=vantorel-setup: cannot save hwconfig.cfg: Permission denied
//   window=left top width height     the box on the screen
//   button=left top width height     its OK button, where a click answers it
// Exit status 0 found, 1 none within the seconds given. With --answer it also presses OK from
// the inside (a fallback the test uses only after the real click and key have failed).
//
// With --foreground alone it prints the title of the window in the foreground instead:
//   foreground=Vantorel Setup
//
// Usage: dialogprobe SECONDS [--answer] | dialogprobe --foreground
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length - 1));
  return out;
}

std::string textof(HWND window) {
  wchar_t text[2048] = {};
  GetWindowTextW(window, text, 2048);
  return utf8(text);
}

BOOL CALLBACK finddialog(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  if (!GetClassNameW(window, name, 64) || wcscmp(name, L"#32770") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void printrect(const char* key, HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  printf("%s=%ld %ld %ld %ld\n", key, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The message is the static control with the longest text (the icon's has none).
HWND messageof(HWND dialog) {
  HWND best = nullptr;
  size_t longest = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    if (!GetClassNameW(child, name, 64) || _wcsicmp(name, L"Static") != 0) continue;
    size_t length = textof(child).size();
    if (length > longest) {
      longest = length;
      best = child;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--foreground") == 0) {
    HWND window = GetForegroundWindow();
    printf("foreground=%s\n", window ? textof(window).c_str() : "");
    return 0;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: dialogprobe SECONDS [--answer]\n");
    return 2;
  }
  const DWORD end = GetTickCount() + static_cast<DWORD>(atof(argv[1]) * 1000);
  const bool answer = argc > 2 && strcmp(argv[2], "--answer") == 0;
  HWND dialog = nullptr;
  while (!dialog) {
    EnumWindows(finddialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog) break;
    if (static_cast<LONG>(GetTickCount() - end) > 0) return 1;
    Sleep(100);
  }
  Sleep(300);  // laid out and drawn
  printf("title=%s\n", textof(dialog).c_str());
  HWND message = messageof(dialog);
  printf("text=%s\n", message ? textof(message).c_str() : "");
  printrect("window", dialog);
  if (HWND ok = GetDlgItem(dialog, IDOK)) printrect("button", ok);
  fflush(stdout);
  if (answer) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
