// dialogprobe.cpp: the end-to-end tests' eyes for message boxes under wine. It waits for a dialog
// box (class "#32770", without pages of its own inside as an installer's window has) of another
// process to show, and prints what a player sees of it, one
// "key=value" line each, in UTF-8:
//   title=Vantorel Setup
//   text=vantorel-setup: cannot save hwconfig.cfg: Permission denied
//   window=left top width height     the box on the screen
//   button=left top width height     its OK button, where a click answers it
//   retry=..., cancel=..., yes=..., no=...   its other buttons, where it has them
// Exit status 0 found, 1 none within the seconds given. With --answer it also presses OK (or
// Cancel) from the inside (a fallback the test uses only after the real click and key have failed).
//
// With --foreground alone it prints the title of the window in the foreground instead:
//   foreground=Vantorel Setup
//
// Usage: dialogprobe SECONDS [--answer] | dialogprobe --foreground
//        dialogprobe --words CODE    the system's message for the error CODE, as FormatMessageW has it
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
  if (FindWindowExW(window, nullptr, L"#32770", nullptr)) return TRUE;  // a window of pages (an installer's), no box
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

// The system's message for an error code, as a program's box should say it.
int printsystemwords(const char* code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(atol(code)), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  printf("%s", text ? utf8(text).c_str() : "");
  LocalFree(text);
  return text ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--words") == 0) return printsystemwords(argv[2]);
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
  HWND ok = GetDlgItem(dialog, IDOK);
  if (ok) printrect("button", ok);
  if (HWND retry = GetDlgItem(dialog, IDRETRY)) printrect("retry", retry);
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) printrect("cancel", cancel);
  if (HWND yes = GetDlgItem(dialog, IDYES)) printrect("yes", yes);
  if (HWND no = GetDlgItem(dialog, IDNO)) printrect("no", no);
  fflush(stdout);
  if (answer)
    PostMessageW(dialog, WM_COMMAND,
                 MAKEWPARAM(ok                             ? IDOK
                            : GetDlgItem(dialog, IDCANCEL) ? IDCANCEL
                                                           : IDNO,
                            BN_CLICKED),
                 0);
  return 0;
}
