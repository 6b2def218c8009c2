// save.cpp: a file replaced safely in a browser. The page's file system keeps every file in
// memory, one user's, and web.js writes each file closed and each rename through to IndexedDB:
// the new file is written under a fresh temporary name beside the old one, closed (and so kept),
// and renamed over it (and so kept in its place). A browser keeps no holds and no access lists:
// a temporary file that a page left or closed part way is swept once it is ten minutes old.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/posix/posix.h"
#include "platform/saving.h"

namespace {

int folderfd(lookupfolder folder) {
  return static_cast<int>(folder.value);
}

// A new file under a fresh temporary name beside the held one, with the old file's mode; null
// with errno.
FILE* createtemporary(const heldname& held, const heldinfo* old, std::string& temporary) {
  for (int attempt = 0; attempt < mosttemporaryattempts; attempt++) {
    temporary = freshtemporary(held.name);
    int fd = openat(folderfd(held.folder), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    old ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    if (old) fchmod(fd, static_cast<mode_t>(old->mode & 07777));
    FILE* stream = streamon(fd, "wb");
    if (stream) return stream;
    int error = errno;
    unlinkat(folderfd(held.folder), temporary.c_str(), 0);
    return errno = error, nullptr;
  }
  return errno = EEXIST, nullptr;
}

int writefile(FILE* stream, void (*write)(FILE*)) {
  errno = 0;
  write(stream);
  int error = 0;
  if (ferror(stream)) error = errno ? errno : EIO;
  if (!error && fflush(stream) != 0) error = errno;
  if (!error && fsync(fileno(stream)) != 0) error = errno;
  if (fclose(stream) != 0 && !error) error = errno;
  return error;
}

// A temporary file untouched for ten minutes.
void removeifold(int at, const char* name, const struct stat& status) {
  if (isoldenough(static_cast<long long>(time(nullptr) - status.st_mtime))) unlinkat(at, name, 0);
}

}  // namespace

int replaceheldfile(const heldname& held, void (*write)(FILE*), long long length, filereport& report) {
  const heldinfo* old = held.info.kind != kindmissing ? &held.info : nullptr;
  std::string temporary;
  FILE* stream = createtemporary(held, old, temporary);
  if (!stream) return report.error = errno, 0;
  int error = writefile(stream, write);
  if (!error && renameat(folderfd(held.folder), temporary.c_str(), folderfd(held.folder), held.name.c_str()) != 0)
    error = errno;
  if (error) unlinkat(folderfd(held.folder), temporary.c_str(), 0);
  report.error = error;
  if (error) return 0;
  notesettingssaved();
  sweepheldfolder(held, length, removeifold);
  return 1;
}
