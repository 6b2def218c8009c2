// main.cpp: the setup program from start to end: settings, window, frame loop, save.
#include <SDL.h>

#include "app/app.h"
#include "menu/menu.h"

// Without a window there is nothing to set up, and the settings on disk stay as they were.
extern "C" int SDL_main(int, char**) {
  loadconfig();
  if (!startsetup()) return 1;
  while (!menuitem[0].active && !windowinfo.quit) runsetupframe();
  setheightfromwidth();
  int saved = saveconfig();
  SDL_Quit();
  return saved ? 0 : 1;
}
