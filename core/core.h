// core.h: the framework's shared records and globals: the window, the settings and their file,
// the file-stream helpers, the game folder and the window start-up.
#pragma once
#include <cstdio>
#include <string>

//--------------------------------------------------------------------------- window
struct windowinfotype {
  int width;  // window size in pixels
  int height;
  int fullscreen;  // nonzero: video mode requests add SDL_FULLSCREEN
  int quit;        // set by the event pump on a quit event; ends the frame loop
  int opengl;      // nonzero: OpenGL is in use (uploads, video mode)
  int active;      // nonzero: mouse clamped to 640x480; exactly 1: pointer drawn
};
extern windowinfotype windowinfo;

// SDL, the 640x480 OpenGL window with its caption and icon (may be null), texture names, the
// extension entry points, the font and the key names: what every program of the framework
// starts with. 1 ready; 0 failed, with one line on stderr naming program.
int startwindow(const char* program, const char* caption, const char* icon);

//--------------------------------------------------------------------------- settings
struct configtype {
  int width;   // 640, 800, 1024 or 1280
  int height;  // follows width at exit
  int bits;    // bits per pixel, carried through the file
  int fullscreen;
  int unshownflag;  // carried through the file
  int sound;
  int usejoystick;  // joystick snapshot taken only while nonzero
  int mouseunlocked;
  int interface;
  float textred;  // interface text colour, nominally 0..1
  float textgreen;
  float textblue;
  int lowtexturedetail;
};
extern configtype config;
extern float materialcolor[96];  // carried through the file
extern int editormovemode;       // carried through the file

constexpr const char* configfilename = "hwconfig.cfg";
constexpr int configversion = 4;
constexpr int configfilesize = 444;  // bytes of a version-4 file

void loadconfig();                     // defaults, then "hwconfig.cfg" (versions 1 to 4)
int loadconfigfrom(const char* path);  // the same from any file; the version read, 0 if missing or not a file
// Version 4 to "hwconfig.cfg", written beside it under a fresh name and renamed over it (a link
// is followed and stays), owner and mode kept: 1 written; 0 failed, the old file kept whole and
// one line on stderr. Anything but a regular file, or a link to one or to no file yet, is refused.
// Written over in place only where the folder takes no new file but the file may be written.
int saveconfig();
int saveconfigto(const char* path, const char* program);  // the same to any file; program names the stderr line
// Fills the bytes that pick the six letters of a save's temporary name: the system's random source.
// A test sets its own sequence, to know the name a save will try first.
extern void (*savenoise)(unsigned char* noise, size_t count);

//--------------------------------------------------------------------------- file streams
extern FILE* fp;  // the stream shared by the file readers and writers

// Little-endian elements in the file, host order in memory; fread2 stores 0xFF for every byte
// past the end of the file.
void fread2(void* destination, int size, int count, FILE* stream);
void fwrite2(const void* source, int size, int count, FILE* stream);
// Opens path for reading without ever waiting (a FIFO, a device): a stream only for a regular
// file, else null with errno (EISDIR for a folder, EINVAL for anything else that is not a file).
FILE* openregularfile(const char* path);
// The same for a name inside folder, which is opened once for the lookup and needs only the
// right to search it; the name is looked up in the working directory when folder cannot be opened.
FILE* openregularfileat(const char* folder, const char* name);
const char* filekind(unsigned mode);  // a file's mode in words: "a regular file", "a FIFO", "a character device", ...

//--------------------------------------------------------------------------- game folder
// The game folder, the working directory of every program: the folder that holds the executable
// (link followed; argv0 when the system does not say) while the settings can be kept there, else the
// player's $XDG_DATA_HOME/name (~/.local/share/name), made with mode 0700, with the installed data
// linked in. 1 there; 0 failed, with one line on stderr.
int changetoexefolder(const char* argv0 = nullptr, const char* name = "vantorel");
int changetoprogramfolder(const char* exepath, const char* argv0, const char* name);  // the same from a given path
// programfolder itself while the settings can be kept there (its user may write the folder, or its
// hwconfig.cfg is a regular file the user may write), else $XDG_DATA_HOME/name when that is
// absolute, else $HOME/.local/share/name; empty when there is no home.
std::string findgamefolder(const char* programfolder, const char* name);
// Makes gamefolder (missing parents too, mode 0700) and links into it every data file and folder of
// programfolder it lacks: not the settings, screenshots or programs; a dangling link is re-pointed,
// the player's own files are kept. 1 ready; 0 not made, with one line on stderr naming program.
int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program);
