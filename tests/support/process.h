// process.h: running programs and functions in child processes, and limits on the test process.
#pragma once
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <functional>
#include <string>
#include <vector>

struct runresult {
  int status = -1;    // exit status; 128 + signal when killed, -1 when it could not be run
  int endsignal = 0;  // the signal that ended it, 0 when it exited (by exit(128 + n) too)
  std::string out;    // what it wrote to stdout
  std::string err;    // what it wrote to stderr
};

// Runs argv[0] (looked up in PATH) with the rest as its arguments; input is its stdin. One that
// runs longer than timeoutseconds (0: no limit) is killed, status 128 + SIGKILL.
runresult runprocess(const std::vector<std::string>& argv, const std::string& input = {}, int timeoutseconds = 0);
// Runs body in a forked child, which exits with body's result; stdout and stderr are caught.
runresult runchild(const std::function<int()>& body, int timeoutseconds = 0);
// The build root: $VANTOREL_BUILD_DIR, else the folder this test suite was configured into.
std::string builddir();

#ifndef _WIN32
// While it lives, files this process writes are cut at bytes and the write past them fails with
// EFBIG (SIGXFSZ ignored), for root as well as anyone: a full disk without a file system of its own.
struct filesizelimit {
  struct rlimit before {};
  void (*handler)(int) = nullptr;
  explicit filesizelimit(rlim_t bytes);
  ~filesizelimit();
  filesizelimit(const filesizelimit&) = delete;
  filesizelimit& operator=(const filesizelimit&) = delete;
};
#endif

std::string sourcedir();  // the root of the source tree the tests were built from
