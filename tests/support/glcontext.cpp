// glcontext.cpp: the offscreen OSMesa context of the Linux tests.
#include "glcontext.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
OSMesaContext context = nullptr;
std::vector<unsigned char> colourbuffer;
}  // namespace

bool makeglcontext(int width, int height) {
  freeglcontext();
  context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 0, nullptr);
  if (!context) return false;
  colourbuffer.assign(static_cast<size_t>(width) * height * 4, 0);
  if (!OSMesaMakeCurrent(context, colourbuffer.data(), GL_UNSIGNED_BYTE, width, height)) return false;
  glViewport(0, 0, width, height);
  return true;
}

void freeglcontext() {
  if (context) glFinish();  // Mesa crashes destroying a context with drawing still queued
  if (context) OSMesaDestroyContext(context);
  context = nullptr;
}

const unsigned char* glcontextpixels() {
  glFinish();
  return colourbuffer.data();
}
