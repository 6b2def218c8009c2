// main.cpp: the setup program from start to end: settings, window, frame loop, save.
#include <SDL.h>

#include "app/app.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"

// Without a window there is nothing to set up, and the settings on disk stay as they were.
// Closing the terminal the program runs in, Ctrl+C and SIGTERM end it the way closing its window
// does, settings saved; a second Ctrl+C or SIGTERM ends it at once, also where a frame never
// ends (a swap waiting on a compositor that does not answer). While the window is hidden or
// minimised nothing is drawn.
extern "C" int SDL_main(int, char**) {
  loadconfig();
  watchhangup();
  watchstopsignals("vantorel-setup");
  if (!startsetup()) return 1;
  while (!menuitem[0].active && !windowinfo.quit) {
    waitwhilehidden(setupendrequested);
    runsetupframe();
  }
  setheightfromwidth();
  int saved = saveconfig();
  stopstatus(saved ? 0 : 1);
  SDL_Quit();
  return saved ? 0 : 1;
}
