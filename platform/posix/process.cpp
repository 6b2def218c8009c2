// process.cpp: the environment, unpredictable bytes, signals and what the player is told, on
// POSIX (in a browser too: Emscripten provides these calls).
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/saving.h"

int setenvironment(const char* name, const char* value) {
  return setenv(name, value, 1) == 0 ? 1 : 0;
}

// Where the system has no random bytes to give at once, the time, the process and a count.
void randomnoise(unsigned char* bytes, size_t count) {
  static unsigned counter = 0;
  size_t done = 0;
  while (done < count && getentropy(bytes + done, count - done < 256 ? count - done : 256) == 0)
    done += count - done < 256 ? count - done : 256;  // at most 256 bytes a call
  if (done == count) return;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(getpid()) << 32 ^ ++counter;
  for (size_t i = 0; i < count; i++) bytes[i] = static_cast<unsigned char>(mix >>= 5);
}

namespace {

volatile sig_atomic_t hungup = 0;

void notehangup(int) {
  hungup = 1;
}

}  // namespace

void watchhangup() {
  struct sigaction now = {};
  if (sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;  // started with nohup
  struct sigaction action = {};
  action.sa_handler = notehangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

int hangupseen() {
  return hungup;
}

namespace {

constexpr long long stopgracems = 500;
volatile sig_atomic_t stops = 0;
long long firststopms = 0;  // when the first came, written before stops is set
// Only calls a signal handler may make: the line is written at once.
void saystopped(int number) {
  char line[160];
  ssize_t ignored = write(STDERR_FILENO, line, stoppedline(number, line, sizeof line));
  (void)ignored;
}

long long nowms() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The first stop is left to the frame loop, which ends the program within a frame or two; one
// that comes while the first has had less than half a second is part of the same request (a burst
// from a process group, a key bounced). Any later one ends the program whatever the loop does.
// Both signals are held off while this runs, so they are counted one at a time.
void notestop(int number) {
  if (!stops) {
    stops = 1;
    firststopms = nowms();
    return;
  }
  if (nowms() - firststopms < stopgracems) return;
  saystopped(number);
  signal(number, SIG_DFL);  // ended by the signal, as a shell expects of a program stopped unsaved
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);
}

}  // namespace

void watchstopsignals() {
  for (int number : {SIGINT, SIGTERM}) {
    struct sigaction now = {};
    if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;  // started in the background
    struct sigaction action = {};
    action.sa_handler = notestop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
  }
}

int stopseen() {
  return stops > 0;
}

// Held back first, so that none arrives in the moment SDL's shutdown puts the default action back
// before it sees the ignoring and keeps that; one held back then is dropped with the ignoring.
void ignoreendingsignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int number : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ending, number);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int number : {SIGHUP, SIGINT, SIGTERM}) sigaction(number, &ignore, nullptr);
}

void ignoreclosedpipes() {
  signal(SIGPIPE, SIG_IGN);
}

//--------------------------------------------------------------------------- the player
std::string tellcaption;                                                 // empty: standard error alone
int (*tellinbox)(telltype kind, const char* caption, const char* line);  // the desktop's box, once asked for

// Standard error is where a player in a terminal reads; a program started from a desktop menu has
// none (its standard error goes to the session's journal, a file or nowhere), so there the line is
// also shown in a box, where the desktop asks for one (tellinwindows) and can show it.
void tellplayer(telltype kind, const char* line) {
  fprintf(stderr, "%s\n", line);
  fflush(stderr);
  if (tellinbox && !tellcaption.empty() && !isatty(STDERR_FILENO)) tellinbox(kind, tellcaption.c_str(), line);
}

int writetext(FILE* stream, std::string_view text) {
  if (text.empty()) return 1;
  return fwrite(text.data(), 1, text.size(), stream) == text.size() ? 1 : 0;
}

std::vector<std::string> programarguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

std::string nativepath(std::string path) {
  return path;
}
