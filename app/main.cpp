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

// A save that fails may be tried again where the player is asked in a box (Windows): after the
// file is made writable, or the program that held it has closed it.
int endsetup() {
  setheightfromwidth();
  offerretry(
      "Retry saves the settings again, once a program that may hold the file has closed it or its "
      "read-only box is cleared. Cancel ends without saving: the settings stay as they were.");
  int saved = saveconfig();
  while (!saved && retrychosen()) saved = saveconfig();
  offerretry(nullptr);
  ignoreendingsignals();  // saved: a late signal must not turn the end into a death by signal
  SDL_Quit();
  return saved ? 0 : 1;
}

// Two screens on one settings file would each save over the other's choices: the second says so,
// saves nothing, and brings the first one's window to the front once the player has read it.
int refusesecondcopy() {
  sayerror(
      "vantorel-setup: Vantorel Setup is already open on %s in %s; use that window, or leave it and start "
      "again",
      configfilename, printablename(nativepath(absolutepath("."))).c_str());
  showsettingswindow(configfilename);
  return 1;
}

}  // namespace

void namesetup() {
  nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved");
}

// Only one copy at a time is open on one settings file. Without a window there is nothing to set up, and the settings
// on disk stay as they were. Closing the terminal the program runs in, Ctrl+C and SIGTERM end it the way closing its
// window does, settings saved; a second Ctrl+C or SIGTERM ends it at once, also where a frame never ends (a swap
// waiting on a compositor that does not answer). In a browser leaving the page ends it as closing the window does.
// While the window is hidden or minimised nothing is drawn.
extern "C" int SDL_main(int, char**) {
  namesetup();
  if (!holdsettingslock(configfilename)) return refusesecondcopy();
  loadconfig();
  watchhangup();
  watchstopsignals();
  if (!startsetup()) return 1;
  marksettingswindow();
  return runframes(setupframe, endsetup);
}
