// input.cpp: the event pump and the per-frame keyboard, mouse and joystick snapshots.
#include "input/input.h"

#include <array>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"

unsigned char keyboard[numofkeys];
unsigned char prevkeyboard[numofkeys];
mousetype mouse, prevmouse, winmouse;
joysticktype joystick, prevjoystick;
SDL_Joystick* joy1 = nullptr;
void (*reactivationwork)() = nullptr;
void (*focuswork)(int focused) = nullptr;

namespace {

struct keyfold {
  int source;
  int target;
};

// Keypad and right-hand keys that also count as their main key, applied in this order.
constexpr std::array<keyfold, 14> keyfolds = {{
    {SDLK_KP_ENTER, SDLK_RETURN},
    {SDLK_RCTRL, SDLK_LCTRL},
    {SDLK_RSHIFT, SDLK_LSHIFT},
    {SDLK_KP_MINUS, SDLK_MINUS},
    {SDLK_KP0, SDLK_0},
    {SDLK_KP1, SDLK_1},
    {SDLK_KP2, SDLK_2},
    {SDLK_KP3, SDLK_3},
    {SDLK_KP4, SDLK_4},
    {SDLK_KP5, SDLK_5},
    {SDLK_KP6, SDLK_6},
    {SDLK_KP7, SDLK_7},
    {SDLK_KP8, SDLK_8},
    {SDLK_KP9, SDLK_9},
}};

// Each folded key has its entry in the snapshot, whatever numbers this build's SDL gives keys.
constexpr bool foldswithinkeys() {
  for (const keyfold& fold : keyfolds)
    if (fold.source <= 0 || fold.source >= numofkeys || fold.target <= 0 || fold.target >= numofkeys) return false;
  return true;
}
static_assert(foldswithinkeys(), "a folded key is past the keyboard snapshot");

// The presses among the events drained since the last snapshot. SDL's state tells only where a
// key or button stands when the snapshot is taken, so one that went down and up again in between
// would never be seen: each snapshot counts these as down too, and SDL's state, up by then, makes
// the one after see the release. Two presses between the same snapshots count as one.
std::array<unsigned char, numofkeys> keyspressed{};
int buttonspressed = 0;  // SDL_BUTTON mask of the left and right buttons
int pressedx = 0;        // where the first of those buttons went down, in window pixels
int pressedy = 0;

// A key event's number as it came, read as bytes: a library may send one past the table, which
// the key type cannot hold.
int keynumber(const SDL_Event& event) {
  static_assert(sizeof(event.key.keysym.sym) == sizeof(int));
  int key = 0;
  std::memcpy(&key, &event.key.keysym.sym, sizeof key);
  return key;
}

void notepress(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const int key = keynumber(event);
    if (key > 0 && key < numofkeys) keyspressed[key] = 1;
  } else if (event.type == SDL_MOUSEBUTTONDOWN) {
    const int button = event.button.button;
    if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
    if (buttonspressed == 0) {
      pressedx = event.button.x;
      pressedy = event.button.y;
    }
    buttonspressed |= SDL_BUTTON(button);
  }
}

void reactivatewindow() {
  if (windowinfo.opengl) {
    Uint32 flags = SDL_OPENGL;
    if (windowinfo.fullscreen) flags |= SDL_FULLSCREEN;
    SDL_SetVideoMode(windowinfo.width, windowinfo.height, 32, flags);
  }
  if (reactivationwork) reactivationwork();
  windowinfo.active = 1;
  windowhidden = 0;
}

void handlesystemmessage(const SDL_Event& event) {
  notepress(event);
  if (event.type == SDL_ACTIVEEVENT) {
    if ((event.active.state & SDL_APPINPUTFOCUS) && focuswork) focuswork(event.active.gain);
    if (!(event.active.state & SDL_APPACTIVE)) return;  // focus of keys or mouse only
    if (event.active.gain == 1) reactivatewindow();
    if (event.active.gain == 0) windowhidden = 1;
  } else if (event.type == SDL_QUIT) {
    windowinfo.quit = 1;
  } else if (event.type == SDL_KEYDOWN && keynumber(event) == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT)) {
    windowinfo.quit = 1;  // Alt+F4 closes the window as its close box does (SDL on Windows keeps it from the system)
  }
}

}  // namespace

