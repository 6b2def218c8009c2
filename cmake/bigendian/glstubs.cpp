// glstubs.cpp: what the file code and its tests take from OpenGL, SDL and the rest of the
// program, for the big-endian build. Only tests that draw nothing run there: a "context"
// exists, drawing does nothing, nothing is captured and the colour buffer stays black. Texture
// objects are kept, though: each name's parameters and the bytes of every level as
// glTexImage2D was given them, which glGetTexImage and the queries give back, so the texture
// tests see exactly what the code uploaded.
#include <GL/gl.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/core.h"
#include "glcontext.h"
#include "input/input.h"

windowinfotype windowinfo;
mousetype mouse;

namespace {
std::vector<unsigned char> colourbuffer;

struct stublevel {
  GLsizei width = 0, height = 0;
  std::vector<unsigned char> bytes;  // RGBA, 4 bytes a pixel, rows packed
};
struct stubtexture {
  std::map<GLenum, GLint> parameters;
  std::map<GLint, stublevel> levels;
};
std::map<GLuint, stubtexture> textures;
GLuint boundtexture = 0;
GLuint nexttexturename = 1;

stubtexture& bound() {
  return textures[boundtexture];
}
}  // namespace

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
void glBindTexture(GLenum, GLuint name) {
  boundtexture = name;
}
void glBlendFunc(GLenum, GLenum) {}
void glClear(GLbitfield) {}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glColor4fv(const GLfloat*) {}
void glDeleteTextures(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    textures.erase(names[i]);
    if (boundtexture == names[i]) boundtexture = 0;
  }
}
void glDisable(GLenum) {}
void glEnable(GLenum) {}
void glEnd() {}
void glFinish() {}
void glFrustum(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void glGenTextures(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = nexttexturename++;
}
GLenum glGetError() {
  return GL_NO_ERROR;
}
void glGetFloatv(GLenum, GLfloat* values) {
  values[0] = 0;
}
void glGetIntegerv(GLenum what, GLint* values) {
  values[0] = what == GL_TEXTURE_BINDING_2D ? static_cast<GLint>(boundtexture) : 0;
}
void glGetTexImage(GLenum, GLint level, GLenum, GLenum, GLvoid* pixels) {
  const auto found = bound().levels.find(level);
  if (found != bound().levels.end()) std::memcpy(pixels, found->second.bytes.data(), found->second.bytes.size());
}
void glGetTexLevelParameteriv(GLenum, GLint level, GLenum what, GLint* values) {
  const auto found = bound().levels.find(level);
  values[0] = 0;
  if (found == bound().levels.end()) return;
  if (what == GL_TEXTURE_WIDTH) values[0] = found->second.width;
  if (what == GL_TEXTURE_HEIGHT) values[0] = found->second.height;
}
void glGetTexParameteriv(GLenum, GLenum what, GLint* values) {
  const auto found = bound().parameters.find(what);
  values[0] = found != bound().parameters.end() ? found->second : 0;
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
// Records RGBA bytes only, the one format the framework uploads.
void glTexImage2D(GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum, GLenum,
                  const GLvoid* pixels) {
  stublevel& recorded = bound().levels[level];
  recorded.width = width;
  recorded.height = height;
  const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 4 : 0;
  const auto* bytes = static_cast<const unsigned char*>(pixels);
  recorded.bytes.assign(bytes, bytes ? bytes + count : bytes);
}
void glTexParameteri(GLenum, GLenum what, GLint value) {
  bound().parameters[what] = value;
}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glVertex2f(GLfloat, GLfloat) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
}
