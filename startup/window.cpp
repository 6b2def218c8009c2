// window.cpp: the window start-up every program of the framework begins with: SDL, the video
// driver, the OpenGL window, what is loaded into it and what is done again when it comes back.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"
#include "startup/startup.h"

namespace {

// One line for the player: what failed, with SDL's own reason.
void sdlfailed(const char* program, const char* what) {
  sayerror("%s: %s: %s", program, what, printablename(SDL_GetError()).c_str());
}

// Without the font the screen shows no word and no pointer: the player is told, with the system's
// words where it gave some, and the program goes on as before, as it does without a settings file.
void loadfontof(const char* program) {
  const char* refusal = loadfont();
  if (!refusal) return;
  const int error = errno;
  const char* reason = refusal == fontnofile ? strerror(ENOENT) : refusal == fontunreadable ? strerror(error) : refusal;
  saywarning("%s: cannot read font.bmp: %s; the screen's text and pointer cannot be shown without it", program, reason);
}

// SDL opening the name itself would wait for ever on a FIFO: only a regular file reaches it.
void setupwindowicon(const char* icon) {
  FILE* stream = icon ? openregularfile(icon) : nullptr;
  if (!stream) return;  // a missing icon leaves the system's default
  SDL_RWops* bytes = SDL_RWFromFP(stream, 0);
  SDL_Surface* surface = bytes ? SDL_LoadBMP_RW(bytes, 1) : nullptr;
  fclose(stream);
  if (surface) SDL_WM_SetIcon(surface, nullptr);
}

void setupglattributes() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A swap waits for the display, where the driver can. The browser's SDL (its headers say 1.3)
  // has no such attribute and stops at one it does not know: the page's frames keep the display's
  // pace in any case.
#if !SDL_VERSION_ATLEAST(1, 3, 0)
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
#endif
}

void createtexturenames() {
  for (auto& slot : texture) glGenTextures(1, &slot.name);
}

// A window shown again has a new OpenGL context (SDL sets the video mode anew): the font goes
// into it once more.
void uploadfontagain() {
  setuptexture(fonttexture);
}

}  // namespace

int startwindow(const char* program, const char* caption, const char* icon) {
  if (!choosevideodriver(program)) return 0;
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    videofailed(program);
    SDL_Quit();
    return 0;
  }
  windowinfo.width = 640;
  windowinfo.height = 480;
  windowinfo.fullscreen = 0;
  windowinfo.opengl = 1;
  windowinfo.active = 1;
  SDL_WM_SetCaption(caption, "SDL");
  setupwindowicon(icon);
  SDL_ShowCursor(SDL_DISABLE);
  if (windowinfo.opengl) {
    setupglattributes();
    Uint32 flags = windowinfo.fullscreen ? SDL_OPENGL | SDL_FULLSCREEN : SDL_OPENGL;
    if (!SDL_SetVideoMode(windowinfo.width, windowinfo.height, 32, flags)) {
      sdlfailed(program, "cannot open the 640x480 OpenGL window");
      SDL_Quit();
      return 0;
    }
    if (!checkvideodriver(program)) {
      SDL_Quit();
      return 0;
    }
    showprogramicon();  // where the program's file carries an icon, the window shows that one
    createtexturenames();
    setupglext();
  }
  mouse.x = 320;
  mouse.y = 240;
  reactivationwork = uploadfontagain;
  loadfontof(program);
  setupmenuitems();
  resetmenuitems();
  return 1;
}