int windowhidden = 0;

// SDL 1.2 and sdl12-compat wait for an event just so, with a look at the queue every 10 ms (and
// the browser's SDL has no wait): waiting here, the stop is looked at between the looks.
void waitwhilehidden(int (*stop)()) {
  if (!windowhidden || !framesmaywait()) return;
  SDL_Event event;
  while (windowhidden && !windowinfo.quit && !(stop && stop())) {
    if (SDL_PollEvent(&event)) {
      handlesystemmessage(event);
    } else {
      SDL_Delay(10);
    }
  }
}

void checksystemmessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handlesystemmessage(event);
}

void checkkeyboard() {
  std::memcpy(prevkeyboard, keyboard, sizeof keyboard);
  int count = 0;
  const Uint8* state = SDL_GetKeyState(&count);
  std::memset(keyboard, 0, sizeof keyboard);
  if (state) {
    if (count <= 0 || count > numofkeys) count = numofkeys;
    std::memcpy(keyboard, state, static_cast<size_t>(count));
  }
  for (int key = 1; key < numofkeys; ++key)
    if (keyspressed[key]) keyboard[key] = 1;
  keyspressed.fill(0);
  keyboard[0] = 0;
  for (const keyfold& fold : keyfolds) {
    if (keyboard[fold.source]) keyboard[fold.target] = 1;
  }
}

void setmousefromwindow(int column, int row, int buttons) {
  // SDL counts rows down from the top edge; the scaling counts them up from the bottom edge,
  // which turns into the distance from the top edge in 480ths of the window height.
  const long long rowfrombottom = static_cast<long long>(windowinfo.height) - row;
  if (windowinfo.height != 0) mouse.y = static_cast<int>(480 - (rowfrombottom * 480) / windowinfo.height);
  if (windowinfo.width != 0) mouse.x = static_cast<int>((static_cast<long long>(column) * 640) / windowinfo.width);
  if (windowinfo.active) {
    if (mouse.x < 0) mouse.x = 0;
    if (mouse.y < 0) mouse.y = 0;
    if (mouse.x > 639) mouse.x = 639;
    if (mouse.y > 479) mouse.y = 479;
  }
  mouse.leftbutton = (buttons & SDL_BUTTON(1)) ? 1 : 0;
  mouse.rightbutton = (buttons & SDL_BUTTON(3)) ? 1 : 0;
  mouse.leftreleased = (mouse.leftbutton == 0 && prevmouse.leftbutton == 1) ? 1 : 0;
  mouse.rightreleased = (mouse.rightbutton == 0 && prevmouse.rightbutton == 1) ? 1 : 0;
}

void checkmouse() {
  prevmouse = mouse;
  const int held = SDL_GetMouseState(&winmouse.x, &winmouse.y);
  // A click already over counts where it went down.
  if (buttonspressed & ~held) {
    winmouse.x = pressedx;
    winmouse.y = pressedy;
  }
  const int buttons = held | buttonspressed;
  buttonspressed = 0;
  setmousefromwindow(winmouse.x, winmouse.y, buttons);
}

void checkjoystick() {
  if (config.usejoystick == 0) return;
  prevjoystick = joystick;
  // SDL's joystick list only exists once its joystick subsystem is up.
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickUpdate();
  if (!joy1) return;
  joystick.axis[0] = SDL_JoystickGetAxis(joy1, 0);
  joystick.axis[1] = SDL_JoystickGetAxis(joy1, 1);
  for (int b = 0; b < 4; ++b) joystick.button[b] = SDL_JoystickGetButton(joy1, b);
}
