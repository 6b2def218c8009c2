// startup.h: the window start-up every program of the framework begins with: SDL, the OpenGL
// window, and what each layer below needs once the window is there.
#pragma once

//--------------------------------------------------------------------------- the window
// SDL, the 640x480 OpenGL window with its caption and icon (may be null), texture names, the
// extension entry points, the font, the key names and the font's re-upload when the window is
// shown again: what every program of the framework starts with. 1 ready; 0 failed, with one
// line on stderr naming program.
int startwindow(const char* program, const char* caption, const char* icon);
