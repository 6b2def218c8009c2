// windowsapi.h: the system's headers for the sources of this folder, and only for them. Their
// macros interface, near and far would rewrite the framework's names, so they go here; and the
// conversions every call of this folder needs: paths, and the system's errors.
#pragma once
#include <windows.h>
// built on windows.h
#include <knownfolders.h>
#include <shlobj.h>
#undef interface
#undef near
#undef far

#include <string>
#include <string_view>

constexpr int longestpath = 4096;  // UTF-16 units of the longest path taken

// A UTF-8 path as Windows takes it, '/' made '\', in a buffer of room units of the caller's (no
// allocation); false when it does not fit or is no UTF-8. A path longer than MAX_PATH is made
// whole and given the \\?\ form, which the file calls take up to 32767 units; extended false
// keeps the plain form, for the calls that do not take it (the working folder).
bool windowspath(const char* path, wchar_t* wide, int room, bool extended = true);
std::string utf8path(const wchar_t* path);  // a path of Windows' as UTF-8 with '/', without the long form
// A system error code as the C library's number, so that a message reads the same words on Windows
// as on Linux; lasterror does so for GetLastError().
int errnoof(DWORD code);
int lasterror();
std::string systemwords(DWORD code);  // the system's own text for an error (FormatMessageW), no full stop
extern DWORD lastsystemerror;         // the code errnoof was last given: a message may say it in the system's words
// A line told to the player as its message box shows it: without the program's name in front
// (the box's title names it), the system's own words for the error, the player's folders by the
// names Windows gives them (%APPDATA%), a sentence; then the advice, when there is one.
std::wstring boxtext(const char* line, const char* advice);
std::string utf8text(const wchar_t* text);     // UTF-16 as UTF-8, every character as it stands
std::wstring widetext(std::string_view text);  // UTF-8 as UTF-16, for the system's text calls
// One of the shell's folders (FOLDERID_RoamingAppData, FOLDERID_Pictures), wherever the player
// moved it, as UTF-8 with '/'; flags as SHGetKnownFolderPath takes them (KF_FLAG_CREATE makes it
// when it is missing). Empty when the shell names none.
std::string knownfolder(REFKNOWNFOLDERID which, DWORD flags);

#include <cstdio>

#include "platform/walking.h"

// The names Windows keeps for its devices in every folder, with any extension ("nul.txt" too):
// opening one acts on the device (CON is the console, COM1 a serial port).
bool isdevicename(const char* path);
// The path of name in a folder opened for lookups, in a buffer of the caller's; false when it is
// too long.
bool heldpath(lookupfolder folder, const char* name, char* out, size_t room);
// A stream on a handle opened with flags (_O_RDONLY, _O_WRONLY), or null with errno and the
// handle closed.
FILE* streamon(HANDLE file, int flags, const char* mode);
// A new file under path, made only if nothing has the name, with the own attributes of the file
// at likepath (null: none); null with errno (EEXIST: the name is taken).
FILE* createnewfilelike(const char* path, const char* likepath);
