// platform.h: what the framework asks of the system it runs on, by intention: read a file only
// where a save would be made, replace the settings safely, find the game folder and the player's
// own, link or copy the installed data, and the calls of the process (signals, the frame loop,
// the player's lines). Each platform implements all of it in its own folders, each by its own
// protocol: POSIX's calls in platform/posix/ with Linux's own in platform/linux/ (the walk held
// by descriptors, unnamed new files, access lists), Windows' in platform/windows/ (ReplaceFileW),
// a browser's in platform/web/ (its file system kept in IndexedDB, with POSIX's calls). What is
// the same on every system lives once beside this header (reading.cpp, saving.cpp, stopline.cpp).
// The framework calls nothing of its system but these, the C and C++ standard libraries, SDL and
// OpenGL.
// Results as core.h says: 1 done, 0 not with errno or the report the call fills; paths are the
// system's own, in bytes. (The platforms' internal steps, declared in walking.h, saving.h and
// their folders' own headers, hand back errno values, 0 for none, and say so.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

//--------------------------------------------------------------------------- what a name is
enum filekindtype {
  kindmissing,
  kindregular,
  kindfolder,
  kindlink,
  kindfifo,
  kindcharacterdevice,  // Windows' devices (the console, NUL, serial ports) and pipes too
  kindblockdevice,
  kindsocket,
  kindother
};

// What the system says of a name. identity tells one file from another (a file is the same one
// when its identity is); program says it is a regular file the system would start.
struct fileinfo {
  filekindtype kind;
  long long size;
  unsigned long long identity[2];
  unsigned names;  // how many names (hard links) the file has
  int program;     // a regular file the system would start
};

int lookupfile(const char* path, fileinfo& info);  // follows links; 1 found; 0 with errno (ENOENT: kindmissing)
int lookupname(const char* path, fileinfo& info);  // the name itself, a link not followed
const char* filekindwords(const fileinfo& info);   // "a regular file", "a FIFO", "a folder", ...
int ispathseparator(char c);                       // the characters that end a folder's name in a path
int isabsolutepath(const char* path);              // a path that does not start from the working directory
std::string absolutepath(const char* path);        // the path with every link resolved; empty when it names nothing

//--------------------------------------------------------------------------- the system
// Why playerdatafolder named no folder, in the system's terms.
const char* noplayerdatafolderwords();
// 1 where SDL has one video driver of the system's own and there is no display to choose (nor
// any variable naming one); 0 where the environment says which display a window opens on.
int hasonevideodriver();

//--------------------------------------------------------------------------- opening
// A folder opened once for the lookups of many names in it; opening needs only the right to
// search it. value is the platform's own; lookupworkingfolder stands for the working directory.
struct lookupfolder {
  std::intptr_t value;
};
extern const lookupfolder lookupworkingfolder;
lookupfolder openlookupfolder(const char* path);  // lookupworkingfolder when it cannot be opened
void closelookupfolder(lookupfolder folder);
// A stream for reading name inside folder only if it is a regular file, opened without waiting
// (a FIFO, a device); else null with errno (EISDIR for a folder, EINVAL for anything else).
FILE* openregularstream(lookupfolder folder, const char* name);
long long streamsize(FILE* stream);             // bytes of the open file; -1 when the system cannot say
int seekstream(FILE* stream, uint64_t offset);  // the stream's next read at offset; 1 or 0
// Up to count bytes at offset, read past the stream's buffer; returns how many there were.
size_t readstreamat(FILE* stream, uint64_t offset, unsigned char* out, size_t count);

