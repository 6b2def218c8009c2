// window.cpp: the window start-up every program of the framework begins with: SDL, the video
// driver, the OpenGL window and what is loaded into it.
#include <SDL.h>

#include <cstdio>

#include "core/core.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"

windowinfotype windowinfo;

namespace {

// One line on stderr: what failed, with SDL's own reason.
void sdlfailed(const char* program, const char* what) {
  fprintf(stderr, "%s: %s: %s\n", program, what, SDL_GetError());
}

// SDL opening the name itself would wait for ever on a FIFO: only a regular file reaches it.
void setupwindowicon(const char* icon) {
  FILE* stream = icon ? openregularfile(icon) : nullptr;
  if (!stream) return;  // a missing icon leaves the system's default
  SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromFP(stream, 0), 1);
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
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);  // a swap waits for the display, where the driver can
}

void createtexturenames() {
  for (auto& slot : texture) glGenTextures(1, &slot.name);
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
    createtexturenames();
    setupglext();
  }
  mouse.x = 320;
  mouse.y = 240;
  loadfont();
  setupmenuitems();
  resetmenuitems();
  return 1;
}
