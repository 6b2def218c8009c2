// nowindows.cpp: what only a Windows desktop asks of its programs (platform/windows/desktop.cpp),
// for POSIX systems and browsers, where none of it applies.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

int showprogramicon() {
  return 0;  // the window keeps the icon it was given
}

int quietonclosedpipe(FILE*) {
  return 0;  // a closed pipe is reported as an output that failed
}

int holdownconsole(std::string_view) {
  return 0;  // a terminal program is started from a terminal, which stays
}

int isinstalledfolder(const char*) {
  return 0;  // a package installs into folders the player may not write
}

void offerretry(const char*) {}  // no box to answer: the line on standard error is all

int retrychosen() {
  return 0;
}

std::string picturesfolder(const char*) {
  return {};  // screenshots stay in the game folder
}
