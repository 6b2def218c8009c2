// app.h: the setup program: its screen, one frame of it and its entry point.
#pragma once
#include "core/core.h"

//--------------------------------------------------------------------------- the setup screen
extern int textcolor;  // nonzero while the text colour editor is open

int startsetup();           // startwindow for the setup program, with "vtl.bmp" as its icon
void runsetupframe();       // one frame of the setup screen, drawn and swapped, at most 60 a second
int setupendrequested();    // 1 once the terminal hung up or a first Ctrl+C or SIGTERM came
void createsetupscreen();   // this frame's menu items, and the colour bars while the editor is open
void checksetupscreen();    // menu check, then the colour bars while the editor is open
void drawsetupscreen();     // colour bars, heading, menu, the notice of an unreadable file, pointer
void createsetupmenu();     // the screen's twelve menu items, for this frame
void fillsetupeditbars();   // the three colour bars' geometry
void pointsetupeditbars();  // the bars' value pointers at the text colour
void setheightfromwidth();  // 640 -> 480, 800 -> 600, 1024 -> 768, 1280 -> 960
// Two lines under the items while "hwconfig.cfg" is there but cannot be read: nothing is saved.
void drawunreadablenotice();

//--------------------------------------------------------------------------- program
// Start-up, frame loop, shutdown; 0 ok, 1 failed. Only vantorel-setup links it (app/main.cpp).
// The setup program names itself, and what a second stop signal leaves undone, for every line it
// tells the player (nameprogram); its entry and SDL_main do it first thing.
void namesetup();
extern "C" int SDL_main(int argc, char** argv);
