// config.cpp: the settings record, "hwconfig.cfg" and the little-endian element readers and writers.
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app.h"

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the settings file holds 32-bit numbers");
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "byte order must be little or big endian");

//--------------------------------------------------------------------------- the record
configtype config = {640, 480, 16, 0, 1, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0};
// Two copies of one block of 30, then zeros up to 95.
float materialcolor[96] = {
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   // 0 to 5
    0.35f, 0.35f, 0.35f, 0.65f, 0.65f, 0.65f,  // 6 to 11
    0.5f,  0.5f,  0.5f,  0.25f, 0.25f, 0.25f,  // 12 to 17
    0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.0f,   // 18 to 23
    0.99f, 0.99f, 0.0f,  0.0f,  0.0f,  0.0f,   // 24 to 29
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   // 30 to 35
    0.35f, 0.35f, 0.35f, 0.65f, 0.65f, 0.65f,  // 36 to 41
    0.5f,  0.5f,  0.5f,  0.25f, 0.25f, 0.25f,  // 42 to 47
    0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.0f,   // 48 to 53
    0.99f, 0.99f, 0.0f,  0.0f,  0.0f,  0.0f,   // 54 to 59
};
int editormovemode = 0;
FILE* fp = nullptr;

// The defaults that every load starts from; lowtexturedetail, materialcolor and editormovemode are left as they are.
static void setconfigdefaults() {
  config.width = 640;
  config.height = 480;
  config.bits = 16;
  config.fullscreen = 0;
  config.unshownflag = 1;
  config.sound = 1;
  config.usejoystick = 1;
  config.mouseunlocked = 1;
  config.interface = 1;
  config.textred = 1.0f;
  config.textgreen = 1.0f;
  config.textblue = 1.0f;
}

//--------------------------------------------------------------------------- elements
// Byte i of an element counts from the least significant end; this is where it lies in host memory.
static constexpr int hostindex(int i, int size) {
  return std::endian::native == std::endian::little ? i : size - 1 - i;
}

// One byte of the stream; 0xFF past the end, after a read error or without a stream.
static unsigned char readbyte(FILE* stream) {
  if (!stream || feof(stream) || ferror(stream)) return 0xFF;
  int c = fgetc(stream);
  return c == EOF ? 0xFF : static_cast<unsigned char>(c);
}

void fread2(void* destination, int size, int count, FILE* stream) {
  if (!destination || size <= 0 || count <= 0) return;
  auto* bytes = static_cast<unsigned char*>(destination);
  for (int element = 0; element < count; element++) {
    unsigned char* at = bytes + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++) at[hostindex(i, size)] = readbyte(stream);
  }
}

void fwrite2(const void* source, int size, int count, FILE* stream) {
  if (!source || !stream || size <= 0 || count <= 0) return;
  const auto* bytes = static_cast<const unsigned char*>(source);
  for (int element = 0; element < count; element++) {
    const unsigned char* at = bytes + static_cast<size_t>(element) * static_cast<size_t>(size);
    for (int i = 0; i < size; i++) fputc(at[hostindex(i, size)], stream);
  }
}

