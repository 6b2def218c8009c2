// files.h: texture files, screenshots and directory listings.
#pragma once

//--------------------------------------------------------------------------- images
void loadtexturetga(int slot, const char* name, int mipmap, int lowdetail);  // "texture" or "texturelow"; fills and uploads a slot
extern unsigned char screenshotbuffer[1280 * 960 * 4];                       // front-buffer pixels, red, green, blue, alpha
void screenshot();                                                           // next free scsht000.bmp .. scsht999.bmp
int writescreenshot(int width, int height);                                  // screenshotbuffer (bottom row first) to the next free name; 1 written, 0 not

//--------------------------------------------------------------------------- folders
void listfiles(const char* pattern, char (*table)[32], int directories);     // sorted, NUL-ended list of the working directory
int checkfilespec(const char* pattern, const char* name);                    // 1 if the name matches
int comparestrings(const void* a, const void* b);                            // strcmp order, for qsort
