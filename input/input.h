// input.h: keyboard, mouse and joystick snapshots, taken once per frame.
#pragma once
#include <SDL.h>
// SDL's Windows header renames main for its start-up glue; every program of the framework has a
// main of its own and calls SDL_main, or its own start-up, itself.
#undef main

//--------------------------------------------------------------------------- keyboard
constexpr int numofkeys = 323;                 // SDL 1.2 key numbers 0 to 322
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
void checksystemmessages();  // drains SDL's queue: reactivation, hiding and quit
// Nonzero from the event that says the application is hidden or minimised (SDL_ACTIVEEVENT losing
// SDL_APPACTIVE) to the one that says it is shown again.
extern int windowhidden;
// While the window is hidden: waits for SDL's events and handles them as checksystemmessages does,
// drawing nothing, until it is shown again or a quit event comes; also ends once stop (may be
// null) returns nonzero, which is asked at least ten times a second. Returns at once when shown.
void waitwhilehidden(int (*stop)());
void checkkeyboard();                                       // prevkeyboard = keyboard, fresh folded snapshot
void checkmouse();                                          // prevmouse = mouse, fresh snapshot in UI units
void setmousefromwindow(int column, int row, int buttons);  // mouse from a window position and SDL button mask
void checkjoystick();                                       // only while config.usejoystick
