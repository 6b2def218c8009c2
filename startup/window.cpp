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
#include "sound/sound.h"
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

// What both start-ups share: SDL, the OpenGL window (openmode sets its video mode and windowinfo's
// size), and what every layer needs once it is there.
int startwindowwith(const char* program, const char* caption, const char* icon, int fullscreen,
                    int (*openmode)(const char* program)) {
  if (!choosevideodriver(program)) return 0;
  choosescaling(fullscreen);
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    videofailed(program);
    SDL_Quit();
    return 0;
  }
  windowinfo.opengl = 1;
  windowinfo.active = 1;
  SDL_WM_SetCaption(caption, "SDL");
  setupwindowicon(icon);
  SDL_ShowCursor(SDL_DISABLE);
  if (windowinfo.opengl) {
    setupglattributes();
    if (!openmode(program) || !checkvideodriver(program)) {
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

//--------------------------------------------------------------------------- a game's window
// The sizes no display gives: a window smaller than the interface's lowest resolution's half, or
// larger than any screen made.
bool plausiblesize(int width, int height) {
  return width >= 320 && height >= 240 && width <= 16384 && height <= 16384;
}

// The largest of the setup's resolutions inside the display, else the smallest.
resolutiontype largestinside(int width, int height) {
  resolutiontype chosen = resolutions[0];
  for (const resolutiontype& r : resolutions)
    if (r.width <= width && r.height <= height) chosen = r;
  return chosen;
}

bool setwindowmode(int width, int height, int fullscreen) {
  if (!SDL_SetVideoMode(width, height, 32, fullscreen ? SDL_OPENGL | SDL_FULLSCREEN : SDL_OPENGL)) return false;
  windowinfo.width = width;
  windowinfo.height = height;
  windowinfo.fullscreen = fullscreen;
  return true;
}

void fellback(const char* program, const char* why, int width, int height) {
  gamestart.fellback = 1;
  saywarning("%s: %s; a %dx%d window instead", program, why, width, height);
}

// The mode the settings ask for, else a window the display can give, said in one line.
int opengamemode(const char* program) {
  const SDL_VideoInfo* display = SDL_GetVideoInfo();  // before the first mode is set: the desktop
  const int displaywidth = display ? display->current_w : 0, displayheight = display ? display->current_h : 0;
  int width = config.width, height = config.height;
  char why[160];
  if (!plausiblesize(width, height)) {
    std::snprintf(why, sizeof why, "%s asks for %dx%d, which no display shows", configfilename, width, height);
    width = 640, height = 480;
    fellback(program, why, width, height);
  } else if (config.fullscreen) {
    if (SDL_VideoModeOK(width, height, 32, SDL_OPENGL | SDL_FULLSCREEN) && setwindowmode(width, height, 1)) return 1;
    std::snprintf(why, sizeof why, "the display cannot show %dx%d in full screen", width, height);
    if (displaywidth > 0 && (width > displaywidth || height > displayheight)) {
      const resolutiontype inside = largestinside(displaywidth, displayheight);
      width = inside.width, height = inside.height;
    }
    fellback(program, why, width, height);
  } else if (displaywidth > 0 && (width > displaywidth || height > displayheight)) {
    std::snprintf(why, sizeof why, "the display (%dx%d) cannot show a %dx%d window", displaywidth, displayheight, width,
                  height);
    const resolutiontype inside = largestinside(displaywidth, displayheight);
    width = inside.width, height = inside.height;
    fellback(program, why, width, height);
  }
  if (setwindowmode(width, height, 0)) return 1;
  if (width != 640 || height != 480) {
    std::snprintf(why, sizeof why, "cannot open a %dx%d OpenGL window: %s", width, height,
                  printablename(SDL_GetError()).c_str());
    fellback(program, why, 640, 480);
    if (setwindowmode(640, 480, 0)) return 1;
  }
  sdlfailed(program, "cannot open the OpenGL window");
  return 0;
}

// With Mouse Unlocked off the pointer stays inside the window, but only while the window has the
// keys and the mouse: another window may be chosen as the player likes.
void keeppointer(int focused) {
  if (gamestart.pointerkept) SDL_WM_GrabInput(focused ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

void startgamesound(const char* program) {
  gamestart.sound = config.sound ? startsound() : soundisoff;
  if (config.sound && gamestart.sound)
    saywarning("%s: no sound: %s (%s)", program, gamestart.sound, printablename(SDL_GetError()).c_str());
}

void startjoystick() {
  joy1 = nullptr;
  if (!config.usejoystick || SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  if (SDL_NumJoysticks() > 0) joy1 = SDL_JoystickOpen(0);
}

}  // namespace

gamestarttype gamestart;

int startgamewindow(const char* program, const char* caption, const char* icon) {
  loadconfig();
  gamestart = {config.width, config.height, config.fullscreen, 0, soundisoff, 0};
  if (!startwindowwith(program, caption, icon, config.fullscreen, opengamemode)) return 0;
  gamestart.pointerkept = config.mouseunlocked == 0;
  keeppointer(1);
  focuswork = keeppointer;
  startgamesound(program);
  startjoystick();
  return 1;
}

int startwindow(const char* program, const char* caption, const char* icon) {
  windowinfo.width = 640;
  windowinfo.height = 480;
  windowinfo.fullscreen = 0;
  return startwindowwith(program, caption, icon, 0, [](const char* name) {
    if (SDL_SetVideoMode(windowinfo.width, windowinfo.height, 32, SDL_OPENGL)) return 1;
    sdlfailed(name, "cannot open the 640x480 OpenGL window");
    return 0;
  });
}
