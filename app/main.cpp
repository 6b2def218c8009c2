// main.cpp: the setup program from start to end: settings, window, frame loop, save.
#include <SDL.h>

#include "app/app.h"
#include "menu/menu.h"
#include "platform/platform.h"

namespace {

int setupframe() {
  if (menuitem[0].active || windowinfo.quit) return 0;
  runsetupframe();
  return 1;
}

int endsetup() {
  setheightfromwidth();
  int saved = saveconfig();
  ignoreendingsignals();  // saved: a late signal must not turn the end into a death by signal
  SDL_Quit();
  return saved ? 0 : 1;
}

}  // namespace

// Without a window there is nothing to set up, and the settings on disk stay as they were.
// Closing the terminal the program runs in ends it the way closing its window does, settings
// saved, as SDL makes of Ctrl+C and SIGTERM; in a browser leaving the page does the same.
extern "C" int SDL_main(int, char**) {
  loadconfig();
  watchhangup();
  if (!startsetup()) return 1;
  return runframes(setupframe, endsetup);
}
