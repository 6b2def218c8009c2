// terminal.h: a program on a pseudo-terminal of its own, as a player starts it from a shell.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct terminalrun {
  int status = -1;    // exit status; 128 + signal when killed
  std::string shown;  // every byte the program wrote to the terminal
};

using environmentchanges = std::vector<std::pair<std::string, std::string>>;  // an empty value unsets the name

// Runs program with TERM=xterm and the changes made to this process's environment, as user (group
// the same number, no others) when user is nonzero and this process is root, until it has closed
// the terminal or 30 seconds have passed (then it is killed).
terminalrun runonterminal(const std::string& program, const environmentchanges& changes, uid_t user = 0);
