// config.cpp: the settings record, "hwconfig.cfg" and the little-endian element readers and writers.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  fp = path ? fopen(path, "rb") : nullptr;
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

// A settings file reached through a symbolic link is replaced where the link points, so the link stays.
static std::string savetarget(const char* path) {
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
  }
  return path;
}

static int savefailed(const char* path, const char* program, int error) {
  fprintf(stderr, "%s: cannot save %s: %s\n", program ? program : "vantorel", path, strerror(error ? error : EIO));
  return 0;
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing about the saved file.
static void syncfolder(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes the whole file under the temporary name; returns 0 or the first error met.
static int writetemporary(int fd) {
  fp = fdopen(fd, "wb");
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
  if (!error && fsync(fileno(fp)) != 0) error = errno;
  if (fclose(fp) != 0 && !error) error = errno;
  fp = nullptr;
  return error;
}

// The old file stays whole until the new one is complete on disk: write "<path>.tmp", then rename it over.
int saveconfigto(const char* path, const char* program) {
  if (!path || !*path) return savefailed("", program, ENOENT);
  std::string target = savetarget(path);
  std::string temporary = target + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return savefailed(path, program, errno);
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  int error = writetemporary(fd);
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