//--------------------------------------------------------------------------- opening
const char* filekind(unsigned mode) {
  switch (mode & S_IFMT) {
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

// The error for what is not a regular file: EISDIR for a folder, EINVAL for anything else.
static int notregular(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// A FIFO opened the usual way waits for a writer, and some devices wait too, or act on being
// opened; so a name that is plainly no regular file is never opened, and one that becomes one
// in between is opened without waiting and checked again. Only a regular file goes on, as an
// ordinary blocking stream.
FILE* openregularfileat(int folder, const char* name) {
  if (!name || !*name) return errno = ENOENT, nullptr;
  struct stat info;
  if (fstatat(folder, name, &info, 0) == 0 && !S_ISREG(info.st_mode)) return errno = notregular(info), nullptr;
  int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  int error = 0;
  if (fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode))
    error = notregular(info);
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  FILE* stream = error ? nullptr : fdopen(fd, "rb");
  if (!stream) {
    if (!error) error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

FILE* openregularfile(const char* path) {
  return openregularfileat(AT_FDCWD, path);
}

//--------------------------------------------------------------------------- loading
static void readint(int& value) {
  fread2(&value, 4, 1, fp);
}
static void readfloat(float& value) {
  fread2(&value, 4, 1, fp);
}

// The fields every version starts with, right after the version number.
static void readfirstfields() {
  readint(config.width);
  readint(config.height);
  readint(config.bits);
  readint(config.fullscreen);
  readint(config.unshownflag);
  readint(config.sound);
  readint(config.usejoystick);
}

// Version 3 repeats the material colours most significant byte first. An entry the file does not hold
// whole keeps the value read before, and so do all entries after it.
static void readbigendianmaterialcolor() {
  for (int entry = 0; entry < 96; entry++) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; i++) {
      int c = feof(fp) || ferror(fp) ? EOF : fgetc(fp);
      if (c == EOF) return;
      bits = bits << 8 | static_cast<std::uint32_t>(c);
    }
    materialcolor[entry] = std::bit_cast<float>(bits);
  }
}

static void readversion4() {
  readfirstfields();
  readint(config.mouseunlocked);
  readint(config.interface);
  readfloat(config.textred);
  readfloat(config.textgreen);
  readfloat(config.textblue);
  readint(config.lowtexturedetail);
  fread2(materialcolor, 4, 96, fp);
  readint(editormovemode);
  materialcolor[24] = 0.9f;  // a current file always gets these two
  materialcolor[25] = 0.65f;
}

int loadconfigfrom(const char* path) {
  setconfigdefaults();
  fp = openregularfile(path);  // a FIFO, device or folder reads as a missing file
  if (!fp) return 0;
  int version = 0;
  readint(version);
  if (version == 1) {
    readfirstfields();
  } else if (version == 2) {
    readfirstfields();
    fread2(materialcolor, 4, 96, fp);
  } else if (version == 3) {
    readfirstfields();
    fread2(materialcolor, 4, 96, fp);
    readbigendianmaterialcolor();
    readint(editormovemode);
  } else if (version == 4) {
    readversion4();
  }
  fclose(fp);
  fp = nullptr;
  return version;
}

void loadconfig() {
  loadconfigfrom(configfilename);
}

//--------------------------------------------------------------------------- saving
static void writeint(int value) {
  fwrite2(&value, 4, 1, fp);
}
static void writefloat(float value) {
  fwrite2(&value, 4, 1, fp);
}

static void writeversion4() {
  writeint(configversion);
  writeint(config.width);
  writeint(config.height);
  writeint(config.bits);
  writeint(config.fullscreen);
  writeint(config.unshownflag);
  writeint(config.sound);
  writeint(config.usejoystick);
  writeint(config.mouseunlocked);
  writeint(config.interface);
  writefloat(config.textred);
  writefloat(config.textgreen);
  writefloat(config.textblue);
  writeint(config.lowtexturedetail);
  fwrite2(materialcolor, 4, 96, fp);
  writeint(editormovemode);
}

// The folder part of a path, with its last slash; "" for a name in the working directory.
static std::string folderprefix(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where a save lands: the end of path's chain of symbolic links, so that the links stay and a link
// to a file not made yet makes that file. info describes the target when exists; 0 or the error.
static int savetarget(const char* path, std::string& target, struct stat& info, bool& exists) {
  target = path;
  exists = false;
  for (int hops = 0; hops <= 40; hops++) {
    if (lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return 0;
    }
    char link[PATH_MAX];
    ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length < 0) return errno;
    if (length == 0 || static_cast<size_t>(length) >= sizeof link) return ENAMETOOLONG;
    std::string next(link, static_cast<size_t>(length));
    target = next[0] == '/' ? next : folderprefix(target) + next;
  }
  return ELOOP;
}

static int savefailed(const char* path, const char* program, int error) {
  fprintf(stderr, "%s: cannot save %s: %s\n", program ? program : "vantorel", path, strerror(error ? error : EIO));
  return 0;
}

static int savenotregular(const char* path, const char* program, unsigned mode) {
  fprintf(stderr, "%s: cannot save %s: it is %s, not a regular file\n", program ? program : "vantorel", path,
          filekind(mode));
  return 0;
}

// The system's random bytes, or while it has none to give, the clock, the process and a count.
static void systemnoise(unsigned char* noise, size_t count) {
  static unsigned counter = 0;
  if (getrandom(noise, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(getpid()) << 32 ^ ++counter;
  for (size_t i = 0; i < count; i++) noise[i] = static_cast<unsigned char>(mix >>= 5);
}

void (*savenoise)(unsigned char* noise, size_t count) = systemnoise;

// Six letters that no other save, in this process or another, is likely to pick at the same time.
static void uniqueletters(char* letters) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[6] = {};
  savenoise(noise, sizeof noise);
  for (int i = 0; i < 6; i++) letters[i] = alphabet[noise[i] % (sizeof alphabet - 1)];
}

// A new file beside target with a name no one else holds: "." and the first 8 bytes of target's
// name, then 6 letters, short enough for any name the folder takes. Never opens what is there
// already, be it a link, a folder, a FIFO or someone's file. The descriptor, or -1 with errno.
static int createtemporary(const std::string& target, std::string& temporary) {
  std::string prefix = folderprefix(target);
  std::string name = "." + target.substr(prefix.size(), 8) + ".";
  for (int attempt = 0; attempt < 100; attempt++) {
    char letters[6];
    uniqueletters(letters);
    temporary = prefix + name + std::string(letters, sizeof letters);
    // The mode is that of any new file, 0666 less the umask.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The new file takes over the old one's owner, group and mode, so that a save by root (or by a
// member of the file's group) leaves the file readable to those who could read it. Only root may
// give a file away; the others keep at least the group when they belong to it.
static void keepownerandmode(int fd, const struct stat& old) {
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // the new file stays this user's, as the saves of any editor do
  }
  fchmod(fd, old.st_mode & 07777);
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing about the saved file.
static void syncfolder(const std::string& target) {
  std::string folder = folderprefix(target);
  if (folder.empty()) folder = ".";
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes the whole file to fd, cut to its length when it was written over an old one, and syncs
// it; returns 0 or the first error met. fd is closed.
static int writesettings(int fd, bool inplace) {
  fp = fdopen(fd, "wb");  // fdopen never truncates
  if (!fp) {
    int error = errno;
    close(fd);
    return error ? error : EIO;
  }
  errno = 0;
  writeversion4();
  int error = 0;
  if (ferror(fp)) error = errno ? errno : EIO;
  if (!error && fflush(fp) != 0) error = errno;
  if (!error && inplace && ftruncate(fileno(fp), configfilesize) != 0) error = errno;
  if (!error && fsync(fileno(fp)) != 0) error = errno;
  if (fclose(fp) != 0 && !error) error = errno;
  fp = nullptr;
  return error;
}

// The one save that is not atomic. The folder takes no new file (an administrator's read-only game
// folder) but the settings file in it may be written (shared and group-writable): renaming is
// impossible there, so the file is written over where it is, or the player could never save. A
// failure part way leaves a mixed file, which the reader takes as any file of its length.
// -1 when the file cannot be opened for writing (nothing touched), else 0 or the error of the write.
static int saveinplace(const std::string& target, const struct stat& old) {
  int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;  // replaced since it was looked at: not the file to write over
  }
  return writesettings(fd, true);
}

// The old file stays whole until the new one is complete on disk: a new file is written beside
// it and renamed over it. Only a regular file, or a link to one or to no file yet, is replaced.
int saveconfigto(const char* path, const char* program) {
  if (!path || !*path) return savefailed("", program, ENOENT);
  std::string target;
  struct stat old;
  bool exists = false;
  int error = savetarget(path, target, old, exists);
  if (error) return savefailed(path, program, error);
  if (exists && !S_ISREG(old.st_mode)) return savenotregular(path, program, old.st_mode);
  std::string temporary;
  int fd = createtemporary(target, temporary);
  if (fd < 0) {
    error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      int inplace = saveinplace(target, old);
      if (inplace == 0) return 1;
      if (inplace > 0) error = inplace;
    }
    return savefailed(path, program, error);
  }
  if (exists) keepownerandmode(fd, old);
  error = writesettings(fd, false);
  if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    unlink(temporary.c_str());
    return savefailed(path, program, error);
  }
  syncfolder(target);
  return 1;
}

int saveconfig() {
  return saveconfigto(configfilename, "vantorel-setup");
}
