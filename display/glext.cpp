// glext.cpp: the multitexturing entry points, fetched when the context offers them.
#include <SDL.h>

#include <cstring>

#include "display/display.h"

void (*glActiveTextureARB)(GLenum unit) = nullptr;
void (*glMultiTexCoord2fARB)(GLenum unit, GLfloat s, GLfloat t) = nullptr;

// SDL finds OpenGL functions only while its video part runs; asked at any other time it would
// crash, so the entry points then stay null.
static void* lookupglfunction(const char* name) {
  return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetProcAddress(name) : nullptr;
}

void setupglext() {
  const GLubyte* extensions = glGetString(GL_EXTENSIONS);
  if (!extensions || !std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_multitexture")) return;
  glActiveTextureARB = reinterpret_cast<void (*)(GLenum)>(lookupglfunction("glActiveTextureARB"));
  glMultiTexCoord2fARB = reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(lookupglfunction("glMultiTexCoord2fARB"));
}
