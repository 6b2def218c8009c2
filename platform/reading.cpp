// reading.cpp: a file opened for reading only where a save would be made, the same on every
// system: the path is walked as a save walks it, and the name is opened in the folder the walk
// holds, only while it is still the file the walk judged. A name changed in between is walked
// afresh, a few times.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/walking.h"

FILE* openfiletoread(const char* path, filereport& report) {
  report = filereport{};
  for (int attempt = 0; attempt < 4; attempt++) {
    heldname held;
    report.refused.clear();
    int error = path && *path ? walkpath(path, held, report.refused) : ENOENT;
    FILE* stream = nullptr;
    if (!error && held.info.kind == kindmissing) error = ENOENT;
    if (!error && held.info.kind != kindregular) report.notregular = filekindwords(held.info);
    if (!error) stream = openheldstream(held);
    if (!error && !stream) error = errno;
    releaseheld(held);
    if (stream) return stream;
    if (error == EAGAIN) continue;
    report.error = error < 0 ? EACCES : error;
    return errno = report.error, nullptr;
  }
  report.error = EAGAIN;
  return errno = EAGAIN, nullptr;
}

FILE* openfiletoreadin(const char* folder, const char* name) {
  if (!name || !*name) return errno = ENOENT, nullptr;
  heldname held;
  std::string refused;
  const bool there = folder && *folder && walkpath(folder, held, refused) == 0 && held.info.kind == kindfolder;
  releaseheld(held);
  char path[4096];
  if (there && snprintf(path, sizeof path, "%s/%s", folder, name) >= static_cast<int>(sizeof path))
    return errno = ENAMETOOLONG, nullptr;
  filereport report;
  return openfiletoread(there ? path : name, report);
}

// Read as it is opened: walked, then the held name read only while it is the file the walk judged.
int readfilebytes(const char* path, unsigned char* bytes, size_t capacity, size_t& size, filereport& report) {
  report = filereport{};
  size = 0;
  for (int attempt = 0; attempt < 4; attempt++) {
    heldname held;
    report.refused.clear();
    int error = path && *path ? walkpath(path, held, report.refused) : ENOENT;
    if (!error && held.info.kind == kindmissing) error = ENOENT;
    if (!error && held.info.kind != kindregular) {
      report.notregular = filekindwords(held.info);
      error = held.info.kind == kindfolder ? EISDIR : EINVAL;
    }
    if (!error) error = readheldfile(held, bytes, capacity, size, report.unreadable);
    releaseheld(held);
    if (error == EAGAIN) continue;
    report.error = error < 0 ? EACCES : error;
    return error ? 0 : 1;
  }
  report.error = EAGAIN;
  return 0;
}
