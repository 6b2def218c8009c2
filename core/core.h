// core.h: the framework's shared records and globals: the window, the settings and their file,
// the file-stream helpers, the game folder and the choice of the video driver.
//
// Results, throughout the framework: a function that does something returns 1 when it is done
// and 0 when it is not, having said why (in one line to the player, in errno, or in the why it
// fills, as it states); a function that gives a reason returns null when there is none (the
// texture loader's refusals); counts, sizes and versions are what they count.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

//--------------------------------------------------------------------------- the program
// The running program's name, the start of every line the framework tells the player
// ("vantorel-setup"), and for the line of a second stop signal what it leaves undone ("the
// settings were not saved") and what it says once a save has put the settings in place ("the
// settings were saved"; null: nothing said). A program names itself once, first thing at start;
// the first 63 bytes of each are kept. The platform keeps them (platform.h declares them for the
// platforms' own sources).
void nameprogram(const char* name, const char* undone, const char* done);
const char* programname();  // as named; "" before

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

// Before SDL starts: a player's SDL_VIDEODRIVER is kept (a console or text-mode one refused), else
// x11 where DISPLAY is set, wayland where only WAYLAND_DISPLAY is and the SDL library has it; on
// wayland SDL is asked to make its window with libdecor (SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=1)
// unless the player says otherwise.
// 1 go on; 0 no window can open here, said in one line on stderr naming program.
int choosevideodriver(const char* program);
// Once the window is open: 1 when SDL's driver shows windows on a desktop; 0 for one that shows
// nothing (dummy, offscreen, ...), said in one line on stderr.
int checkvideodriver(const char* program);
void videofailed(const char* program);  // SDL_Init failed: one line with SDL's reason and the display tried
// Before SDL starts: on SDL 1.2 over SDL 2 a window (fullscreen 0) shows its OpenGL frames without
// the library's scaling framebuffer, unless the player set SDL12COMPAT_OPENGL_SCALING or scales
// windows up with SDL12COMPAT_WINDOW_SCALING.
void choosescaling(int fullscreen);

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
// What a missing file or one of an unknown version loads as (the texture detail excepted, which stays).
inline constexpr configtype configdefaults = {640, 480, 16, 0, 1, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0};
extern configtype config;
extern float materialcolor[96];  // carried through the file
extern int editormovemode;       // carried through the file

constexpr const char* configfilename = "hwconfig.cfg";
constexpr int configversion = 4;

// One field of "hwconfig.cfg": what it is read into and written from, and where each version
// keeps it. Every element is 4 bytes, little-endian but for version 3's second material table.
// Each version's fields follow one another from offset 4, right after the version number.
struct configfieldtype {
  const char* name;
  int* integer;  // one of these two points at the value
  float* real;
  int count;      // elements: 1, or 96 for a material table
  int bigendian;  // most significant byte first
  int offset[5];  // byte offset in versions 1 to 4 (index 0 unused), -1 where a version lacks the field
};
constexpr int absentfield = -1;
inline constexpr configfieldtype configfields[] = {
    {"width", &config.width, nullptr, 1, 0, {absentfield, 4, 4, 4, 4}},
    {"height", &config.height, nullptr, 1, 0, {absentfield, 8, 8, 8, 8}},
    {"bits", &config.bits, nullptr, 1, 0, {absentfield, 12, 12, 12, 12}},
    {"fullscreen", &config.fullscreen, nullptr, 1, 0, {absentfield, 16, 16, 16, 16}},
    {"unshownflag", &config.unshownflag, nullptr, 1, 0, {absentfield, 20, 20, 20, 20}},
    {"sound", &config.sound, nullptr, 1, 0, {absentfield, 24, 24, 24, 24}},
    {"usejoystick", &config.usejoystick, nullptr, 1, 0, {absentfield, 28, 28, 28, 28}},
    {"mouseunlocked", &config.mouseunlocked, nullptr, 1, 0, {absentfield, absentfield, absentfield, absentfield, 32}},
    {"interface", &config.interface, nullptr, 1, 0, {absentfield, absentfield, absentfield, absentfield, 36}},
    {"textred", nullptr, &config.textred, 1, 0, {absentfield, absentfield, absentfield, absentfield, 40}},
    {"textgreen", nullptr, &config.textgreen, 1, 0, {absentfield, absentfield, absentfield, absentfield, 44}},
    {"textblue", nullptr, &config.textblue, 1, 0, {absentfield, absentfield, absentfield, absentfield, 48}},
    {"lowtexturedetail",
     &config.lowtexturedetail,
     nullptr,
     1,
     0,
     {absentfield, absentfield, absentfield, absentfield, 52}},
    {"materialcolor", nullptr, materialcolor, 96, 0, {absentfield, absentfield, 32, 32, 56}},
    {"bigendianmaterialcolor",
     nullptr,
     materialcolor,
     96,
     1,
     {absentfield, absentfield, absentfield, 416, absentfield}},
    {"editormovemode", &editormovemode, nullptr, 1, 0, {absentfield, absentfield, absentfield, 800, 440}},
};

