// desktop.cpp: what a desktop program on Linux has and a page in a browser has not (that is
// platform/web/page.cpp): an executable's path (Linux's /proc/self/exe), the player's data folder
// under the XDG data home, a display to choose, and a frame loop of its own.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

std::string runningprogrampath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};  // missing or cut short
  return std::string(buffer, static_cast<size_t>(n));
}

// $XDG_DATA_HOME/name when that is an absolute path, else $HOME/.local/share/name.
std::string playerdatafolder(const char* name) {
  const char* datahome = getenv("XDG_DATA_HOME");
  if (isabsolutepath(datahome)) return std::string(datahome) + "/" + name;
  const char* home = getenv("HOME");
  if (isabsolutepath(home)) return std::string(home) + "/.local/share/" + name;
  return {};
}

int runframes(int (*frame)(), int (*end)()) {
  while (frame()) {
  }
  return end();
}

int framesmaywait() {
  return 1;
}

// The display is the environment's: DISPLAY for X, WAYLAND_DISPLAY for Wayland.
int hasonevideodriver() {
  return 0;
}
