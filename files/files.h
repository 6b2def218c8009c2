// files.h: texture files, screenshots and directory listings.
#pragma once

//--------------------------------------------------------------------------- images
// Fills a slot from "texture/<name>" ("texturelow/<name>" with lowdetail) and uploads it: an
// uncompressed or run-length encoded true-colour TGA file, 24 or 32 bits, any pixel order.
void loadtexturetga(int slot, const char* name, int mipmap, int lowdetail);
// The widest byte shuffles loadtexturetga may use where the processor has them: 2 AVX2, 1 SSSE3,
// 0 none (plain byte loops). Every setting gives the same pixels; tests go through each.
extern int tgashufflelimit;
extern int tgashuffleused;  // the shuffles the last conversion of pixels ran, as above; -1 before any
extern unsigned char screenshotbuffer[1280 * 960 * 4];  // front-buffer pixels, red, green, blue, alpha
void screenshot();                                      // next free scsht000.bmp .. scsht999.bmp
// screenshotbuffer (bottom row first) to the next free name; 1 written, 0 not.
int writescreenshot(int width, int height);

//--------------------------------------------------------------------------- folders
// Sorted, NUL-ended list of the working directory's files (or subdirectories) matching pattern.
void listfiles(const char* pattern, char (*table)[32], int directories);
int checkfilespec(const char* pattern, const char* name);  // 1 if the name matches
int comparestrings(const void* a, const void* b);          // strcmp order, for qsort
