// glext.cpp: the multitexturing entry points, fetched when the context offers them.
#include <SDL.h>

#include <cstring>

#include "display/display.h"

void (*glActiveTextureARB)(GLenum unit) = nullptr;
void (*glMultiTexCoord2fARB)(GLenum unit, GLfloat s, GLfloat t) = nullptr;

void setupglext() {
  const GLubyte* extensions = glGetString(GL_EXTENSIONS);
  if (!extensions || !std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_multitexture")) return;
  glActiveTextureARB = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glActiveTextureARB"));
  glMultiTexCoord2fARB =
      reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(SDL_GL_GetProcAddress("glMultiTexCoord2fARB"));
}
