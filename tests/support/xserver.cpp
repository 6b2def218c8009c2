// xserver.cpp: private Xvfb servers for tests, started as startxvfb in scripts/common.sh starts them
// for the scripts: a display number Xvfb picks and writes on a pipe, -noreset, -nolisten tcp, five tries.
#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Reads the display number Xvfb writes once it accepts connections; -1 on EOF or after 20 s.
int readdisplaynumber(int fd) {
  std::string number;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) return -1;
    char c;
    if (read(fd, &c, 1) != 1) return -1;
    if (c == '\n') break;
    number.push_back(c);
  }
  return number.empty() ? -1 : std::atoi(number.c_str());
}

int startonce(const char* screen, bool withoutgl, pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  *pid = fork();
  if (*pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (*pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    if (withoutgl)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
             "-extension", "GLX", static_cast<char*>(nullptr));
    else
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  const int display = readdisplaynumber(fds[0]);
  close(fds[0]);
  if (display < 0) stopprivatexvfb(pid);
  return display;
}

}  // namespace

int startprivatexvfb(const char* screen, pid_t* pid, bool withoutgl) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int display = startonce(screen, withoutgl, pid);
    if (display >= 0) return display;
    usleep(200000);
  }
  return -1;
}

void stopprivatexvfb(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}