//--------------------------------------------------------------------------- the settings files
// What stood in the way of a read or a save, and what a save did besides its work: the facts the
// caller's lines to the player name (the caller says them, the path made printable).
struct filereport {
  int error = 0;                     // the errno of what failed: ENOENT nothing there, EACCES refused, ...
  std::string refused;               // the walk refused the path: the end of one line, which name and whose
  std::string unreadable;            // a read: why a file that is there cannot be read, and the remedy
  const char* notregular = nullptr;  // what the path names instead of a regular file ("a FIFO")
  unsigned othernames = 0;           // a save: the old file's other names (hard links)
  int inplace = 0;                   // a save: written over in place, its folder taking no new file
  std::string narrowed;              // a save: what the new file's access lost against the old one's
};
// A stream for reading the file at path: only a regular file, reached by a walk that trusts each
// link and folder on the way, opened without waiting (a FIFO, a device is never
// opened) and only while it is still the file the walk judged (a name changed meanwhile is walked
// afresh, a few times). Else null with errno and report filled (error EACCES with refused: the
// walk refused; EISDIR, EINVAL with notregular: no regular file).
FILE* openfiletoread(const char* path, filereport& report);
// The regular file at path read whole, up to capacity (the rest of a longer file is not read),
// walked as openfiletoread walks it: 1 with size the bytes read; else 0 with report: error ENOENT
// missing, EACCES with refused, EISDIR or EINVAL with notregular (none of them read), or the error
// of a file that is there and cannot be read, with unreadable: the system's reason and what the
// player can do about it, as the end of one line that names the file. A file another program
// holds open without sharing it (Windows: a virus scanner, a backup or sync tool) is waited for up
// to heldfilewaitms first.
int readfilebytes(const char* path, unsigned char* bytes, size_t capacity, size_t& size, filereport& report);
constexpr int heldfilewaitms = 3000;
// A stream for reading name in folder, as openfiletoread opens it; without the folder (or with a file of its name) the
// name is looked up in the working directory.
FILE* openfiletoreadin(const char* folder, const char* name);
// Replaces the file at path (walked as openfiletoread walks it; a regular file, or a link to one
// or to no file yet) by what write puts into the stream it is given, length bytes: the old file
// stays whole until the new one is complete on disk and takes its place in one step, with the old
// file's owner, mode and access list where the system keeps them (access never widened: narrowed
// says what was lost); where the folder takes no new file but the file may be written, it is
// written over in place. Temporary files that killed saves left beside it are removed. 1 saved
// (othernames, inplace and narrowed say what the player must be told); 0 not, the old file whole,
// with report.error and what it names.
int replacefilewith(const char* path, void (*write)(FILE* stream), long long length, filereport& report);
// A new file under path for writing, created only if nothing at all has the name (not even a
// link), for files made once under their own name (screenshots). Null with errno (EEXIST: the
// name is taken).
FILE* createnewfile(const char* path);
void removefile(const char* path);

//--------------------------------------------------------------------------- folders
// Reads a folder's entries one at a time: nextfolderentry gives each name (the system's "." and
// ".." too) and null at the end; entryisfolder tells of the name just given 1 a folder, 0 not,
// -1 when it cannot be told (a link to nothing), following links and asking only when needed.
struct folderreader {
  void* handle;
  const char* name;
  std::string folder;
  int knownkind;  // what the listing said with the name: 1, 0, or -1 when it must be asked
};
int openfolderreader(folderreader& reader, const char* path);  // 1 open, 0 not
const char* nextfolderentry(folderreader& reader);
int entryisfolder(folderreader& reader);
void closefolderreader(folderreader& reader);

int changefolder(const char* path);  // the working directory; 1, or 0 with errno

//--------------------------------------------------------------------------- the game folder
std::string folderof(const std::string& path);  // the folder part of a path to a file; "" when it names none
std::string nameof(const std::string& path);    // the last name of a path
// What stood in the way of the player's game folder, for one line after its name.
struct folderreport {
  const char* failed = "use";         // what could not be done with it: "make", "use" or "enter"
  int error = 0;                      // the errno of what failed
  std::string why;                    // else the system's reason and remedy (names as they stand)
  int missing = 0;                    // nothing has its name yet
  std::string toolong;                // a name the folder cannot hold in a path (error ENAMETOOLONG)
  std::vector<std::string> unlinked;  // the data not linked or copied: what failed, names as they stand
};
// The folder at path may hold the player's settings (POSIX: walked as a save walks it, this user's
// and writable by no one else), or is missing (report.missing); with enter, the working directory
// becomes the folder judged, never another put in its place since. 1 so; 0 with report.
int useplayerfolder(const char* path, int enter, folderreport& report);
// The player's game folder at path made ready and entered, with the data of the installed folder
// in it: made with every missing folder above it, each the player's alone, only where the system
// lets this user make folders of their own (POSIX: from the nearest folder that exists, walked as
// a save walks and held, never below another user's); judged as useplayerfolder judges it and
// entered as judged; then every data entry of installed (all but hidden ones, programs, those that
// lead nowhere and the player's own, isplayers: 1 for such a name) linked or copied into it, each
// system by its own protocol (POSIX: symbolic links made in the folder held, a link to nowhere
// replaced, a file there kept; Windows and a browser: copies, copied afresh when their installed
// file changed), and what an update has since taken away from an earlier start's removed. Before
// anything is made, settings and every data name must fit in a path the system takes (else
// report.toolong). With stay the working directory stays the game folder, else it goes back.
// 1 ready (report.unlinked: what could not be linked, for a warning); 0 with report, nothing left
// made and the working directory as it was (unlinked: the links that failed in a folder this call
// made; else failed, error, why).
int entergamefolder(const char* path, const char* installed, const char* settings, int (*isplayers)(const char* name),
                    int stay, folderreport& report);
// 1 where a save of the settings file name in folder can be made: the user may make files in the
// folder, or name there is a regular file they may write (an administrator's shared file, which a
// save writes over).
int maysavein(const char* folder, const char* name);

