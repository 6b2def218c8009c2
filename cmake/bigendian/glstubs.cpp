// glstubs.cpp: what the file code and its tests take from OpenGL, SDL and the rest of the
// program, as no-ops, for the big-endian build. Only tests that draw nothing run there: a
// "context" exists, every OpenGL call does nothing, nothing is captured and the colour buffer
// stays black.
#include <GL/gl.h>

#include <vector>

#include "app/app.h"
#include "glcontext.h"
#include "input/input.h"

windowinfotype windowinfo;
mousetype mouse;

namespace {
std::vector<unsigned char> colourbuffer;
}

bool makeglcontext(int width, int height) {
  colourbuffer.assign(static_cast<size_t>(width) * height * 4, 0);
  return true;
}
void freeglcontext() {}
const unsigned char* glcontextpixels() {
  return colourbuffer.data();
}
std::vector<feedbackpolygon> capturepolygons(const std::function<void()>& draw) {
  draw();
  return {};
}

extern "C" {
void glBegin(GLenum) {}
void glBindTexture(GLenum, GLuint) {}
void glBlendFunc(GLenum, GLenum) {}
void glClear(GLbitfield) {}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glDisable(GLenum) {}
void glEnable(GLenum) {}
void glEnd() {}
void glFinish() {}
void glFrustum(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void glGenTextures(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = static_cast<GLuint>(i + 1);
}
GLenum glGetError() {
  return GL_NO_ERROR;
}
void glGetFloatv(GLenum, GLfloat* values) {
  values[0] = 0;
}
void glGetIntegerv(GLenum, GLint* values) {
  values[0] = 0;
}
void glGetTexImage(GLenum, GLint, GLenum, GLenum, GLvoid*) {}
void glGetTexLevelParameteriv(GLenum, GLint, GLenum, GLint* values) {
  values[0] = 0;
}
void glGetTexParameteriv(GLenum, GLenum, GLint* values) {
  values[0] = 0;
}
GLboolean glIsEnabled(GLenum) {
  return GL_FALSE;
}
void glLoadIdentity() {}
void glMatrixMode(GLenum) {}
void glPixelStorei(GLenum, GLint) {}
void glPopClientAttrib() {}
void glPushClientAttrib(GLbitfield) {}
void glReadBuffer(GLenum) {}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) {}
void glScissor(GLint, GLint, GLsizei, GLsizei) {}
void glTexCoord2f(GLfloat, GLfloat) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glVertex2f(GLfloat, GLfloat) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
}
