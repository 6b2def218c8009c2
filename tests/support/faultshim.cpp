// faultshim.cpp: the file calls of faultshim.h, counted and failed or killed on demand.
#include "faultshim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
bool armed = false;
faultplan plan;
int calls = 0;
const char* actedon = "";
constexpr int maxlogged = 4096;
const char* logged[maxlogged];

template <class F>
F real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) abort();
  return reinterpret_cast<F>(symbol);
}

// Counts one call; true when this call is to fail. A kill never returns.
bool strikes(const char* name) {
  if (!armed) return false;
  if (calls < maxlogged) logged[calls] = name;
  if (++calls != plan.atcall || plan.action == faultaction::count) return false;
  actedon = name;
  if (plan.action == faultaction::kill) kill(getpid(), SIGKILL);
  return true;
}

// From here on every write to the stream meets a full device.
void fillup(FILE* stream) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0 || dup2(full, fileno(stream)) < 0) abort();
  close(full);
}

FILE* prepared(FILE* stream) {
  if (stream && armed && plan.unbuffered) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}
}  // namespace

void armfaults(const faultplan& p) {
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
const char* faultname() {
  return actedon;
}
void disarmfaults() {
  armed = false;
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
  if (strikes("fsync")) return errno = plan.error, -1;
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
}
