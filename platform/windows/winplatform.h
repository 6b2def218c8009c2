// winplatform.h: what the framework asks of Windows. Paths are UTF-8 here and UTF-16 at the
// system calls; <windows.h> is included only by the sources of this folder, so its macros
// (interface, near, far, min, max, ...) never meet the framework's names.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

//--------------------------------------------------------------------------- names
std::wstring widepath(const char* path);                  // UTF-8 to UTF-16, '/' made '\'
std::string utf8name(const wchar_t* name);                // UTF-16 to UTF-8
std::string windowsexecutablepath();                      // the running .exe, UTF-8 with '/'; empty if unknown
int windowsdevicename(const char* path);                  // 1 when the last part names a device (NUL, CON, COM1, ...)
std::string windowserror(unsigned long code);             // a system error in words, one line
int setenvironment(const char* name, const char* value);  // for this process and its children

//--------------------------------------------------------------------------- files
// A stream for a regular file only, opened by its UTF-8 name; else null with errno (EISDIR for a
// folder, EINVAL for a device or anything else that is no file, ENOENT when missing).
FILE* windowsopenregularfile(const char* path);
// The kind of what path names, in the words of filekind: "a regular file", "a folder",
// "a character device"; null when nothing is there.
const char* windowsfilekind(const char* path);
size_t windowsreadat(int fd, uint64_t offset, unsigned char* out, size_t count);  // bytes read at offset
// Writes a new file beside path with write() (through fp), flushes it to disk and puts it in
// path's place in one step, path's attributes kept. 1 saved; 0 failed, path as it was and one
// line on stderr naming program.
int windowssave(const char* path, const char* program, void (*write)());

//--------------------------------------------------------------------------- folders
// Sorted-by-caller listing of the working directory: calls found(name, isfolder) for every
// entry, name in UTF-8.
void windowsreadfolder(void (*found)(const char* name, int isfolder, void* context), void* context);
int windowschangefolder(const char* path);  // 1 when the working directory is now path
std::string windowsworkingfolder();         // UTF-8 with '/'
