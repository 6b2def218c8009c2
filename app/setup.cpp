// setup.cpp: start-up, the frame loop and the shutdown of the setup program.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"

windowinfotype windowinfo;
int textcolor = 0;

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
}

void createtexturenames() {
  for (auto& slot : texture) glGenTextures(1, &slot.name);
}

bool environmentset(const char* name) {
  const char* value = getenv(name);
  return value && *value;
}

// SDL's reason alone ("No available video device") does not say which display failed.
void videofailed(const char* program) {
  const char* display = getenv("DISPLAY");
  int length = 0;
  while (display && length < 200 && static_cast<unsigned char>(display[length]) >= ' ') ++length;  // one line
  if (length)
    fprintf(stderr, "%s: cannot initialise SDL video: %s (DISPLAY=%.*s)\n", program, SDL_GetError(), length, display);
  else
    sdlfailed(program, "cannot initialise SDL video");
}

// SDL tries its other drivers when the one it wants is not there: SDL 1.2 a text-mode one that
// writes terminal codes, SDL 2 under sdl12-compat one that draws off screen, where the program
// would wait for ever for a key no one can give. Unless the player picked a driver, X is asked
// for by name where there is a display, Wayland where there is only a compositor (SDL 1.2 has
// none, and says so), and with no display at all the program stops before SDL writes anything.
bool choosevideodriver(const char* program) {
  if (environmentset("SDL_VIDEODRIVER")) return true;
  if (environmentset("DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }
  if (environmentset("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    return true;
  }
  fprintf(stderr, "%s: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", program);
  return false;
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

int startsetup() {
  return startwindow("vantorel-setup", "Vantorel Setup", "vtl.bmp");
}

void createsetupscreen() {
  numofmenuitems = 0;
  createsetupmenu();
  if (textcolor) fillsetupeditbars();
}

void checksetupscreen() {
  checkmenuitems();
  if (!textcolor) return;
  pointsetupeditbars();
  checkeditbars();
}

void drawsetupscreen() {
  if (textcolor) rendereditbars();
  setuptextdisplay();
  drawtext("Resolution", 0, 96, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  drawmenuitems();
  drawmousecursor(1.0f, 1.0f, 1.0f, 1.0f);
}

void runsetupframe() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  createsetupscreen();
  checksystemmessages();
  checkkeyboard();
  checkmouse();
  checksetupscreen();
  drawsetupscreen();
  SDL_GL_SwapBuffers();
}

void setheightfromwidth() {
  switch (config.width) {
    case 640:
      config.height = 480;
      break;
    case 800:
      config.height = 600;
      break;
    case 1024:
      config.height = 768;
      break;
    case 1280:
      config.height = 960;
      break;
    default:
      break;  // a width of the game's own keeps the height read with it
  }
}

// Without a window there is nothing to set up, and the settings on disk stay as they were.
int SDL_main(int, char**) {
  loadconfig();
  if (!startsetup()) return 1;
  while (!menuitem[0].active && !windowinfo.quit) runsetupframe();
  setheightfromwidth();
  int saved = saveconfig();
  SDL_Quit();
  return saved ? 0 : 1;
}
