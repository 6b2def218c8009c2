// page.cpp: what a page in a browser has in place of a desktop program's executable, data folder,
// display and frame loop (platform/posix/desktop.cpp). The page (platform/web/web.js) puts the
// program's data under /installed and the player's game folder, kept in IndexedDB, at /name.
#include <emscripten.h>
#include <stdlib.h>

#include <string>

#include "platform/platform.h"

// EM_ASM passes its arguments to the JavaScript as $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

// The program's path as the page names it: /installed/vantorel-setup, beside its data.
EM_JS(char*, pageprogrampath, (), { return allocateUTF8(Module["thisProgram"] || ""); });

std::string runningprogrampath() {
  char* path = pageprogrampath();
  std::string result = path ? path : "";
  free(path);
  return result;
}

// The page mounts the folder it keeps in IndexedDB at /name before the program starts.
std::string playerdatafolder(const char* name) {
  return std::string("/") + name;
}

// The page's canvas: there is no display to choose.
int hasonevideodriver() {
  return 1;
}

//--------------------------------------------------------------------------- the frame loop
namespace {

int (*pageframe)() = nullptr;
int (*pageend)() = nullptr;
long framesdrawn = 0;

// The end, once: the loop stops, end runs and the page hears the exit status.
void endframes() {
  int (*end)() = pageend;
  if (!end) return;
  pageend = nullptr;
  emscripten_cancel_main_loop();
  const int status = end();
  EM_ASM(
      {
        Module["ended"] = true;
        if (Module["programended"]) Module["programended"]($0);
      },
      status);
}

// One animation frame. The page counts the frames drawn, so that a test can wait for them, and
// notes when the first one was drawn, in milliseconds since the page was asked for.
void runpageframe() {
  if (!pageend) return;
  if (!pageframe()) {
    endframes();
    return;
  }
  ++framesdrawn;
  EM_ASM(
      {
        Module["framesdrawn"] = $0;
        if ($0 == 1) Module["firstframems"] = performance.now();
      },
      framesdrawn);
}

}  // namespace

// The browser owns the loop: it calls runpageframe at each of its animation frames. main does not
// return (Emscripten unwinds it), and the program's state stays for the frames.
int runframes(int (*frame)(), int (*end)()) {
  pageframe = frame;
  pageend = end;
  emscripten_set_main_loop(runpageframe, 0, 1);
  return 0;
}

// The browser calls each frame at its display's pace, and not while the page is hidden.
int framesmaywait() {
  return 0;
}

// Called by the page when the player leaves it (pagehide, beforeunload): the program ends now,
// as when its window is closed, since no later frame comes.
extern "C" EMSCRIPTEN_KEEPALIVE void vantorelleave() {
  endframes();
}

// A page takes no lock: there is none between the pages of a browser here, nor a window of another
// copy to bring to the front.
int holdsettingslock(const char*) {
  return 1;
}

void marksettingswindow() {}

int showsettingswindow(const char*) {
  return 0;
}

// The page shows nothing besides the browser's console, which standard error reaches.
void tellinwindows(const char*) {}
