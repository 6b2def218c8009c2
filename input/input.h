// input.h: keyboard, mouse and joystick snapshots, taken once per frame.
//
// A key, or the left or right button, that went down and up again between two snapshots (a tap
// shorter than a frame) counts as down in the next snapshot and as released in the one after, so
// everything that reads the snapshots acts on it once; two such taps between the same two
// snapshots count as one. What a snapshot shows of a key or button held across frames is SDL's
// state. The taps are taken from the events checksystemmessages drains, so it runs before
// checkkeyboard and checkmouse in a frame.
#pragma once
#include <SDL.h>
// SDL's Windows header renames main for its start-up glue; every program of the framework has a
// main of its own and calls its own start-up itself.
#undef main

//--------------------------------------------------------------------------- keyboard
// One entry for every key number SDL gives: 0 to 322 on SDL 1.2. A browser's SDL (Emscripten's)
// numbers the keys that have no character from 1024 on, past 1250.
constexpr int numofkeys = SDLK_LAST;
extern unsigned char keyboard[numofkeys];      // nonzero = down; keypad and right-hand keys folded
extern unsigned char prevkeyboard[numofkeys];  // the same as it stood after the previous snapshot

//--------------------------------------------------------------------------- mouse
struct mousetype {
  int x;           // 0..639 in the UI space, from the left edge
  int y;           // 0..479 in the UI space, from the top edge
  int leftbutton;  // 1 while down
  int rightbutton;
  int leftreleased;  // 1 in the frame the button went up
  int rightreleased;
};
extern mousetype mouse, prevmouse, winmouse;  // winmouse: x and y in window pixels as SDL reports them

//--------------------------------------------------------------------------- joystick
struct joysticktype {
  int axis[7];     // entries 0 and 1 filled
  int button[32];  // entries 0 to 3 filled
};
extern joysticktype joystick, prevjoystick;
extern SDL_Joystick* joy1;  // opened by the program that polls it; null: nothing read

//--------------------------------------------------------------------------- polling
void checksystemmessages();  // drains SDL's queue: reactivation, hiding, quit and the presses of taps
// Run when the window is shown again, after its video mode is set anew (the start-up makes it the
// font's re-upload); null for nothing more.
extern void (*reactivationwork)();
// Run when the window gains (1) or loses (0) the keyboard's focus; null for nothing (a game's
// start-up keeps the pointer inside the window with it).
extern void (*focuswork)(int focused);
// Nonzero from the event that says the application is hidden or minimised (SDL_ACTIVEEVENT losing
// SDL_APPACTIVE) to the one that says it is shown again.
extern int windowhidden;
// While the window is hidden: waits for SDL's events and handles them as checksystemmessages does,
// drawing nothing, until it is shown again or a quit event comes; also ends once stop (may be
// null) returns nonzero, which is asked every 10 ms. Returns at once when shown, and where the
// system calls each frame itself (a browser).
void waitwhilehidden(int (*stop)());
void checkkeyboard();  // prevkeyboard = keyboard, fresh folded snapshot with the keys tapped since the last
void checkmouse();     // prevmouse = mouse, fresh snapshot in UI units; a click already over counts where it went down
void setmousefromwindow(int column, int row, int buttons);  // mouse from a window position and SDL button mask
void checkjoystick();                                       // only while config.usejoystick
