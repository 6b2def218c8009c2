// setup.cpp: the setup program's start-up and one frame of its screen.
#include <SDL.h>

#include <cstdlib>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"
#include "startup/startup.h"

int textcolor = 0;

// Mesa's software renderer starts a drawing thread for each core and wakes every one of them for
// every frame: for this one small screen that costs more than the drawing itself (about twice the
// processor time of drawing it on the program's own thread). The player's own setting is kept;
// other OpenGL drivers read no such variable.
int startsetup() {
  const char* threads = getenv("LP_NUM_THREADS");
  if (!threads || !*threads) setenvironment("LP_NUM_THREADS", "0");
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

// While the settings file that is there cannot be read, the screen shows the defaults and says
// under its items that leaving saves nothing.
void drawunreadablenotice() {
  if (configunreadable().empty()) return;
  drawtext("hwconfig.cfg cannot be read, so", 4, 416, 16, 1.0f, 0.375f, 0.25f, 1.0f);
  drawtext("nothing is saved when you leave", 4, 432, 16, 1.0f, 0.375f, 0.25f, 1.0f);
}

void drawsetupscreen() {
  if (textcolor) rendereditbars();
  setuptextdisplay();
  drawtext("Resolution", 0, 96, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  drawmenuitems();
  drawunreadablenotice();
  drawmousecursor(mouse.x, mouse.y, 1.0f, 1.0f, 1.0f, 1.0f);
}

int setupendrequested() {
  return hangupseen() || stopseen();
}

void runsetupframe() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  createsetupscreen();
  checksystemmessages();
  if (setupendrequested()) windowinfo.quit = 1;
  checkkeyboard();
  checkmouse();
  checksetupscreen();
  drawsetupscreen();
  swapframe();
}

// A width of the game's own keeps the height read with it.
void setheightfromwidth() {
  if (int height = heightforwidth(config.width)) config.height = height;
}
