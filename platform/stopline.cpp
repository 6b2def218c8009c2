// stopline.cpp: the line a program ended at once by a second stop signal leaves on standard error,
// the same on every system. Only calls a signal handler may make: the line is put together by
// hand, with nothing allocated.
#include <signal.h>

#include <cstddef>

#include "platform/platform.h"

namespace {

char stopprogram[64] = "";
volatile sig_atomic_t settingskept = 0;  // a save has put the new settings in the file's place

}  // namespace

void keepstopname(const char* program) {
  size_t length = 0;
  while (program && program[length] && length < sizeof stopprogram - 1) {
    stopprogram[length] = program[length];
    ++length;
  }
  stopprogram[length] = '\0';
  settingskept = 0;  // what a save did before the signals were watched is not what they end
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
  append(settingskept ? " ended it at once; the settings were saved"
                      : " ended it at once; the settings were not saved");
  line[length++] = '\n';
  return length;
}
