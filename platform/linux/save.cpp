// save.cpp: a file replaced safely, on Linux. The path is walked and its last folder held; the
// new file is made in that folder with no name (O_TMPFILE) where the file system makes such files,
// else under a fresh temporary name, takes the old file's owner, mode and access list, is written
// and synced, named and renamed over the old one, and the rename is synced. A new file is held
// (locked) from its first moment, so that the sweep of what killed saves left never takes one
// that a save is writing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/linux/linux.h"
#include "platform/saving.h"

namespace {

int folderfd(lookupfolder folder) {
  return static_cast<int>(folder.value);
}

// Held from the first moment: a second descriptor of the same opening, locked before anyone else
// can have opened the file (it is this user's and private until its owner and mode are given).
// -1 with errno when the lock cannot be had.
int holdfresh(int fd) {
  int hold = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (hold < 0) return -1;
  if (flock(hold, LOCK_EX | LOCK_NB) == 0) return hold;
  const int error = errno == EWOULDBLOCK ? EEXIST : errno;
  close(hold);
  errno = error;
  return -1;
}

// A file of no name in folder, where the file system makes them and the new file can be named
// later through /proc (or by root, by its descriptor alone); -1 elsewhere.
int createunnamed(lookupfolder folder, mode_t mode) {
  if (access("/proc/self/fd", X_OK) != 0) return -1;
  return openat(folderfd(folder), ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, mode);
}

// A file root makes where there was none, in a folder of another user's (a player's settings
// set by root's tool), is that user's, as it would be had they made it: a file of root's in a
// folder another user controls is one no walk trusts.
void givetofolderowner(int fd, lookupfolder folder) {
  struct stat holder;
  if (geteuid() != 0 || fstat(folderfd(folder), &holder) != 0 || holder.st_uid == 0) return;
  if (fchown(fd, holder.st_uid, holder.st_gid) != 0) {
    // the new file stays root's, and the next walk says so
  }
}

// The new file of one save, beside the file it replaces.
struct newfile {
  FILE* stream = nullptr;
  int hold = -1;        // the locked descriptor, until the file has its place
  bool unnamed = true;  // made with no name: a save killed before leaves nothing
  std::string temporary;
};

void release(newfile& made) {
  if (made.hold >= 0) close(made.hold);
  made.hold = -1;
}

// A new file in the held folder, beside the file, with a name no one else holds or no name yet;
// it takes old's owner, mode and access list when there is an old file (narrowed: what its access
// lost against old's), and is held. Null stream with errno (EEXIST: no fresh name was free).
bool createnew(const heldname& held, const heldinfo* old, newfile& made, std::string& narrowed) {
  const mode_t mode = old ? 0600 : 0666;  // a new file's mode follows the umask
  int fd = createunnamed(held.folder, mode);
  made.unnamed = fd >= 0;
  made.temporary = freshtemporary(held.name);
  for (int attempt = 1; fd < 0; attempt++) {
    fd = openat(folderfd(held.folder), made.temporary.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST || attempt == mosttemporaryattempts) break;
    made.temporary = freshtemporary(held.name);
  }
  if (fd < 0) return false;
  made.hold = holdfresh(fd);
  if (made.hold >= 0) {
    if (!old) givetofolderowner(fd, held.folder);
    if (old) keepaccess(fd, *old, folderfd(held.folder), held.name.c_str(), &narrowed);
    made.stream = streamon(fd, "wb");  // fdopen never truncates
  } else {
    int error = errno;
    close(fd);
    errno = error;
  }
  if (made.stream) return true;
  int error = errno;
  release(made);
  if (!made.unnamed) unlinkat(folderfd(held.folder), made.temporary.c_str(), 0);  // made just now, no one else's
  errno = error;
  return false;
}

// Gives a complete file made with no name a temporary name of its own: 0 or the error.
int namenew(const heldname& held, newfile& made) {
  for (int attempt = 0; attempt < mosttemporaryattempts; attempt++) {
    if (linkat(made.hold, "", folderfd(held.folder), made.temporary.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EEXIST) return errno;
    if (errno != EEXIST) {  // not only the right to name by descriptor missing
      const std::string self = "/proc/self/fd/" + std::to_string(made.hold);
      if (linkat(AT_FDCWD, self.c_str(), folderfd(held.folder), made.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
      if (errno != EEXIST) return errno;
    }
    made.temporary = freshtemporary(held.name);
  }
  return EEXIST;
}

// The existing file, opened for writing over in place without waiting, only while it is still the
// file the walk judged: null when it cannot be opened so (nothing touched).
FILE* openinplace(const heldname& held) {
  int fd = openat(folderfd(held.folder), held.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) ||
      static_cast<unsigned long long>(now.st_dev) != held.info.identity[0] ||
      static_cast<unsigned long long>(now.st_ino) != held.info.identity[1] || !blocking(fd)) {
    close(fd);
    return nullptr;  // replaced since it was looked at: not the file to write over
  }
  return streamon(fd, "wb");
}

// Writes the file with write, cuts it to length (when length >= 0), syncs it to disk and closes
// the stream; 0 or the first error met. With like, the file gets back like's set-group-ID
// (set-user-ID) bit that writing took away.
int writefile(FILE* stream, void (*write)(FILE*), long long length, const heldinfo* like) {
  errno = 0;
  write(stream);
  int error = 0;
  if (ferror(stream)) error = errno ? errno : EIO;
  if (!error && fflush(stream) != 0) error = errno;
  if (!error && like) givebackidbits(fileno(stream), *like);
  if (!error && length >= 0 && ftruncate(fileno(stream), static_cast<off_t>(length)) != 0) error = errno;
  if (!error && fsync(fileno(stream)) != 0) error = errno;
  if (fclose(stream) != 0 && !error) error = errno;
  return error;
}

void syncfolder(lookupfolder folder) {
  int fd = openat(folderfd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A file that no one holds was left by a save that was killed; where the system keeps no locks,
// one untouched for ten minutes counts so.
bool isabandoned(int fd, const struct stat& status) {
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (fd >= 0 && errno == EWOULDBLOCK) return false;  // a save is writing it
  return isoldenough(static_cast<long long>(time(nullptr) - status.st_mtime));
}

bool samefile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// A temporary file of a save of this user's, of one name, that no one holds: removed only while
// the name still holds the file judged.
void removeifabandoned(int at, const char* name, const struct stat& status) {
  if (status.st_uid != geteuid() || status.st_nlink != 1) return;
  struct stat now;
  int fd = openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  bool same = fd < 0 || (fstat(fd, &now) == 0 && samefile(now, status));
  if (same && isabandoned(fd, status) && fstatat(at, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && samefile(now, status))
    unlinkat(at, name, 0);
  if (fd >= 0) close(fd);
}

// The one save that is not atomic. The folder takes no new file (an administrator's read-only game
// folder) but the file in it may be written (shared and group-writable): renaming is impossible
// there, so the file is written over where it is, or the player could never save. A failure part
// way leaves a mixed file, which the reader takes as any file of its length.
// -1 when the file cannot be opened for writing (nothing touched), else 0 or the error of the write.
int saveinplace(const heldname& held, void (*write)(FILE*), long long length) {
  FILE* stream = openinplace(held);
  if (!stream) return -1;
  return writefile(stream, write, length, nullptr);
}

}  // namespace

// The old file stays whole until the new one is complete on disk. Every step after the walk is
// taken in the folder the walk holds.
int replaceheldfile(const heldname& held, void (*write)(FILE*), long long length, filereport& report) {
  const bool exists = held.info.kind != kindmissing;
  const heldinfo* old = exists ? &held.info : nullptr;
  report.othernames = exists && held.info.names > 1 ? held.info.names - 1 : 0;
  newfile made;
  if (!createnew(held, old, made, report.narrowed)) {
    report.error = errno;
    if (exists && (report.error == EACCES || report.error == EPERM)) {
      int inplace = saveinplace(held, write, length);
      report.inplace = inplace == 0;
      if (inplace == 0) notesettingssaved();
      if (inplace == 0) return report.error = 0, 1;
      if (inplace > 0) report.error = inplace;
    }
    report.narrowed.clear();
    return 0;
  }
  int error = writefile(made.stream, write, -1, old);
  const bool named = !made.unnamed || (!error && (error = namenew(held, made)) == 0);
  if (!error && renameat(folderfd(held.folder), made.temporary.c_str(), folderfd(held.folder), held.name.c_str()) != 0)
    error = errno;
  if (error && named) unlinkat(folderfd(held.folder), made.temporary.c_str(), 0);
  release(made);
  report.error = error;
  if (error) return report.narrowed.clear(), 0;
  notesettingssaved();
  syncfolder(held.folder);
  sweepheldfolder(held, length, removeifabandoned);
  return 1;
}
