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
extern unsigned char screenshotbuffer[1280 * 960 * 4];  // front-buffer pixels, red, green, blue, alpha
void screenshot();                                      // next free scsht000.bmp .. scsht999.bmp
int isscreenshotname(const char* name);                 // 1 for a name of that series, "scsht*.bmp"
// screenshotbuffer (bottom row first) to the next free name; 1 written, 0 not.
int writescreenshot(int width, int height);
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
