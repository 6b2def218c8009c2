// gl.cpp: the OpenGL calls of the framework that Emscripten's emulation of fixed-function OpenGL
// over WebGL 2 lacks.
#include <GL/gl.h>

#include <array>

namespace {

// The pixel store settings that GL_CLIENT_PIXEL_STORE_BIT saves, as WebGL 2 has them.
constexpr std::array<GLenum, 8> pixelstore = {GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,
                                              GL_PACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,  GL_UNPACK_ROW_LENGTH,
                                              GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
constexpr int clientstackdepth = 16;  // what OpenGL guarantees at least

struct savedclientstate {
  GLbitfield mask;
  std::array<GLint, pixelstore.size()> values;
};
std::array<savedclientstate, clientstackdepth> clientstack;
int clientstacktop = 0;

}  // namespace

extern "C" {

// A WebGL canvas has one drawing buffer, shown once the frame's code returns. Front and back are
// both that buffer here: what is drawn into the "front" buffer, or read from it, is the frame the
// browser shows next. (The emulation stops the program at these two calls.)
void glDrawBuffer(GLenum) {}
void glReadBuffer(GLenum) {}

// The pixel store settings saved and restored; a full stack, or popping an empty one, does nothing,
// as OpenGL leaves the state then.
void glPushClientAttrib(GLbitfield mask) {
  if (clientstacktop == clientstackdepth) return;
  savedclientstate& saved = clientstack[clientstacktop++];
  saved.mask = mask;
  if (mask & GL_CLIENT_PIXEL_STORE_BIT)
    for (size_t i = 0; i < pixelstore.size(); ++i) glGetIntegerv(pixelstore[i], &saved.values[i]);
}

void glPopClientAttrib() {
  if (clientstacktop == 0) return;
  const savedclientstate& saved = clientstack[--clientstacktop];
  if (saved.mask & GL_CLIENT_PIXEL_STORE_BIT)
    for (size_t i = 0; i < pixelstore.size(); ++i) glPixelStorei(pixelstore[i], saved.values[i]);
}

}  // extern "C"
