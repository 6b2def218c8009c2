// videodriver.cpp: the window's record, which SDL video driver the window opens on, and the
// refusal of every driver that would run the program where the player cannot see it.
#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/core.h"
#include "platform/platform.h"

windowinfotype windowinfo;

namespace {

// Drivers that draw on the console or the terminal itself: starting one writes terminal codes
// (or switches the console's mode) before anything could be said, so they are refused by name.
constexpr std::array<std::string_view, 8> consoledrivers = {"aalib",    "caca", "fbcon", "svgalib",
                                                            "directfb", "ggi",  "vgl",   "wscons"};

// Drivers that show windows on a desktop, or a page's canvas in a browser (Emscripten's). Anything
// else (dummy, offscreen, evdev, kmsdrm, ...) leaves the player with nothing on screen, or nothing
// they can close.
constexpr std::array<std::string_view, 8> windowingdrivers = {"x11",     "wayland", "windib", "directx",
                                                              "windows", "quartz",  "cocoa",  "emscripten_sdl_driver"};

bool environmentset(const char* name) {
  const char* value = getenv(name);
  return value && *value;
}

bool samename(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

template <size_t count>
bool listed(const std::array<std::string_view, count>& table, std::string_view name) {
  for (std::string_view entry : table)
    if (samename(entry, name)) return true;
  return false;
}

// An environment value as it may stand in one line of ours: its first 200 bytes, made printable.
std::string printablevalue(const char* value) {
  return printablename(std::string_view(value ? value : "").substr(0, 200));
}

// SDL 1.2 over SDL 2 calls itself 1.2.50 and later; the classic library stops at 1.2.15 and
// knows no Wayland.
bool librarydrawsonwayland() {
  const SDL_version* linked = SDL_Linked_Version();
  return linked && SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >= SDL_VERSIONNUM(1, 2, 50);
}

// SDL 2 (under sdl12-compat) on a compositor that asks its clients to draw their own title bars
// (cage, GNOME) first makes a plain window, then destroys it to make it again with libdecor; the
// first buffer swap can then wait for ever on the compositor, nothing shown. Asked for libdecor
// from the start, SDL makes its window once. The player's own setting is kept.
void preferlibdecor() {
  if (!environmentset("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR")) setenvironment("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", "1");
}

}  // namespace

// SDL 1.2 over SDL 2 draws OpenGL frames into a framebuffer of its own and copies it to the window
// at every swap, so that a full-screen mode the display cannot give is scaled onto the desktop. A
// window of the asked size needs no scaling, and on a software renderer that copy costs more than
// the rest of a still frame: a window goes without it, unless the player scales windows up
// (SDL12COMPAT_WINDOW_SCALING); full screen keeps it, and a player's own choice stands. The classic
// library reads no such variable.
void choosescaling(int fullscreen) {
  if (fullscreen || environmentset("SDL12COMPAT_OPENGL_SCALING") || environmentset("SDL12COMPAT_WINDOW_SCALING"))
    return;
  if (librarydrawsonwayland()) setenvironment("SDL12COMPAT_OPENGL_SCALING", "0");
}

int choosevideodriver(const char* program) {
  if (environmentset("SDL_VIDEODRIVER")) {
    const char* chosen = getenv("SDL_VIDEODRIVER");
    if (!listed(consoledrivers, chosen)) {  // the player's own choice; checked again once the window is open
      if (samename(chosen, "wayland")) preferlibdecor();
      return 1;
    }
    sayerror(
        "%s: cannot open a window: SDL_VIDEODRIVER=%s draws on the terminal; unset it, or set it to x11 or "
        "wayland\n",
        program, printablevalue(chosen).c_str());
    return 0;
  }
  if (hasonevideodriver()) return 1;  // the system's own driver: there is no display to name
  if (environmentset("DISPLAY")) {
    setenvironment("SDL_VIDEODRIVER", "x11");
    return 1;
  }
  if (environmentset("WAYLAND_DISPLAY")) {
    if (librarydrawsonwayland()) {
      setenvironment("SDL_VIDEODRIVER", "wayland");
      preferlibdecor();
      return 1;
    }
    sayerror(
        "%s: cannot open a window: this is a Wayland session without an X display, and classic SDL 1.2 has no "
        "Wayland driver; start it under XWayland (with DISPLAY set) or install sdl12-compat\n",
        program);
    return 0;
  }
  sayerror("%s: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", program);
  return 0;
}

int checkvideodriver(const char* program) {
  char name[32] = "";
  if (SDL_VideoDriverName(name, sizeof name) && listed(windowingdrivers, name)) return 1;
  sayerror(
      "%s: cannot open a window: SDL's video driver \"%s\" shows none; set DISPLAY or WAYLAND_DISPLAY, or "
      "SDL_VIDEODRIVER to x11 or wayland\n",
      program, *name ? printablename(name).c_str() : "unknown");
  return 0;
}

// SDL's reason alone ("No available video device") does not say which display failed.
void videofailed(const char* program) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  const char* variable = driver && samename(driver, "wayland") ? "WAYLAND_DISPLAY" : "DISPLAY";
  const char* display = getenv(variable);
  if (display && *display)
    sayerror("%s: cannot initialise SDL video: %s (%s=%s)\n", program, printablename(SDL_GetError()).c_str(), variable,
             printablevalue(display).c_str());
  else
    sayerror("%s: cannot initialise SDL video: %s\n", program, printablename(SDL_GetError()).c_str());
}
