// smallgame.cpp: the least game on the framework, for the end-to-end tests. Its window comes from the
// player's settings; it draws four coloured quarters and its title in the interface text colour;
// F12 asks for a screenshot and, once that frame is shown, prints the file's name (or why there is
// none) on stdout. Escape, or closing the window, quits.
#include <cstdio>

#include "vantorel.h"

namespace {

constexpr char gamename[] = "vantorel-smallgame";

void drawquarter(int left, int top, float red, float green, float blue) {
  glColor4f(red, green, blue, 1.0f);
  glBegin(GL_QUADS);
  interfacevertex(static_cast<float>(left), static_cast<float>(top));
  interfacevertex(static_cast<float>(left + 320), static_cast<float>(top));
  interfacevertex(static_cast<float>(left + 320), static_cast<float>(top + 240));
  interfacevertex(static_cast<float>(left), static_cast<float>(top + 240));
  glEnd();
}

int gameframe() {
  checksystemmessages();
  checkkeyboard();
  checkmouse();
  if (keyboard[SDLK_ESCAPE] || windowinfo.quit) return 0;
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  setuptextdisplay();
  glDisable(GL_TEXTURE_2D);
  drawquarter(0, 0, 0.8f, 0.1f, 0.1f);
  drawquarter(320, 0, 0.1f, 0.7f, 0.2f);
  drawquarter(0, 240, 0.2f, 0.3f, 0.9f);
  drawquarter(320, 240, 0.9f, 0.8f, 0.2f);
  glEnable(GL_TEXTURE_2D);
  drawinterfacetext("Small game", alignmentcentre + 320, 228, 24, 1.0f);
  const int shot = keyboard[SDLK_F12] && !prevkeyboard[SDLK_F12];
  if (shot) requestscreenshot();
  swapframe();
  if (shot) {
    std::printf("%s\n", screenshotrefusal ? screenshotrefusal : screenshotname);
    std::fflush(stdout);
  }
  return 1;
}

int endgame() {
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  nameprogram(gamename, nullptr, nullptr);
  if (!changetoexefolder(argc > 0 ? argv[0] : nullptr, gamename)) return 1;
  if (!startgamewindow(gamename, "Small Game", nullptr)) return 1;
  return runframes(gameframe, endgame);
}
