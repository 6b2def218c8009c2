// files.cpp: what a name is, opening only regular files, and the steps of a safe save, on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix.h"

const lookupfolder lookupworkingfolder = {AT_FDCWD};

namespace {

filekindtype kindofmode(mode_t mode) {
  if (S_ISREG(mode)) return kindregular;
  if (S_ISDIR(mode)) return kindfolder;
  if (S_ISLNK(mode)) return kindlink;
  return kindother;
}

}  // namespace

void describestatus(const struct stat& status, fileinfo& info) {
  info.kind = kindofmode(status.st_mode);
  info.mode = static_cast<unsigned>(status.st_mode);
  info.size = static_cast<long long>(status.st_size);
  info.identity[0] = static_cast<unsigned long long>(status.st_dev);
  info.identity[1] = static_cast<unsigned long long>(status.st_ino);
  info.owner = static_cast<unsigned>(status.st_uid);
  info.group = static_cast<unsigned>(status.st_gid);
  info.names = static_cast<unsigned>(status.st_nlink);
  info.program = S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

namespace {

int described(int result, const struct stat& status, fileinfo& info) {
  info = {};
  if (result != 0) return errno;
  describestatus(status, info);
  return 0;
}

// The error for what is not a regular file: EISDIR for a folder, EINVAL for anything else.
int notregular(const struct stat& status) {
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// A stream on fd, or null with errno and fd closed.
FILE* streamon(int fd, const char* mode) {
  FILE* stream = fdopen(fd, mode);
  if (!stream) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

// Without the wait that O_NONBLOCK kept off at opening: the stream reads and writes as any other.
bool blocking(int fd) {
  return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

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

// The new file takes over the old one's owner, group and mode, so that a save by root (or by a
// member of the file's group) leaves the file readable to those who could read it. Only root may
// give a file away; the others keep at least the group when they belong to it. A group that cannot
// be kept leaves the new file in the saver's own group, for which the old file's group bits were
// never meant: they are dropped. Returns whether the group was kept.
mode_t givenmode(const fileinfo& old, bool groupkept) {
  const mode_t mode = static_cast<mode_t>(old.mode & 07777);
  return groupkept ? mode : mode & ~(S_ISGID | S_IRWXG);
}

bool keepownerandmode(int fd, const fileinfo& old) {
  const uid_t owner = static_cast<uid_t>(old.owner);
  const gid_t group = static_cast<gid_t>(old.group);
  if ((owner != geteuid() || group != getegid()) && fchown(fd, owner, group) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // the new file stays this user's, as the saves of any editor do
  }
  struct stat made;
  const bool groupkept = fstat(fd, &made) == 0 && made.st_gid == group;
  fchmod(fd, givenmode(old, groupkept));
  return groupkept;
}

// The old file's access list goes with it, and only that one: a list the folder's default gave the
// new file goes when the old file had none. With a list, the mode's group bits are the list's mask,
// so the mode alone would give the owning group what only the mask allowed. A list that cannot be
// copied (too long, refused, or meant for a group the new file is not in) leaves the new file to
// its owner alone. A file system without access lists has nothing to carry.
constexpr const char* aclattribute = "system.posix_acl_access";

// The old file's access list, read on the file itself: opened in its folder (at, or by its path
// from the working directory) only while it is still the regular file judged, or, where the saver
// may not open it, by its name through the folder's descriptor in /proc. The list's length, or -1
// with errno (ENODATA: the file has none; ENOTSUP: the file system keeps none).
ssize_t readaccesslist(int at, const char* name, const fileinfo& old, char* list, size_t size) {
  struct stat status;
  if (fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  const auto isold = [&] {
    return S_ISREG(status.st_mode) && static_cast<unsigned long long>(status.st_dev) == old.identity[0] &&
           static_cast<unsigned long long>(status.st_ino) == old.identity[1];
  };
  if (!isold()) return errno = ESTALE, -1;
  int fd = openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != EACCES) return -1;
  if (fd < 0) {
    const std::string path = at == AT_FDCWD ? std::string(name) : "/proc/self/fd/" + std::to_string(at) + "/" + name;
    return lgetxattr(path.c_str(), aclattribute, list, size);
  }
  ssize_t length = -1;
  if (fstat(fd, &status) != 0)
    length = -1;
  else if (!isold())
    errno = ESTALE;
  else
    length = fgetxattr(fd, aclattribute, list, size);
  const int error = errno;
  close(fd);
  errno = error;
  return length;
}

// Returns whether the list was kept (or there was none to keep). Anything but a list read whole,
// none on the file or none on the file system counts as a list that cannot be copied.
bool keepaccesslist(int fd, int at, const char* name, const fileinfo& old, bool groupkept) {
  char list[4096];
  ssize_t length = readaccesslist(at, name, old, list, sizeof list);
  if (length < 0 && errno == ENODATA) {
    if (fremovexattr(fd, aclattribute) == 0) fchmod(fd, givenmode(old, groupkept));
    return true;
  }
  if (length < 0 && errno == ENOTSUP) return true;  // no access lists here
  if (groupkept && length >= 0 && fsetxattr(fd, aclattribute, list, static_cast<size_t>(length), 0) == 0) return true;
  fremovexattr(fd, aclattribute);
  fchmod(fd, static_cast<mode_t>(old.mode & 07700));
  return false;
}

std::string groupwords(unsigned group) {
  const struct group* entry = getgrgid(static_cast<gid_t>(group));
  std::string number = "gid " + std::to_string(group);
  return entry && entry->gr_name && *entry->gr_name ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

// What the new file's access lost against the old one's, for the saver's one line; empty: nothing.
std::string narrowedwords(const fileinfo& old, bool groupkept, bool listkept) {
  if (!listkept) return "its access list could not be copied, so the new file is its owner's alone";
  if (!groupkept && (old.mode & S_IRWXG))
    return "you are not in its group " + groupwords(old.group) +
           ", so the new file is in your own group and the group's access is dropped";
  return "";
}

// A write by anyone but root clears the set-group-ID bit of a group-executable file (a shared
// game folder's 02770 file saved by a member of its group): it is given back where the file still
// has the old one's group (and so the set-user-ID bit where it has its owner). Nothing else of the
// mode changes: what the save gave the new file, narrowed or not, holds.
void givebackidbits(int fd, const fileinfo& like) {
  struct stat now;
  if (fstat(fd, &now) != 0) return;
  mode_t bits = 0;
  if ((like.mode & S_ISGID) && now.st_gid == static_cast<gid_t>(like.group)) bits |= S_ISGID;
  if ((like.mode & S_ISUID) && now.st_uid == static_cast<uid_t>(like.owner)) bits |= S_ISUID;
  if (bits & ~now.st_mode) fchmod(fd, (now.st_mode & 07777) | bits);
}

// A file held by no one for this long counts as abandoned where the system keeps no locks.
constexpr time_t abandonedseconds = 10 * 60;

bool isabandoned(int fd, const struct stat& status) {
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (fd >= 0 && errno == EWOULDBLOCK) return false;  // a save is writing it
  return time(nullptr) - status.st_mtime > abandonedseconds;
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

int readlinktarget(const char* path, std::string& target) {
  char link[PATH_MAX];
  ssize_t length = readlink(path, link, sizeof link);
  if (length < 0) return errno;
  if (length == 0 || static_cast<size_t>(length) >= sizeof link) return ENAMETOOLONG;
  target.assign(link, static_cast<size_t>(length));
  return 0;
}

const char* filekindwords(const fileinfo& info) {
  switch (info.mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a file";
  }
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

//--------------------------------------------------------------------------- what core may do here
std::string ownername(unsigned owner) {
  const passwd* entry = getpwuid(static_cast<uid_t>(owner));
  std::string number = "uid " + std::to_string(owner);
  return entry && entry->pw_name && *entry->pw_name ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

namespace {

bool isthisuser(unsigned owner) {
  return static_cast<uid_t>(owner) == geteuid();
}

// The permission bits as chmod takes them: "0755".
std::string permissionwords(unsigned mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

}  // namespace

// The advice fits who runs: the owner can take the others' rights away; whoever holds the folder
// above can move it away for a new one; anyone else (root given a player's HOME) is in the wrong
// place, and moving the folder would take it from the player it belongs to.
int maykeepsettingsin(const char* path, const fileinfo& info, std::string& why) {
  if (info.kind == kindfolder && isthisuser(info.owner) && !(info.mode & (S_IWGRP | S_IWOTH))) return 1;
  std::string above = path;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  const size_t slash = above.rfind('/');
  above = slash == std::string::npos ? "." : slash == 0 ? "/" : above.substr(0, slash);
  struct stat parent;
  const bool mayremove = stat(above.c_str(), &parent) == 0 && isthisuser(static_cast<unsigned>(parent.st_uid));
  why = "it belongs to " + ownername(info.owner) + " with mode " + permissionwords(info.mode) +
        "; it must be yours and writable by no one else: ";
  if (isthisuser(info.owner))
    why += "make it yours alone with chmod go-w " + std::string(path);
  else if (mayremove)
    why += "move it away, and a new one is made on the next start";
  else
    why += "run the program as that user, or set XDG_DATA_HOME to a folder of yours";
  return 0;
}

// One that root (or anyone) made in another user's home would lock that user out.
int maymakefoldersbelow(const char* path, const fileinfo& info, std::string& why) {
  if (isthisuser(info.owner)) return 1;
  why = "the folder " + std::string(path) + " above it belongs to " + ownername(info.owner) +
        ", not to you; run the program as that user, or set XDG_DATA_HOME to a folder of yours";
  return 0;
}

const char* noplayerdatafolderwords() {
  return "neither HOME nor XDG_DATA_HOME is an absolute path";
}

//--------------------------------------------------------------------------- opening
lookupfolder openlookupfolder(const char* path) {
  int fd = path ? open(path, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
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
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : -1;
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

//--------------------------------------------------------------------------- saving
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

// A stream for the new file at fd, with like's owner, mode and access list (narrowed: what its
// access lost against like's); null with errno and fd and hold closed.
FILE* newstream(int fd, int& hold, lookupfolder folder, const fileinfo* like, const char* likename,
                std::string* narrowed) {
  hold = holdfresh(fd);
  if (hold < 0) {
    int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  if (!like) givetofolderowner(fd, folder);
  const bool groupkept = like ? keepownerandmode(fd, *like) : true;
  const bool listkept = like && likename ? keepaccesslist(fd, folderfd(folder), likename, *like, groupkept) : true;
  if (like && narrowed) *narrowed = narrowedwords(*like, groupkept, listkept);
  FILE* stream = streamon(fd, "wb");  // fdopen never truncates
  if (!stream) {
    int error = errno;
    close(hold);
    hold = -1;
    errno = error;
  }
  return stream;
}

}  // namespace

// Never opens what is there already, be it a link, a folder, a FIFO or someone's file. The mode
// is that of any new file, 0666 less the umask, or 0600 until the old file's is given to it.
FILE* createnewfile(const char* path, const fileinfo* like, const char* likepath, std::string* narrowed) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, like ? 0600 : 0666);
  if (fd < 0) return nullptr;
  const bool groupkept = like ? keepownerandmode(fd, *like) : true;
  const bool listkept = like && likepath ? keepaccesslist(fd, AT_FDCWD, likepath, *like, groupkept) : true;
  if (like && narrowed) *narrowed = narrowedwords(*like, groupkept, listkept);
  FILE* stream = streamon(fd, "wb");  // fdopen never truncates
  if (!stream) {
    int error = errno;
    unlink(path);
    errno = error;
  }
  return stream;
}

FILE* createnewfilein(lookupfolder folder, const char* temporary, const fileinfo* like, const char* likename, int& hold,
                      int& unnamed, std::string* narrowed) {
  hold = -1;
  unnamed = 1;
  const mode_t mode = like ? 0600 : 0666;  // a new file's mode follows the umask
  int fd = createunnamed(folder, mode);
  if (fd < 0) {
    unnamed = 0;
    fd = openat(folderfd(folder), temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  }
  if (fd < 0) return nullptr;
  FILE* stream = newstream(fd, hold, folder, like, likename, narrowed);
  if (!stream && !unnamed) {
    int error = errno;
    unlinkat(folderfd(folder), temporary, 0);  // made just now, and no one else's
    errno = error;
  }
  return stream;
}

int namenewfile(lookupfolder folder, int hold, const char* temporary) {
  if (linkat(hold, "", folderfd(folder), temporary, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;  // not only the right to name by descriptor missing
  const std::string self = "/proc/self/fd/" + std::to_string(hold);
  return linkat(AT_FDCWD, self.c_str(), folderfd(folder), temporary, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int openinplace(lookupfolder folder, const char* name, const fileinfo& looked, FILE*& stream) {
  stream = nullptr;
  int fd = openat(folderfd(folder), name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) ||
      static_cast<unsigned long long>(now.st_dev) != looked.identity[0] ||
      static_cast<unsigned long long>(now.st_ino) != looked.identity[1] || !blocking(fd)) {
    close(fd);
    return -1;  // replaced since it was looked at: not the file to write over
  }
  stream = streamon(fd, "wb");
  if (stream) return 0;
  return errno ? errno : EIO;
}

int finishfile(FILE* stream, long long length, const fileinfo* like) {
  int error = 0;
  if (ferror(stream)) error = errno ? errno : EIO;
  if (!error && fflush(stream) != 0) error = errno;
  if (!error && like) givebackidbits(fileno(stream), *like);
  if (!error && length >= 0 && ftruncate(fileno(stream), static_cast<off_t>(length)) != 0) error = errno;
  if (!error && fsync(fileno(stream)) != 0) error = errno;
  if (fclose(stream) != 0 && !error) error = errno;
  return error;
}

int replacefile(lookupfolder folder, const char* from, const char* to) {
  return renameat(folderfd(folder), from, folderfd(folder), to) == 0 ? 0 : errno;
}

void syncfolder(lookupfolder folder) {
  int fd = openat(folderfd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void removefile(const char* path) {
  unlink(path);
}

void removefilein(lookupfolder folder, const char* name) {
  unlinkat(folderfd(folder), name, 0);
}

void releasefile(int hold) {
  if (hold >= 0) close(hold);
}

// So many names looked at per save, and no more: a folder filled with names like those of
// temporary files costs each save a bounded time, and what is left waits for the next saves.
constexpr int mostcandidates = 64;
constexpr int mostentries = 4096;

void removeabandonedfiles(lookupfolder folder, int (*istemporary)(const char* name, const char* stem), const char* stem,
                          long long largest) {
  int listed = openat(folderfd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!listing) {
    if (listed >= 0) close(listed);
    return;
  }
  const int at = folderfd(folder);
  int candidates = 0, entries = 0;
  while (const dirent* entry = readdir(listing)) {
    if (++entries > mostentries || candidates >= mostcandidates) break;
    if (!istemporary(entry->d_name, stem)) continue;
    candidates++;
    struct stat status, now;
    if (fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != geteuid() || status.st_size > largest || status.st_nlink != 1)
      continue;
    int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool same = fd < 0 || (fstat(fd, &now) == 0 && now.st_ino == status.st_ino && now.st_dev == status.st_dev);
    // Removed only while the name still holds the file judged.
    if (same && isabandoned(fd, status) && fstatat(at, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == status.st_ino && now.st_dev == status.st_dev)
      unlinkat(at, entry->d_name, 0);
    if (fd >= 0) close(fd);
  }
  closedir(listing);
}
