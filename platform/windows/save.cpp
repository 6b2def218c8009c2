// save.cpp: a file replaced safely, on Windows. The new file is made under a fresh temporary
// name beside the old one, with its attributes, written and flushed to the disk, and put in the
// old one's place by ReplaceFileW (which keeps the old file's attributes and security), or by a
// move written through where there is no old file. Windows holds no file of a save under way for
// the sweep, but the stream's handle shares no writing and a file open in another program cannot
// be removed; a temporary file closed and left is swept once it is ten minutes old.
#define _CRT_RAND_S  // rand_s: the system's random numbers, declared before anything includes stdlib.h
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/saving.h"
#include "platform/windows/windowsapi.h"

namespace {

void removein(lookupfolder folder, const char* name) {
  char path[longestpath];
  if (heldpath(folder, name, path, sizeof path)) removefile(path);
}

// A new file beside the held one under a fresh temporary name; null with errno.
FILE* createtemporary(const heldname& held, bool exists, std::string& temporary) {
  char likepath[longestpath];
  const bool withlike = exists && heldpath(held.folder, held.name.c_str(), likepath, sizeof likepath);
  for (int attempt = 0; attempt < mosttemporaryattempts; attempt++) {
    temporary = freshtemporary(held.name);
    char path[longestpath];
    if (!heldpath(held.folder, temporary.c_str(), path, sizeof path)) return errno = ENAMETOOLONG, nullptr;
    FILE* stream = createnewfilelike(path, withlike ? likepath : nullptr);
    if (stream || errno != EEXIST) return stream;
  }
  return errno = EEXIST, nullptr;
}

// The existing file opened for writing over in place, only while it is still the file the walk
// judged; null when it cannot be opened so (nothing touched).
FILE* openinplace(const heldname& held) {
  char path[longestpath];
  if (!heldpath(held.folder, held.name.c_str(), path, sizeof path)) return nullptr;
  wchar_t wide[longestpath];
  if (isdevicename(path) || !windowspath(path, wide, longestpath)) return nullptr;
  HANDLE file =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
      about.dwVolumeSerialNumber != held.info.identity[0] ||
      (static_cast<unsigned long long>(about.nFileIndexHigh) << 32 | about.nFileIndexLow) != held.info.identity[1]) {
    CloseHandle(file);
    return nullptr;  // replaced since it was looked at: not the file to write over
  }
  return streamon(file, _O_WRONLY, "wb");
}

// Writes the file with write, cuts it to length (when length >= 0), flushes it to the disk and
// closes the stream; 0 or the first error met.
int writefile(FILE* stream, void (*write)(FILE*), long long length) {
  errno = 0;
  write(stream);
  int error = 0;
  if (ferror(stream)) error = errno ? errno : EIO;
  if (!error && fflush(stream) != 0) error = errno ? errno : EIO;
  if (!error && length >= 0 && _chsize_s(_fileno(stream), length) != 0) error = errno ? errno : EIO;
  if (!error && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))))) error = lasterror();
  if (fclose(stream) != 0 && !error) error = errno ? errno : EIO;
  return error;
}

// The new file takes the old one's place in one step: ReplaceFileW where there is an old file,
// else a move written through to the disk. A read-only file is not replaced, as Windows' own
// programs leave it.
int replace(lookupfolder folder, const char* fromname, const char* toname) {
  char from[longestpath], to[longestpath];
  if (!heldpath(folder, fromname, from, sizeof from) || !heldpath(folder, toname, to, sizeof to)) return ENAMETOOLONG;
  wchar_t source[longestpath], target[longestpath], fullsource[longestpath], fulltarget[longestpath];
  if (!windowspath(from, source, longestpath) || !windowspath(to, target, longestpath)) return ENAMETOOLONG;
  // The replacing calls take whole paths.
  if (!GetFullPathNameW(source, longestpath, fullsource, nullptr) ||
      !GetFullPathNameW(target, longestpath, fulltarget, nullptr))
    return lasterror();
  DWORD attributes = GetFileAttributesW(fulltarget);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_READONLY) return errnoof(ERROR_ACCESS_DENIED);
    if (ReplaceFileW(fulltarget, fullsource, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) return 0;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return lasterror();
  }
  if (MoveFileExW(fullsource, fulltarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return lasterror();
}

unsigned long long filetime(const FILETIME& time) {
  return static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The temporary files of the held file's saves that are plain files of at most largest bytes,
// untouched for ten minutes. Nothing else is removed.
void removeabandoned(const heldname& held, long long largest) {
  char listed[longestpath];
  if (!heldpath(held.folder, ".", listed, sizeof listed)) return;
  folderreader reader;
  if (!openfolderreader(reader, listed)) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const unsigned long long current = filetime(now);
  sweeptype sweep;
  sweep.stem = temporarystem(held.name);
  int offer = 0;
  while (const char* name = nextfolderentry(reader)) {
    if ((offer = sweepoffers(sweep, name)) < 0) break;
    char path[longestpath];
    wchar_t wide[longestpath];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!offer || !heldpath(held.folder, name, path, sizeof path) || !windowspath(path, wide, longestpath) ||
        !GetFileAttributesExW(wide, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    const unsigned long long size = static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    const unsigned long long written = filetime(data.ftLastWriteTime);
    if (size <= static_cast<unsigned long long>(largest) && current > written &&
        isoldenough(static_cast<long long>((current - written) / 10000000)))  // in units of 100 ns
      DeleteFileW(wide);
  }
  closefolderreader(reader);
}

}  // namespace

// A folder that takes no new file but whose file may be written is written over in place (see
// the Linux save).
int replaceheldfile(const heldname& held, void (*write)(FILE*), long long length, filereport& report) {
  const bool exists = held.info.kind != kindmissing;
  report.othernames = exists && held.info.names > 1 ? held.info.names - 1 : 0;
  std::string temporary;
  FILE* stream = createtemporary(held, exists, temporary);
  if (!stream) {
    report.error = errno;
    if (exists && (report.error == EACCES || report.error == EPERM)) {
      FILE* over = openinplace(held);
      int error = over ? writefile(over, write, length) : -1;
      report.inplace = error == 0;
      if (error == 0) notesettingssaved();
      if (error == 0) return report.error = 0, 1;
      if (error > 0) report.error = error;
    }
    return 0;
  }
  int error = writefile(stream, write, -1);
  if (!error) error = replace(held.folder, temporary.c_str(), held.name.c_str());
  if (error) removein(held.folder, temporary.c_str());
  report.error = error;
  if (error) return 0;
  notesettingssaved();
  removeabandoned(held, length);
  return 1;
}

void randomnoise(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    unsigned int noise = 0;
    rand_s(&noise);
    bytes[i] = static_cast<unsigned char>(noise);
  }
}
