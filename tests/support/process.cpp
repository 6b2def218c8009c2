// process.cpp: child processes with their output caught in temporary files.
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef VANTOREL_BUILD_DIR_DEFAULT
#define VANTOREL_BUILD_DIR_DEFAULT "."
#endif
#ifndef VANTOREL_SOURCE_DIR
#define VANTOREL_SOURCE_DIR "."
#endif

namespace {

// An unnamed file in the temporary folder: stdin, stdout or stderr of a child.
int scratchfile() {
  std::string name = std::filesystem::temp_directory_path().string() + "/vantorel-run-XXXXXX";
  // mkostemp overwrites the X's in name, so the unlink below gets the real path. O_CLOEXEC keeps
  // these descriptors out of programs that children execute.
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  unlink(name.c_str());
  return fd;
}

std::string readback(int fd) {
  std::string bytes;
  char buffer[4096];
  // The child's descriptors share this file offset, which its writes left at the end, so reading
  // must rewind first.
  if (lseek(fd, 0, SEEK_SET) != 0) return bytes;
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

int statusof(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for the child; one still running after timeoutseconds (0: no limit) is killed.
pid_t waitfor(pid_t child, int& status, int timeoutseconds) {
  if (timeoutseconds <= 0) return waitpid(child, &status, 0);
  // One second is 100 polls of 10 ms, so a limit of 2 allows 200 polls; time spent outside the
  // sleeps is not counted.
  for (int waited = 0; waited < timeoutseconds * 100; waited++) {
    pid_t done = waitpid(child, &status, WNOHANG);
    // 0 means still running; -1 is an error, which the caller notices because it differs from
    // child.
    if (done != 0) return done;
    usleep(10000);
  }
  kill(child, SIGKILL);
  // Reaps the killed child, leaving no zombie; its status then becomes 128 + 9 = 137.
  return waitpid(child, &status, 0);
}

// Forks; the child gets in, out and err as 0, 1 and 2 and runs body, never returning.
runresult forkwith(const std::string& input, int timeoutseconds, const std::function<void()>& body) {
  runresult r;
  // Files rather than pipes: all input is stored before the fork and output can grow freely, so
  // neither side blocks on a full pipe.
  int in = scratchfile(), out = scratchfile(), err = scratchfile();
  bool ready = in >= 0 && out >= 0 && err >= 0 &&
               write(in, input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
               lseek(in, 0, SEEK_SET) == 0;
  if (!ready) {
    ADD_FAILURE() << "cannot make the files of a child: " << strerror(errno);
  } else {
    fflush(nullptr);  // nothing buffered is written twice
    pid_t child = fork();
    if (child == 0) {
      // The copies dup2 makes lack close-on-exec, so 0, 1 and 2 survive execvp while the originals
      // close.
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      body();
      // Reached when body returns, as after a failed execvp. _exit skips the exit handlers
      // inherited from the test process.
      _exit(127);
    }
    int status = 0;
    if (child < 0) {
      ADD_FAILURE() << "fork: " << strerror(errno);
    } else if (waitfor(child, status, timeoutseconds) == child) {
      r.status = statusof(status);
      r.endsignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      r.out = readback(out);
      r.err = readback(err);
    }
  }
  for (int fd : {in, out, err})
    if (fd >= 0) close(fd);
  return r;
}

}  // namespace

runresult runprocess(const std::vector<std::string>& argv, const std::string& input, int timeoutseconds) {
  if (argv.empty()) return ADD_FAILURE() << "runprocess without a program", runresult{};
  return forkwith(input, timeoutseconds, [&] {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);  // a test that ignores it does not hand that on
    execvp(args[0], args.data());
  });
}

runresult runchild(const std::function<int()>& body, int timeoutseconds) {
  return forkwith({}, timeoutseconds, [&] {
    int result = body();
    // _exit does not flush stdio, so output still buffered would be lost without this.
    fflush(nullptr);
    // Only the low 8 bits reach the parent: a result of 256 reads as 0.
    _exit(result);
  });
}

std::string builddir() {
  const char* fromenv = getenv("VANTOREL_BUILD_DIR");
  return fromenv && *fromenv ? fromenv : VANTOREL_BUILD_DIR_DEFAULT;
}

std::string sourcedir() {
  return VANTOREL_SOURCE_DIR;
}

filesizelimit::filesizelimit(rlim_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &before) != 0) ADD_FAILURE() << "getrlimit: " << strerror(errno);
  struct rlimit small = before;
  // Only the soft limit drops; the hard one stays, so the destructor can raise it again without
  // privileges.
  small.rlim_cur = bytes;
  // Ignored before the limit falls and restored after it is lifted, so the signal cannot kill the
  // process in between.
  handler = signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) ADD_FAILURE() << "setrlimit: " << strerror(errno);
}

filesizelimit::~filesizelimit() {
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
}
