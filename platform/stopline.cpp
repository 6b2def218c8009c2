// stopline.cpp: the running program's name and words, kept once at start, and the line a program
// ended at once by a second stop signal leaves on standard error, the same on every system. Only
// calls a signal handler may make: the line is put together by hand, with nothing allocated.
#include <signal.h>

#include <cstddef>

#include "platform/platform.h"

namespace {

char stopprogram[64] = "";
char stopundone[64] = "";                // what such a signal leaves undone
char stopdone[64] = "";                  // what it says once a save has done it
volatile sig_atomic_t settingskept = 0;  // a save has put the new settings in the file's place

void keep(char (&kept)[64], const char* text) {
  size_t length = 0;
  while (text && text[length] && length < sizeof kept - 1) {
    kept[length] = text[length];
    ++length;
  }
  kept[length] = '\0';
}

}  // namespace

void nameprogram(const char* name, const char* undone, const char* done) {
  keep(stopprogram, name);
  keep(stopundone, undone);
  keep(stopdone, done);
  settingskept = 0;  // what a save did before the program was named is not what a signal ends
}

const char* programname() {
  return stopprogram;
}

void notesettingssaved() {
  settingskept = 1;
}

size_t stoppedline(int number, char* line, size_t size) {
  size_t length = 0;
  auto append = [&](const char* text) {
    while (*text && length < size - 1) line[length++] = *text++;
  };
  append(stopprogram);
  append(": a second ");
  append(number == SIGINT ? "Ctrl+C (SIGINT)" : "SIGTERM");
  append(" ended it at once");
  const char* said = settingskept ? stopdone : stopundone;
  if (*said) {
    append("; ");
    append(said);
  }
  line[length++] = '\n';
  return length;
}
