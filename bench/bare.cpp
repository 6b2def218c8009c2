// bare.cpp: the smallest SDL 1.2 program that opens the setup program's window with the same
// attributes, clears and swaps until it is closed. The yardstick for start-up, frame and memory
// figures.
//
// With --textured it also uploads one 256x256 texture with linear filters and draws one blended,
// textured quad in every frame: the least a program that shows any text must do. It tells
// apart what the OpenGL implementation costs the first time it draws with a texture (llvmpipe
// compiles its shaders then) from what the setup program adds on top.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

GLuint quadtexture = 0;

void setuptexturedquad() {
  std::vector<unsigned char> pixels(256 * 256 * 4, 255);
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = static_cast<unsigned char>(i / 4);
  glGenTextures(1, &quadtexture);
  glBindTexture(GL_TEXTURE_2D, quadtexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void drawtexturedquad() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, quadtexture);
  glBegin(GL_QUADS);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-0.5f, 0.5f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(0.5f, 0.5f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(0.5f, -0.5f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-0.5f, -0.5f);
  glEnd();
}

}  // namespace

int main(int argc, char** argv) {
  const bool textured = argc > 1 && std::strcmp(argv[1], "--textured") == 0;
  // The same video driver choice as the framework's start-up: X by name where there is a display.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  if ((!driver || !*driver) && display && *display) setenv("SDL_VIDEODRIVER", "x11", 1);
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
  if (textured) setuptexturedquad();
  for (bool quit = false; !quit;) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) quit = true;
    if (textured) drawtexturedquad();
    SDL_GL_SwapBuffers();
  }
  SDL_Quit();
  return 0;
}
