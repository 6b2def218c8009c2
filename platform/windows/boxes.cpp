// boxes.cpp: the words of the message boxes a Windows player is shown: the line the program told
// its standard error, made a sentence in the system's own words.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/windows/windowsapi.h"

DWORD lastsystemerror = 0;

namespace {

// The system's error that the C library's number stands for: the last one met where it gives that
// number (a file used by another program is EACCES too), else the usual one.
DWORD systemerrorof(int error) {
  if (lastsystemerror && errnoof(lastsystemerror) == error) return lastsystemerror;
  switch (error) {
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return 0;
  }
}

void replaceall(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::wstring boxtext(const char* line, const char* advice) {
  std::string text = line ? line : "";
  const size_t colon = text.find(": ");
  if (colon != std::string::npos && text.find(' ') > colon) text.erase(0, colon + 2);
  // The error's words: the C library's are the same on every system, the box says Windows' own.
  // Each error once, the first met.
  for (int error : {EACCES, ENOENT, ENOSPC}) {
    const std::string words = strerror(error);
    const size_t at = text.find(words);
    const DWORD code = systemerrorof(error);
    if (at == std::string::npos || !code) continue;
    const std::string system = systemwords(code);
    if (!system.empty()) text.replace(at, words.size(), system);
    break;
  }
  // The player's own folders by the names Windows' help and Explorer's address bar take.
  replaceall(text, nativepath(knownfolder(FOLDERID_RoamingAppData, 0)), "%APPDATA%");
  replaceall(text, nativepath(knownfolder(FOLDERID_LocalAppData, 0)), "%LOCALAPPDATA%");
  if (!text.empty()) text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  if (!text.empty() && !strchr(".!?", text.back())) text += '.';
  if (advice && *advice) text += std::string("\n\n") + advice;
  return widetext(text);
}
