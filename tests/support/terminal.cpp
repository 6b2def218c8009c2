// terminal.cpp: a program on a pseudo-terminal, with what it showed there.
#include "terminal.h"

#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child on a new pseudo-terminal, where it sets its environment, drops root if asked and
// becomes the program. The parent gathers output until reading ends, then closes its side and
// reaps the child, killing it if it still runs. If the fork fails, status stays -1.
terminalrun runonterminal(const std::string& program, const environmentchanges& changes, uid_t user) {
  terminalrun run;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    for (const auto& [name, value] : changes) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    setenv("TERM", "xterm", 1);
    // Groups go before the user: once setuid has given up root, setgroups and setgid would be
    // refused.
    if (user && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(125);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (;;) {  // until the program has closed its side (EIO) or 30 s have passed
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) break;
    char buffer[512];
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;
    run.shown.append(buffer, static_cast<size_t>(got));
  }
  close(terminal);
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
