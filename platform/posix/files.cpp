// files.cpp: what a name is, opening only regular files, and new files, on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/saving.h"
#include "platform/walking.h"

const lookupfolder lookupworkingfolder = {AT_FDCWD};

namespace {

filekindtype kindofmode(mode_t mode) {
  if (S_ISREG(mode)) return kindregular;
  if (S_ISDIR(mode)) return kindfolder;
  if (S_ISLNK(mode)) return kindlink;
  if (S_ISFIFO(mode)) return kindfifo;
  if (S_ISCHR(mode)) return kindcharacterdevice;
  if (S_ISBLK(mode)) return kindblockdevice;
  if (S_ISSOCK(mode)) return kindsocket;
  return kindother;
}

}  // namespace

void describestatus(const struct stat& status, fileinfo& info) {
  info.kind = kindofmode(status.st_mode);
  info.size = static_cast<long long>(status.st_size);
  info.identity[0] = static_cast<unsigned long long>(status.st_dev);
  info.identity[1] = static_cast<unsigned long long>(status.st_ino);
  info.names = static_cast<unsigned>(status.st_nlink);
  info.program = S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

void describestatus(const struct stat& status, heldinfo& info) {
  describestatus(status, static_cast<fileinfo&>(info));
  info.mode = static_cast<unsigned>(status.st_mode);
  info.owner = static_cast<unsigned>(status.st_uid);
  info.group = static_cast<unsigned>(status.st_gid);
}

namespace {

int described(int result, const struct stat& status, fileinfo& info) {
  info = {};
  if (result != 0) return 0;
  describestatus(status, info);
  return 1;
}

// The error for what is not a regular file: EISDIR for a folder, EINVAL for anything else.
int notregular(const struct stat& status) {
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

FILE* streamon(int fd, const char* mode) {
  FILE* stream = fdopen(fd, mode);
  if (!stream) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

bool blocking(int fd) {
  return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

namespace {

// A blocking stream for reading on fd, opened without waiting, once it is a regular file (and,
// with an identity, still that file: EAGAIN when it is another); else null with errno, fd closed.
FILE* regularstreamon(int fd, const unsigned long long* identity) {
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0)
    error = errno;
  else if (identity && (static_cast<unsigned long long>(status.st_dev) != identity[0] ||
                        static_cast<unsigned long long>(status.st_ino) != identity[1]))
    error = EAGAIN;
  else if (!S_ISREG(status.st_mode))
    error = notregular(status);
  else if (!blocking(fd))
    error = errno;
  if (error) {
    close(fd);
    return errno = error, nullptr;
  }
  return streamon(fd, "rb");
}

}  // namespace

//--------------------------------------------------------------------------- what a name is
int lookupfile(const char* path, fileinfo& info) {
  struct stat status;
  return described(stat(path, &status), status, info);
}

int lookupname(const char* path, fileinfo& info) {
  struct stat status;
  return described(lstat(path, &status), status, info);
}

int ispathseparator(char c) {
  return c == '/';
}

int isabsolutepath(const char* path) {
  return path && path[0] == '/';
}

std::string absolutepath(const char* path) {
  char resolved[PATH_MAX];
  if (!path || !realpath(path, resolved)) return {};
  return resolved;
}

//--------------------------------------------------------------------------- the system
std::string ownername(unsigned owner) {
  const passwd* entry = getpwuid(static_cast<uid_t>(owner));
  std::string number = "uid " + std::to_string(owner);
  return entry && entry->pw_name && *entry->pw_name ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

const char* noplayerdatafolderwords() {
  return "neither HOME nor XDG_DATA_HOME is an absolute path";
}

//--------------------------------------------------------------------------- opening
lookupfolder openlookupfolder(const char* path) {
  const int fd = path ? openfollowedfolder(path) : -1;
  return fd >= 0 ? lookupfolder{fd} : lookupworkingfolder;
}

void closelookupfolder(lookupfolder folder) {
  if (folder.value != lookupworkingfolder.value) close(static_cast<int>(folder.value));
}

// A FIFO opened the usual way waits for a writer, and some devices wait too, or act on being
// opened; so a name that the walk found no regular file is never opened, and one that becomes one
// in between is opened without waiting and checked again. Only a regular file goes on, as an
// ordinary blocking stream.
FILE* openheldstream(const heldname& held) {
  if (held.info.kind == kindmissing) return errno = ENOENT, nullptr;
  if (held.info.kind != kindregular) return errno = held.info.kind == kindfolder ? EISDIR : EINVAL, nullptr;
  int fd = openat(static_cast<int>(held.folder.value), held.name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno = errno == ELOOP || errno == ENOENT ? EAGAIN : errno, nullptr;
  return regularstreamon(fd, held.info.identity);
}

// The same for any name in a folder opened for lookups. A FIFO opened the usual way waits for a writer, and some
// devices wait too, or act on being opened; so a name that is plainly no regular file is never opened, and one that
// becomes one in between is opened without waiting and checked again. Only a regular file goes on, as an ordinary
// blocking stream.
FILE* openregularstream(lookupfolder folder, const char* name) {
  if (!name || !*name) return errno = ENOENT, nullptr;
  const int at = static_cast<int>(folder.value);
  struct stat status;
  if (fstatat(at, name, &status, 0) == 0 && !S_ISREG(status.st_mode)) return errno = notregular(status), nullptr;
  int fd = openat(at, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return regularstreamon(fd, nullptr);
}

long long streamsize(FILE* stream) {
  struct stat status;
  if (!stream || fstat(fileno(stream), &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

int seekstream(FILE* stream, uint64_t offset) {
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

size_t readstreamat(FILE* stream, uint64_t offset, unsigned char* out, size_t count) {
  const int fd = fileno(stream);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

//--------------------------------------------------------------------------- reading a settings file
namespace {

// Why a file that is there could not be read, and what the player can do about it.
std::string unreadablewords(int error) {
  std::string why = strerror(error);
  if (error == EACCES || error == EPERM)
    return why + "; give yourself the right to read it (chmod u+r), or start the program as the user it belongs to";
  return why + "; copy it to another disk if it matters, or move it away to start from the defaults";
}

}  // namespace

int readheldfile(const heldname& held, unsigned char* bytes, size_t capacity, size_t& size, std::string& why) {
  size = 0;
  why.clear();
  FILE* stream = openheldstream(held);
  int error = stream ? 0 : errno;
  while (stream && size < capacity) {
    const ssize_t n = pread(fileno(stream), bytes + size, capacity - size, static_cast<off_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  if (stream) fclose(stream);
  if (error && error != EAGAIN && error != ENOENT) why = unreadablewords(error);
  return error;
}

//--------------------------------------------------------------------------- new files
// Never opens what is there already, be it a link, a folder, a FIFO or someone's file. The mode
// is that of any new file, 0666 less the umask.
FILE* createnewfile(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* stream = streamon(fd, "wb");  // fdopen never truncates
  if (!stream) {
    int error = errno;
    unlink(path);
    errno = error;
  }
  return stream;
}

void removefile(const char* path) {
  unlink(path);
}

//--------------------------------------------------------------------------- the sweep
void sweepheldfolder(const heldname& held, long long largest,
                     void (*judge)(int at, const char* name, const struct stat& status)) {
  const int at = static_cast<int>(held.folder.value);
  int listed = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!listing) {
    if (listed >= 0) close(listed);
    return;
  }
  sweeptype sweep;
  sweep.stem = temporarystem(held.name);
  int offer = 0;
  while (const dirent* entry = readdir(listing)) {
    if ((offer = sweepoffers(sweep, entry->d_name)) < 0) break;
    struct stat status;
    if (offer && fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
        status.st_size <= largest)
      judge(at, entry->d_name, status);
  }
  closedir(listing);
}
