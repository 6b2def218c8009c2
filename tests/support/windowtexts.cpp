// windowtexts: what a window of another program says, for the tests that drive it under wine.
//
//   windowtexts TITLE     one line "window<TAB>TITLE" for each visible top-level window whose
//                         title starts with TITLE, then "CLASS<TAB>TEXT" for each visible control
//                         of it; as UTF-8. Status 1 when no such window is open.
//
// The tests read the installer's pages through it: their titles, labels, buttons and check boxes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring wanted;
bool found = false;

std::string utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length - 1));
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

// By WM_GETTEXT, which reaches the text of another program's controls (GetWindowTextW gives only
// their captions: an edit box would read empty).
std::wstring textof(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &got);
  return text.data();
}

BOOL CALLBACK eachcontrol(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t kind[128] = {};
  GetClassNameW(control, kind, 128);
  std::printf("%s\t%s\n", utf8(kind).c_str(), utf8(textof(control).c_str()).c_str());
  return TRUE;
}

BOOL CALLBACK eachwindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  const std::wstring title = textof(window);
  if (title.compare(0, wanted.size(), wanted) != 0) return TRUE;
  found = true;
  std::printf("window\t%s\n", utf8(title.c_str()).c_str());
  EnumChildWindows(window, eachcontrol, 0);
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 2) {
    std::fprintf(stderr, "usage: windowtexts TITLE\n");
    return 2;
  }
  wanted = arguments[1];
  EnumWindows(eachwindow, 0);
  std::fflush(stdout);
  return found ? 0 : 1;
}
