// faultshim.cpp: the file calls of faultshim.h, counted and failed or killed on demand.
#include "faultshim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool armed = false;
bool nounnamed = false;
faultplan plan;
int calls = 0;
const char* actedon = "";
constexpr int maxlogged = 4096;
const char* logged[maxlogged];
const char* loggedtarget[maxlogged];  // what the descriptor of a call names, for the calls given one

template <class F>
F real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) abort();
  return reinterpret_cast<F>(symbol);
}

// Counts one call; true when this call is to fail. A kill never returns.
bool strikes(const char* name, const char* target = "") {
  if (!armed) return false;
  if (calls < maxlogged) logged[calls] = name, loggedtarget[calls] = target;
  if (++calls != plan.atcall || plan.action == faultaction::count) return false;
  actedon = name;
  if (plan.action == faultaction::kill) kill(getpid(), SIGKILL);
  return true;
}

// A full device of the test's own (the system's /dev/full is never opened by a test), made in a
// private folder when faults are first armed, so by the test process before its children, and
// removed when that process ends. Only root may make a device; anyone else gets the system's,
// which is only ever written to.
char fullfolder[64] = "";
char fullpath[96] = "";
pid_t fullmaker = 0;

void removefull() {
  if (getpid() != fullmaker) return;  // a child that exits leaves it to the test process
  unlink(fullpath);
  rmdir(fullfolder);
}

const char* fulldevice() {
  if (fullpath[0]) return fullpath;
  snprintf(fullfolder, sizeof fullfolder, "%s", "/tmp/vantorel-full-XXXXXX");
  if (!mkdtemp(fullfolder)) abort();
  snprintf(fullpath, sizeof fullpath, "%s/full", fullfolder);
  if (mknod(fullpath, S_IFCHR | 0600, makedev(1, 7)) != 0) {
    rmdir(fullfolder);
    snprintf(fullpath, sizeof fullpath, "%s", "/dev/full");
    return fullpath;
  }
  fullmaker = getpid();
  atexit(removefull);
  return fullpath;
}

// From here on every write to the stream meets a full device.
void fillup(FILE* stream) {
  int full = open(fulldevice(), O_WRONLY | O_CLOEXEC);
  if (full < 0 || dup2(full, fileno(stream)) < 0) abort();
  close(full);
}

// The kind of file a descriptor names, in the words the settings code uses.
const char* descriptorkind(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return "a closed descriptor";
  return S_ISDIR(info.st_mode) ? "a folder" : S_ISREG(info.st_mode) ? "a regular file" : "another kind of file";
}

FILE* prepared(FILE* stream) {
  if (stream && armed && plan.unbuffered) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}
}  // namespace

void refuseunnamedfiles(bool refuse) {
  nounnamed = refuse;
}

void armfaults(const faultplan& p) {
  fulldevice();
  plan = p;
  calls = 0;
  actedon = "";
  armed = true;
}
int faultcalls() {
  return calls;
}
const char* faultcallname(int call) {
  return call >= 1 && call <= calls && call <= maxlogged ? logged[call - 1] : "";
}
const char* faultcalltarget(int call) {
  return call >= 1 && call <= calls && call <= maxlogged ? loggedtarget[call - 1] : "";
}
const char* faultname() {
  return actedon;
}
void disarmfaults() {
  armed = false;
}
int firstfaultcall(const char* function, void (*run)()) {
  armfaults({});
  run();
  const int counted = faultcalls();
  disarmfaults();
  for (int call = 1; call <= counted; call++)
    if (std::strcmp(faultcallname(call), function) == 0) return call;
  return 0;
}

extern "C" {
FILE* fopen(const char* path, const char* mode) {
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
  if (strikes("fopen")) return errno = plan.error, nullptr;
  return prepared(next(path, mode));
}

FILE* fdopen(int fd, const char* mode) {
  static auto next = real<FILE* (*)(int, const char*)>("fdopen");
  if (strikes("fdopen")) return errno = plan.error, nullptr;
  return prepared(next(fd, mode));
}

int fputc(int c, FILE* stream) {
  static auto next = real<int (*)(int, FILE*)>("fputc");
  if (strikes("fputc")) fillup(stream);
  return next(c, stream);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (strikes("fwrite")) fillup(stream);
  return next(data, size, count, stream);
}

int fflush(FILE* stream) {
  static auto next = real<int (*)(FILE*)>("fflush");
  if (!stream || !strikes("fflush")) return next(stream);
  // With nothing left in the buffer the device is never asked; the flush reports it full anyway.
  fillup(stream);
  int result = next(stream);
  if (result == 0) errno = ENOSPC, result = EOF;
  return result;
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  if (strikes("fsync", armed ? descriptorkind(fd) : "")) return errno = plan.error, -1;
  return next(fd);
}

int fclose(FILE* stream) {
  static auto next = real<int (*)(FILE*)>("fclose");
  bool fails = strikes("fclose");
  int result = next(stream);
  if (fails) return errno = plan.error, EOF;
  return result;
}

int rename(const char* from, const char* to) {
  static auto next = real<int (*)(const char*, const char*)>("rename");
  if (strikes("rename")) return errno = plan.error, -1;
  return next(from, to);
}

int renameat(int fromfolder, const char* from, int tofolder, const char* to) {
  static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  if (strikes("renameat")) return errno = plan.error, -1;
  return next(fromfolder, from, tofolder, to);
}

int linkat(int fromfolder, const char* from, int tofolder, const char* to, int flags) {
  static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (strikes("linkat")) return errno = plan.error, -1;
  return next(fromfolder, from, tofolder, to, flags);
}

// A read of a file that is there fails as a bad disk makes it fail.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (strikes("pread", descriptorkind(fd))) return errno = plan.error, -1;
  return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  return pread(fd, buffer, count, offset);
}

// Not counted: only refused, while unnamed files are refused, as a file system without them would.
int openat(int folder, const char* path, int flags, ...) {
  static auto next = real<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && nounnamed) return errno = EOPNOTSUPP, -1;
  return next(folder, path, flags, mode);
}
}
