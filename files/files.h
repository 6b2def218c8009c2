// files.h: texture files, screenshots and folder listings.
#pragma once
#include <cstddef>
#include <cstdint>

//--------------------------------------------------------------------------- images
// Fills a slot from "texture/<name>" ("texturelow/<name>" with lowdetail) and uploads it: an
// uncompressed or run-length encoded true-colour TGA file, 24 or 32 bits, any pixel order.
// Returns 0 when the slot holds the file's image; else the reason it was refused, one of the
// words below, which a program may print after the file's name ("wood.tga: not a regular file")
// or compare. A refused file leaves the slot as it was (and uploads that).
const char* loadtexturetga(int slot, const char* name, int mipmap, int lowdetail);
inline constexpr char tganoslot[] = "no such texture slot";  // slot outside 0 to 511
inline constexpr char tganofile[] = "no such file";
inline constexpr char tganotregular[] = "not a regular file";  // a folder, a pipe, a device
inline constexpr char tgaunreadable[] = "cannot be read";      // errno says why
inline constexpr char tgashortheader[] = "its TGA header is cut short";
inline constexpr char tgaimagetype[] = "not a true-colour TGA image (image type 2 or 10)";
inline constexpr char tgapixeldepth[] = "a pixel depth that is not read (24 bits, or 32 with 8 alpha bits)";
inline constexpr char tgatoolarge[] = "wider or taller than the largest texture (maxtexturesize)";
inline constexpr char tgatablefull[] = "more than the texture table has room for (maxtexturememory)";
inline constexpr char tgatooshort[] = "far shorter than the image its header claims";
inline constexpr char tganomemory[] = "no memory for its pixels";
// count slot pixels at pixels from their file bytes at in (depth 24 or 32); in may lie inside the
// same buffer at or after pixels + count bytes at 24 bits, or be pixels itself at 32 bits.
void converttgapixels(uint32_t* pixels, const unsigned char* in, size_t count, int depth);
//--------------------------------------------------------------------------- screenshots
extern unsigned char screenshotbuffer[1280 * 960 * 4];  // the pixels read, red, green, blue, alpha
// The front buffer to the next free scsht000.bmp .. scsht999.bmp, at once. After a swap some
// drivers (Mesa's software renderer among them) keep no copy of the frame shown in the front
// buffer, and the file is black: a game takes its screenshots with requestscreenshot.
void screenshot();
int isscreenshotname(const char* name);  // 1 for a name of that series, "scsht*.bmp"
// The frame being drawn, saved when swapframe shows it: read from the back buffer just before the
// swap, so the file holds exactly the frame shown, on every driver, without drawing it again. Once
// that swapframe has returned, screenshotname and screenshotrefusal say what became of it. Leaves
// the read buffer at GL_BACK.
void requestscreenshot();
extern int screenshotrequested;        // 1 from requestscreenshot to the swap that takes it
extern char screenshotname[13];        // the file the last requested screenshot went to; "" when none
extern const char* screenshotrefusal;  // 0 when it was written; else why not, one of the words below
inline constexpr char screenshottoolarge[] = "the window has more pixels than a screenshot holds (1280x960)";
inline constexpr char screenshotnamestaken[] = "every name from scsht000.bmp to scsht999.bmp is taken";
inline constexpr char screenshotunwritable[] = "cannot be written";  // errno says why
// The pixels of an OpenGL colour buffer (GL_FRONT, GL_BACK) into screenshotbuffer, bottom row
// first, width x height from the lower left corner; leaves the read buffer set to it.
void readscreenpixels(unsigned int buffer, int width, int height);
// screenshotbuffer (bottom row first) to the next free name; 1 written, 0 not.
int writescreenshot(int width, int height);
// The same, the name written into name (13 bytes, "" when none): 0 written, else why not.
const char* savescreenshot(int width, int height, char* name);
constexpr int bmpheadersize = 54;  // the file header and the 40-byte information header
size_t bmprowbytes(int width);     // a row of 24-bit pixels padded to a multiple of 4 bytes
// The headers of a bottom-up 24-bit BMP of width x height; pixelspermetre 0 leaves the
// resolution unsaid.
void buildbmpheader(unsigned char* header, int width, int height, uint32_t pixelspermetre);

//--------------------------------------------------------------------------- folders
// The names of the files (or, with directories, the subfolders) of the folder at path that match
// pattern, sorted, into table, which holds capacity entries: at most capacity - 1 names (the
// first in order, where more match), then an entry that starts with NUL. Returns how many names
// it holds. A folder that cannot be read gives none.
int listfolder(const char* path, const char* pattern, char (*table)[32], int capacity, int directories);
int listfiles(const char* pattern, char (*table)[32], int capacity, int directories);  // the working directory's
int checkfilespec(const char* pattern, const char* name);                              // 1 if the name matches
int comparestrings(const void* a, const void* b);                                      // strcmp order, for qsort
