// files.h: texture files, screenshots and directory listings.
#pragma once
#include <cstddef>
#include <cstdint>

//--------------------------------------------------------------------------- images
// Fills a slot from "texture/<name>" ("texturelow/<name>" with lowdetail) and uploads it: an
// uncompressed or run-length encoded true-colour TGA file, 24 or 32 bits, any pixel order.
void loadtexturetga(int slot, const char* name, int mipmap, int lowdetail);
// The widest byte shuffles loadtexturetga may use where the processor has them: 2 AVX2, 1 SSSE3,
// 0 none (plain byte loops). Every setting gives the same pixels; tests go through each.
extern int tgashufflelimit;
extern int tgashuffleused;  // the shuffles the last conversion of pixels ran, as above; -1 before any
// count slot pixels at pixels from their file bytes at in (depth 24 or 32); in may lie inside the
// same buffer at or after pixels + count bytes at 24 bits, or be pixels itself at 32 bits.
void converttgapixels(uint32_t* pixels, const unsigned char* in, size_t count, int depth);
extern unsigned char screenshotbuffer[1280 * 960 * 4];  // front-buffer pixels, red, green, blue, alpha
void screenshot();                                      // next free scsht000.bmp .. scsht999.bmp
// screenshotbuffer (bottom row first) to the next free name; 1 written, 0 not.
int writescreenshot(int width, int height);
constexpr int bmpheadersize = 54;  // the file header and the 40-byte information header
size_t bmprowbytes(int width);     // a row of 24-bit pixels padded to a multiple of 4 bytes
// The headers of a bottom-up 24-bit BMP of width x height; pixelspermetre 0 leaves the
// resolution unsaid.
void buildbmpheader(unsigned char* header, int width, int height, uint32_t pixelspermetre);

//--------------------------------------------------------------------------- folders
// Sorted, NUL-ended list of the working directory's files (or subdirectories) matching pattern.
void listfiles(const char* pattern, char (*table)[32], int directories);
int checkfilespec(const char* pattern, const char* name);  // 1 if the name matches
int comparestrings(const void* a, const void* b);          // strcmp order, for qsort
