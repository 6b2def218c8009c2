// setup.cpp: the setup program's start-up and one frame of its screen.
#include <SDL.h>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"
#include "platform/platform.h"
#include "startup/startup.h"

int textcolor = 0;

int startsetup() {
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

void drawsetupscreen() {
  if (textcolor) rendereditbars();
  setuptextdisplay();
  drawtext("Resolution", 0, 96, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  drawmenuitems();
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