// The bytes a whole file of a version holds: 32, 416, 804 and 444 for versions 1 to 4.
constexpr int configfilesizeof(int version) {
  int size = 4;
  for (const auto& field : configfields)
    if (field.offset[version] != absentfield && field.offset[version] + 4 * field.count > size)
      size = field.offset[version] + 4 * field.count;
  return size;
}
constexpr int configfilesize = configfilesizeof(configversion);  // bytes of a version-4 file

// The game's screen resolutions, as the setup screen offers them; the height follows the width.
struct resolutiontype {
  int width, height;
  const char* label;
};
inline constexpr resolutiontype resolutions[] = {
    {640, 480, "1. 640x480"},
    {800, 600, "2. 800x600"},
    {1024, 768, "3. 1024x768"},
    {1280, 960, "4. 1280x960"},
};
int heightforwidth(int width);  // the height that goes with a width of the table, else 0

// Defaults, then "hwconfig.cfg" (versions 1 to 4). A file that is there but cannot be read (no
// right to read it, a read error, held by another program past the wait) leaves the defaults, is
// told in one line (the file, why, what to do), and saveconfig then writes nothing over it.
void loadconfig();
// Why loadconfig could not read the file that is there; empty when it was read or is missing.
const std::string& configunreadable();
// The same from any file: the version read, 0 if missing or not a file or a file that is there and
// cannot be read (unreadable, when given, then says why; else it is emptied), with the defaults loaded.
int loadconfigfrom(const char* path, std::string* unreadable = nullptr);
// Version 4 to "hwconfig.cfg", written beside it under a fresh name and renamed over it (a link
// of this user or of root is followed and stays; another user's link is refused), owner, mode and
// access list kept: 1 written (a file with other names says on stderr that they keep the old
// settings); 0 failed, the old file kept whole and one line on stderr. Anything but a regular
// file, or a link to one or to no file yet, is refused. Written over in place only where the folder
// takes no new file but the file may be written. Temporary files that killed saves left beside the
// file are removed.
// Refuses (0, nothing said) after loadconfig could not read the file that is there.
int saveconfig();
// The same to any file; program names the stderr line (null: the program's own name).
int saveconfigto(const char* path, const char* program);

//--------------------------------------------------------------------------- file streams
extern FILE* fp;  // the stream shared by the file readers and writers

