// setup.cpp: the setup program's start-up and one frame of its screen.
#include <SDL.h>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "menu/menu.h"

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
  drawmousecursor(1.0f, 1.0f, 1.0f, 1.0f);
}

void runsetupframe() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  createsetupscreen();
  checksystemmessages();
  checkkeyboard();
  checkmouse();
  checksetupscreen();
  drawsetupscreen();
  SDL_GL_SwapBuffers();
}

void setheightfromwidth() {
  switch (config.width) {
    case 640:
      config.height = 480;
      break;
    case 800:
      config.height = 600;
      break;
    case 1024:
      config.height = 768;
      break;
    case 1280:
      config.height = 960;
      break;
    default:
      break;  // a width of the game's own keeps the height read with it
  }
}
