// startup.h: the window start-up every program of the framework begins with: SDL, the OpenGL
// window, and what each layer below needs once the window is there; and the frame loop.
#pragma once

//--------------------------------------------------------------------------- the window
// SDL, the 640x480 OpenGL window with its caption and icon (may be null), texture names, the
// extension entry points, the font, the key names and the font's re-upload when the window is
// shown again: what every program of the framework starts with. 1 ready; 0 failed, with one
// line on stderr naming program.
int startwindow(const char* program, const char* caption, const char* icon);

//--------------------------------------------------------------------------- the frame loop
// Calls frame once a frame for as long as it returns nonzero, then end once, whose value is the
// program's exit status: on the desktop a plain loop that returns end's value; in a browser the
// page's animation frames call frame and it does not return. The platform runs it (platform.h
// declares it for the platforms' own sources).
int runframes(int (*frame)(), int (*end)());

