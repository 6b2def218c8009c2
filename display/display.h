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
// The most pixel memory, in bytes, that the slots' buffers hold together; a load that would pass it
// is refused like any other refused file, and its slot stays as it was. 512 MiB holds every slot
// of the table filled at 512x512 without mip levels (or half of them with), the size of most
// textures of a game drawn at 640x480 to 1280x960, or four textures of the largest side with mip
// levels; the OpenGL driver keeps its own copy of each, so the process holds about twice this.
// A game that needs more may raise it.
extern uint64_t maxtexturememory;
uint64_t texturebytes(int slot);  // what the slot's buffer holds: width x height x 4, twice that with mip levels
uint64_t texturememory();         // the same for all slots together
// 1 when the slot's buffer may grow (or shrink) to bytes without the table passing maxtexturememory.
int texturememoryholds(int slot, uint64_t bytes);

void setuptexture(int slot);  // re-upload from the stored pixels
// Binds the slot's texture and uploads its stored image (and its mip levels with mipmap),
// wrapping, filtered nearest or linear; packed rows whatever the caller's unpack settings.
void uploadtextureslot(int slot, int nearest);
void generatemipmap(int slot);                   // 2x2 box filter into the slot's buffer, uploads each level
void filtermiplevels(int slot);                  // the same levels without any OpenGL call
uint32_t swapbytes(int a, int b, int c, int d);  // pixel whose bytes in memory are d, c, b, a

//--------------------------------------------------------------------------- the end of a frame
// A frame ends with swapframe, after the drawing: every program, the setup program and the demo
// among them, is held to framerate by it. The window asks for a swap interval of 1
// (SDL_GL_SWAP_CONTROL), so that a swap waits for the display where the driver can; where it
// returns at once (software rendering, a virtual display, a driver that ignores the request)
// swapframe sleeps out the rest of the frame. A frame that ends late starts the schedule afresh:
// frames never run back to back to catch up after a stall or a hidden window. In a browser the
// page's animation frames set the pace and nothing waits.
extern int framerate;       // frames a second; 60 unless the game sets it; 0 or less: no wait; at most 1000
extern float frameseconds;  // what the last frame took, swap to swap, in seconds (at most 0.25), for movement
// Run by swapframe just before the swap, while the back buffer holds the finished frame; null for
// nothing (requestscreenshot sets it).
extern void (*beforeswapwork)();
void swapframe();     // beforeswapwork, SDL_GL_SwapBuffers, then waitoutframe; sets frameseconds
void waitoutframe();  // sleeps out what is left of this frame's share of a second at framerate

//--------------------------------------------------------------------------- font and pointer
// "font.bmp" into slot 511 and uploaded. Returns 0 when the slot holds the whole font; else why
// not, one of the words below, which a program may print or compare: without a file (or with one
// that is not a regular file or cannot be read) the slot holds the empty font, which draws
// nothing; a file cut short gives the rows it holds and the rest fully covered; without memory
// the slot is empty.
const char* loadfont();
inline constexpr char fontnofile[] = "no such file";
inline constexpr char fontnotregular[] = "not a regular file";  // a folder, a pipe, a device
inline constexpr char fontunreadable[] = "cannot be read";      // errno says why
inline constexpr char fontcutshort[] = "shorter than a 256x128 24-bit BMP";
inline constexpr char fontnomemory[] = "no memory for the font";
void setuptextdisplay();  // blending, 640x480 UI mapping
// The 32x32 pointer centred on (x, y) of the interface space, as mouse.x and mouse.y give it.
void drawmousecursor(int x, int y, float red, float green, float blue, float alpha);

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
// drawtext in the colour the player chose for the interface text (config.textred, textgreen and
// textblue, each held to 0 to 1).
void drawinterfacetextvalues(const char* format, int x, int y, int size, float alpha, const textvalue* values,
                             int count);
template <class... V>
void drawinterfacetext(const char* format, int x, int y, int size, float alpha, const V&... values) {
  const textvalue list[sizeof...(V) + 1] = {textvalue(values)...};
  drawinterfacetextvalues(format, x, y, size, alpha, list, static_cast<int>(sizeof...(V)));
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