//--------------------------------------------------------------------------- the process
std::string runningprogrampath();                // the running executable, links resolved; empty when unknown
std::string playerdatafolder(const char* name);  // the player's own folder for a program's data; empty without a home
int setenvironment(const char* name, const char* value);  // 1 set, or 0 with errno
// From now on the end of the program's terminal (a hang-up) is only noted, for hangupseen, unless
// the program was started to ignore it.
void watchhangup();
int hangupseen();  // 1 once the terminal has hung up
// The running program's name, the start of every line it tells the player ("vantorel-setup"),
// and for the line of a second stop signal what it leaves undone ("the settings were not saved")
// and what it says once a save has put the settings in place ("the settings were saved"; null:
// nothing is said). Named once at start; the first 63 bytes of each are kept.
void nameprogram(const char* name, const char* undone, const char* done);
const char* programname();  // as named; "" before
// From now on Ctrl+C (SIGINT) and SIGTERM are only noted, for stopseen, unless the program was
// started to ignore them: the first asks it to end the way closing its window does. Another one,
// once the first has had half a second, ends it at once by that signal, nothing saved, even while
// its frame loop cannot run (a buffer swap that never returns), with one line on stderr naming
// the program and what is left undone (see nameprogram); those that come sooner count as the first.
void watchstopsignals();
int stopseen();  // 1 once the first stop signal has come
// For the platforms' own watchstopsignals: the line for a second stop signal of this number,
// ended by a newline, put in line (size bytes, at least 2) by calls a signal handler may make,
// with the program's words for a save not made or made (see notesettingssaved). Returns its length.
size_t stoppedline(int number, char* line, size_t size);
// From now on that line says the settings were saved: a save has put them in the file's place.
// Each platform's save notes it the moment the new file takes the old one's place.
void notesettingssaved();
// From now on a hang-up, Ctrl+C or SIGTERM changes nothing: for a program that has done its work
// and ends by itself, whatever SDL's shutdown does with the signals.
void ignoreendingsignals();
void ignoreclosedpipes();  // a write to a pipe nobody reads fails with EPIPE instead of ending the program

//--------------------------------------------------------------------------- one copy at a time
// Takes, for the rest of the run, the lock that says a copy of a program is open on the settings
// file at path: 1 held, or nothing to hold where the system has no lock there (a folder that cannot
// be opened, a file system without locks); 0 another copy, of this user or another, holds it. The
// lock goes with the process however it ends (a crash, a kill). POSIX: flock on the folder that
// holds the file, links followed, opened for reading, which anyone who may list it may do; no file
// is made. Windows: the named mutex "Global\", the program's name (see nameprogram), '-' and eight
// hexadecimal digits of the file's whole path ("Global\vantorel-setup-0123abcd"), with
// "Global\" NAME "-running" beside it while any copy runs ("Global\vantorel-setup-running").
int holdsettingslock(const char* path);
// Marks the program's open window (SDL's) as the one of the settings held by holdsettingslock, so
// that a second copy finds it (X11: the window's property _VANTOREL_SETTINGS; Windows: its window
// property VantorelSettings); nothing where there is no such window (Wayland, a browser).
void marksettingswindow();
// Brings the window marked for the settings at path to the front, where the system lets one
// program do so (X11: _NET_ACTIVE_WINDOW to the window manager and a raise; Windows:
// SetForegroundWindow); 1 a window was found and asked, 0 none.
int showsettingswindow(const char* path);

//--------------------------------------------------------------------------- the frame loop
// Calls frame once a frame for as long as it returns nonzero, then end once, whose value is the
// program's exit status. On the desktop a plain loop, and runframes returns end's value. In a
// browser the page's animation frames call frame and runframes does not return; leaving the page
// (closing the tab, going to another page) ends the loop there and then and runs end, as closing
// the window does on the desktop.
int runframes(int (*frame)(), int (*end)());
// 1 where the frame loop is the program's own and may wait: for the rest of a frame after its
// swap, for events while the window is hidden (the desktop); 0 where the system calls each frame
// when it wants one drawn and waiting would hold it up (a browser).
int framesmaywait();

//--------------------------------------------------------------------------- the player
enum telltype { tellerror, tellwarning };
// From now on every line told to the player is also shown in a message box with this caption,
// where a window program has no terminal for its standard error: always on Windows; on a POSIX
// desktop while standard error is not a terminal and an X display is there (a program started
// from a desktop menu); in a browser never. Null: standard error alone again.
void tellinwindows(const char* caption);
// One line for the player (no newline in it): on standard error, and once tellinwindows has
// named a caption also in a message box of an error or a warning where it says, which waits for
// an answer.
void tellplayer(telltype kind, const char* line);
// Text to stream: to a console through the system's wide-character call, so that names in any
// script show as typed; to a file or a pipe the UTF-8 bytes as they are. 1 written, or 0 with errno.
int writetext(FILE* stream, std::string_view text);
// The program's arguments in UTF-8, as the player typed them (Windows hands main the bytes of an
// old code page, which cannot hold every name).
std::vector<std::string> programarguments(int argc, char** argv);
// A path as the system writes it for its users: '\' between the names on Windows.
std::string nativepath(std::string path);
