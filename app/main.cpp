// main.cpp: the setup program from start to end: settings, window, frame loop, save.
#include <SDL.h>

#include "app/app.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"

namespace {

int setupframe() {
  if (menuitem[0].active || windowinfo.quit) return 0;
  waitwhilehidden(setupendrequested);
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
// Closing the terminal the program runs in, Ctrl+C and SIGTERM end it the way closing its window
// does, settings saved; a second Ctrl+C or SIGTERM ends it at once, also where a frame never
// ends (a swap waiting on a compositor that does not answer). In a browser leaving the page ends
// it as closing the window does. While the window is hidden or minimised nothing is drawn.
void namesetup() {
  nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved");
}

extern "C" int SDL_main(int, char**) {
  namesetup();
  loadconfig();
  watchhangup();
  watchstopsignals();
  if (!startsetup()) return 1;
  return runframes(setupframe, endsetup);
}