// Little-endian elements in the file, host order in memory; fread2 stores 0xFF for every byte
// past the end of the file.
void fread2(void* destination, int size, int count, FILE* stream);
void fwrite2(const void* source, int size, int count, FILE* stream);
// The same from bytes in memory: elements from bytes[at] on, length bytes in all, at moved past them.
void readelements(void* destination, int size, int count, const unsigned char* bytes, size_t length, size_t& at);
// Opens path for reading without ever waiting (a FIFO, a device): a stream only for a regular
// file, else null with errno (EISDIR for a folder, EINVAL for anything else that is not a file).
// The path is walked as a save walks it: a link or folder that another user could
// have put on the way is refused, errno EACCES, and refused says which and whose.
FILE* openregularfile(const char* path);
FILE* openregularfile(const char* path, std::string& refused);
// The same for a name inside folder.
FILE* openregularfileat(const char* folder, const char* name);
// A name as it may reach a terminal: valid UTF-8 text as it stands, a backslash doubled (where it
// does not separate folders, as it does on Windows), \a \b \t \n \v \f \r for those bytes, and
// every other control character (C0, DEL, C1, and the bidirectional controls that reorder a line,
// U+202E as \342\200\256) and every byte that is not part of valid UTF-8 as a backslash and three
// octal digits (ESC is \033). Every name that reaches a terminal goes through it.
std::string printablename(std::string_view name);
// Bytes in the well-formed UTF-8 sequence that starts s (no overlong forms, no surrogates, nothing
// past U+10FFFF); 0 when its first byte starts none.
size_t utf8length(std::string_view s);
// The text printf would write for format and arguments (which it uses up), of any length.
std::string formattedtext(const char* format, va_list arguments);

//--------------------------------------------------------------------------- the player
// One line for the player, formatted as printf formats: on stderr, and in a message box with the
// error or warning icon where the program has asked for them (tellinwindows).
void sayerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
void saywarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// From now on every line told to the player is also shown in a message box with this caption,
// where a window program has no terminal for its standard error: always on Windows; on a POSIX
// desktop while standard error is not a terminal and an X display is there (a program started
// from a desktop menu); in a browser never. Null: standard error alone again. The platform does
// it (platform.h declares it for the platforms' own sources).
void tellinwindows(const char* caption);

//--------------------------------------------------------------------------- game folder
// The game folder, the working directory of every program: the folder that holds the executable
// (link followed; argv0 when the system does not say) while the settings can be kept there, else the
// player's own data folder for name (POSIX: $XDG_DATA_HOME/name or ~/.local/share/name, mode 0700;
// Windows: name in the roaming application data), with the installed data linked in. 1 there; 0 failed, with one line
// on stderr.
int changetoexefolder(const char* argv0, const char* name);
int changetoprogramfolder(const char* exepath, const char* argv0, const char* name);  // the same from a given path
// The names in the game folder that are the player's own beside the settings, such as a program's
// screenshots: never linked to installed data, nor taken for it. A program that makes such files
// says which once at start; null: none.
void setplayerfiles(int (*isplayerfile)(const char* name));
// programfolder itself while the settings can be kept there (its user may write the folder, or its
// hwconfig.cfg is a regular file the user may write), else $XDG_DATA_HOME/name when that is
// absolute, else $HOME/.local/share/name; empty when there is no home.
std::string findgamefolder(const char* programfolder, const char* name);
// Makes gamefolder (missing parents too, mode 0700 whatever the umask, never below a folder of
// another user) and links into it every data file and folder of programfolder it lacks: not the
// settings, screenshots or programs; a dangling link is re-pointed, a link to installed data that
// is gone is removed, the player's own files are kept. 1 ready; 0 not made (nor anything else),
// with one line on stderr naming program.
int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program);
// 1 when gamefolder may hold the settings: it is programfolder itself, or missing, or a folder
// (links followed) that the system says may hold them (POSIX: this user's, and no one else may
// write it); else 0 with one line on stderr, the system's reason and remedy.
int checkgamefolder(const char* gamefolder, const char* programfolder, const char* program);
// Makes the folder where the player keeps pictures, under name, the working directory for a
// screenshot, where the system has such a folder (Windows: Pictures\name, made when missing):
// returns the folder to come back to with leavepicturesfolder, or "" when the working directory
// stays (no such folder on this system, or it cannot be entered).
std::string enterpicturesfolder(const char* name);
void leavepicturesfolder(const std::string& back);  // back into the folder enterpicturesfolder left; "" stays
