// display.h: texture table, font, formatted text, pointer, viewports.
#pragma once
#include <GL/gl.h>
// Windows' OpenGL header brings the system's own headers with it, whose macros interface, near
// and far would rewrite the framework's names; every source gets OpenGL through this header.
#undef interface
#undef near
#undef far

#include <cstddef>
#include <cstdint>
#include <type_traits>

//--------------------------------------------------------------------------- texture table
struct texturetype {
  int width;  // level 0 in pixels; 0 = empty slot
  int height;
  int mipmap;         // nonzero: levels packed after level 0, mipmapped filter
  uint32_t* pixels;   // bytes red, green, blue, alpha; top row first; owned by the slot (malloc/free)
  unsigned int name;  // OpenGL texture name
};
constexpr int numoftextures = 512;
constexpr int fonttexture = 511;
extern texturetype texture[numoftextures];
// The longest side, in pixels, of an image a loader takes into a slot; a file that claims more is
// refused before anything is allocated, and so, with OpenGL on, is one above GL_MAX_TEXTURE_SIZE.
// 4096 is twice what a full-screen texture at the game's largest mode (1280x960) needs, and costs
// at most 64 MiB a slot (128 MiB with mip levels); a game that needs more may raise it (up to 32768).
extern int maxtexturesize;

void setuptexture(int slot);  // re-upload from the stored pixels
// Binds the slot's texture and uploads its stored image (and its mip levels with mipmap),
// wrapping, filtered nearest or linear; packed rows whatever the caller's unpack settings.
void uploadtextureslot(int slot, int nearest);
void generatemipmap(int slot);                   // 2x2 box filter into the slot's buffer, uploads each level
void filtermiplevels(int slot);                  // the same levels without any OpenGL call
uint32_t swapbytes(int a, int b, int c, int d);  // pixel whose bytes in memory are d, c, b, a

//--------------------------------------------------------------------------- the end of a frame
// The window asks for a swap interval of 1 (SDL_GL_SWAP_CONTROL), so that a swap waits for the
// display where the driver can; where it returns at once (software rendering, a virtual display,
// a driver that ignores the request) the frame loop is held to this rate.
constexpr unsigned maxframespersecond = 60;
void swapframe();     // SDL_GL_SwapBuffers, then waitoutframe
void waitoutframe();  // sleeps out what is left of this frame's 60th of a second since the last one

//--------------------------------------------------------------------------- font and pointer
void loadfont();                                                        // "font.bmp" into slot 511
void setuptextdisplay();                                                // blending, 640x480 UI mapping
void drawmousecursor(float red, float green, float blue, float alpha);  // 32x32 pointer centred on the mouse

// One point (u, v) of the 640x480 interface space as a vertex of the text display mode: interface
// vertices lie at Z = -1 on the near plane of its frustum.
inline void interfacevertex(float u, float v) {
  glVertex3f((u - 320.0f) / 320.0f, (240.0f - v) / 320.0f, -1.0f);
}

//--------------------------------------------------------------------------- formatted text
// Flags added to drawtext's x or y (and a menu item's): the text is centred on the position, or
// ends at it (its right or bottom edge). The low 16 bits are the position.
constexpr int alignmentcentre = 0x10000;
constexpr int alignmentend = 0x20000;
// One value for a drawtext escape. Built implicitly from the caller's arguments, so the
// escapes read exactly the values that were passed; a missing value or a value of the
// wrong kind appends nothing.
struct textvalue {
  enum kindtype { none, integer, floating, string } kind = none;
  long long i = 0;
  double f = 0.0;
  const char* s = nullptr;
  constexpr textvalue() = default;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr textvalue(T v) : kind(integer), i(static_cast<long long>(v)) {}
  constexpr textvalue(double v) : kind(floating), f(v) {}
  constexpr textvalue(const char* v) : kind(string), s(v) {}
  constexpr textvalue(char* v) : kind(string), s(v) {}
  constexpr textvalue(std::nullptr_t) : kind(string) {}
  template <class T>
  textvalue(T* v) = delete;  // only strings are passed by pointer
};

extern char textstring2[1024];  // the last expanded text
extern char textstring3[1024];  // scratch for one value

int expandtext(const char* format, const textvalue* values, int count);  // into textstring2; returns its length
void drawtextvalues(const char* format, int x, int y, int size, float red, float green, float blue, float alpha,
                    const textvalue* values, int count);
template <class... V>
void drawtext(const char* format, int x, int y, int size, float red, float green, float blue, float alpha,
              const V&... values) {
  const textvalue list[sizeof...(V) + 1] = {textvalue(values)...};
  drawtextvalues(format, x, y, size, red, green, blue, alpha, list, static_cast<int>(sizeof...(V)));
}

//--------------------------------------------------------------------------- viewports
void setupperspectiveviewport(int x, int y, int width, int height, float near, float far);  // 90 degrees across
void setuporthoviewport(int x, int y, int width, int height, float xsize, float ysize, float zsize);
void setupviewpoint(float* position, float* orientation);     // camera onto the model-view matrix
void setupobjectrender(float* position, float* orientation);  // object placement onto the model-view matrix

//--------------------------------------------------------------------------- extensions
// The entry points live under framework names so that they never collide with the
// functions of the same name that the OpenGL library itself exports.
#define glActiveTextureARB vantorelglActiveTextureARB
#define glMultiTexCoord2fARB vantorelglMultiTexCoord2fARB
extern void (*glActiveTextureARB)(GLenum unit);  // null without GL_ARB_multitexture
extern void (*glMultiTexCoord2fARB)(GLenum unit, GLfloat s, GLfloat t);
void setupglext();  // fetches both when the context offers GL_ARB_multitexture
