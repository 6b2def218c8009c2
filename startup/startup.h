// startup.h: the window start-up every program of the framework begins with: SDL, the OpenGL
// window, and what each layer below needs once the window is there; and the frame loop.
#pragma once

//--------------------------------------------------------------------------- the window
// SDL, the 640x480 OpenGL window with its caption and icon (may be null), texture names, the
// extension entry points, the font, the key names and the font's re-upload when the window is
// shown again: what every program of the framework starts with. 1 ready; 0 failed, with one
// line on stderr naming program.
int startwindow(const char* program, const char* caption, const char* icon);

//--------------------------------------------------------------------------- a game's window
// What a game starts with: the player's choices, as the setup program left them in hwconfig.cfg.
// loadconfig, then startwindow's work with the window at config.width x config.height, in full
// screen with config.fullscreen (the interface keeps its 640x480 space, scaled to the window, and
// the mouse is mapped to it); the audio device opened only with config.sound (startsound); with
// config.mouseunlocked 0 the pointer kept inside the window while it has the focus; with
// config.usejoystick SDL's joystick subsystem started and the first joystick opened into joy1
// (null when there is none), for checkjoystick. A size the display cannot give, or a full screen
// that fails, gives a window the display can give (the largest resolution of the setup's that
// fits, else 640x480), said in one line (in a message box too, once tellinwindows has named a
// caption: on Windows). What the settings hold besides is the game's to use: config.lowtexturedetail
// is loadtexturetga's lowdetail argument, config.textred, textgreen and textblue the colour of the
// interface text (drawinterfacetext). 1 ready; 0 no window at all, with one line on stderr.
int startgamewindow(const char* program, const char* caption, const char* icon);
struct gamestarttype {
  int width, height, fullscreen;  // what the settings asked for; windowinfo holds what was opened
  int fellback;                   // 1: the window is not what was asked for, and the player was told
  const char* sound;              // 0: the audio device is open; else why not (soundisoff, or startsound's word)
  int pointerkept;                // 1: the pointer is kept inside the window while it has the focus
};
extern gamestarttype gamestart;  // what startgamewindow took
inline constexpr char soundisoff[] = "Sound is off";

//--------------------------------------------------------------------------- the frame loop
// Calls frame once a frame for as long as it returns nonzero, then end once, whose value is the
// program's exit status: on the desktop a plain loop that returns end's value; in a browser the
// page's animation frames call frame and it does not return. The platform runs it (platform.h
// declares it for the platforms' own sources).
int runframes(int (*frame)(), int (*end)());
