// bare.cpp: the smallest SDL 1.2 program that opens the setup program's window with the same
// attributes, clears and swaps until it is closed. The yardstick for start-up, frame and memory figures.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

int main() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "vantorel-bare: cannot initialise SDL video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_WM_SetCaption("Vantorel Setup", "SDL");
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
    std::fprintf(stderr, "vantorel-bare: cannot open the 640x480 OpenGL window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  for (bool quit = false; !quit;) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) quit = true;
    SDL_GL_SwapBuffers();
  }
  SDL_Quit();
  return 0;
}
