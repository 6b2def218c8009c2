// platform.h: the few file and process operations that differ between operating systems. Each
// platform implements all of them in its own folder (platform/posix/, platform/windows/, and
// platform/web/ for a browser); the framework calls nothing of its system but these, the C and
// C++ standard libraries, SDL and OpenGL.
// Errors are errno values (strerror gives their words); paths are the system's own, in bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

//--------------------------------------------------------------------------- what a name is
enum filekindtype { kindmissing, kindregular, kindfolder, kindlink, kindother };

// What the system says of a name. identity tells one file from another (a file is the same one
// when its identity is); program says it is a regular file the system would start. mode, owner
// and group are the system's own record of who may do what, where it keeps one (POSIX); only the
// platform reads them (a new file takes the old one's owner and mode), and a system without them
// leaves them 0.
struct fileinfo {
  filekindtype kind;
  unsigned mode;
  long long size;
  unsigned long long identity[2];
  unsigned owner, group;
  unsigned names;  // how many names (hard links) the file has
  int program;     // a regular file the system would start
};

int lookupfile(const char* path, fileinfo& info);           // follows links; 0 or the error (ENOENT: kindmissing)
int lookupname(const char* path, fileinfo& info);           // the name itself, a link not followed
int readlinktarget(const char* path, std::string& target);  // what a symbolic link says; 0 or the error
const char* filekindwords(const fileinfo& info);            // "a regular file", "a FIFO", "a folder", ...
int ispathseparator(char c);                                // the characters that end a folder's name in a path
int isabsolutepath(const char* path);                       // a path that does not start from the working directory
std::string absolutepath(const char* path);  // the path with every link resolved; empty when it names nothing

//--------------------------------------------------------------------------- what core may do here
// Each answers 1 yes, or 0 with why: the reason and what the player can do about it, in the
// system's own terms, as the end of one line that names the path (names in it as they stand;
// the caller makes the line printable).
// The folder at path (info: lookupfile of it, a folder) may hold the player's settings: it is
// theirs and no one else may put files into it.
int maykeepsettingsin(const char* path, const fileinfo& info, std::string& why);
// New folders of the player's may be made below the folder at path, the nearest one that exists.
int maymakefoldersbelow(const char* path, const fileinfo& info, std::string& why);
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
int seekstream(FILE* stream, uint64_t offset);  // the stream's next read at offset; 0 or -1
// Up to count bytes at offset, read past the stream's buffer; returns how many there were.
size_t readstreamat(FILE* stream, uint64_t offset, unsigned char* out, size_t count);

//--------------------------------------------------------------------------- walking a path
// A path walked one name at a time from the root folder (or the working directory), each folder
// held open as it is entered. A link is followed, a folder entered and a file taken only when no
// one but this user and root could have put it there: never another user's link, nor a link of
// several names (hard links), nor an entry of another owner in a folder another user may write.
// What the walk ends on stays held, and every later step is taken in its folder, so nothing on
// the way can be swapped between the look and the act.
struct heldname {
  lookupfolder folder = lookupworkingfolder;  // the last folder of the path, held open
  std::string name;                           // the last name in it, links followed; "." for the folder itself
  fileinfo info{};                            // what name is: kindmissing when nothing has it yet
};
// 0 held; an error (ENOENT: a folder on the way is missing); -1 refused, with the end of the one
// line that says which name and whose in why ("the symbolic link x belongs to uid 1001, not to
// you or root"; names as they stand, the caller makes the line printable).
int walkpath(const char* path, heldname& held, std::string& why);
void releaseheld(heldname& held);  // closes what a walk held; a second release does nothing
// A stream for reading the name a walk ended on, only if it is a regular file and still the one
// the walk judged, opened without waiting (a FIFO, a device is never opened); else null with errno
// (EISDIR for a folder, EINVAL for anything else, EAGAIN when the name has changed since).
FILE* openheldstream(const heldname& held);

//--------------------------------------------------------------------------- reading a settings file
// The bytes of the regular file a walk ended on (see walkpath), read whole, up to capacity (the
// rest of a longer file is not read): 0 with size the bytes read; EAGAIN when the name holds
// another file since the walk; ENOENT when it is gone; else the error, with why: the system's
// reason and what the player can do about it, as the end of one line that names the file. A file
// another program holds open without sharing it (Windows: a virus scanner, a backup or sync tool)
// is waited for up to heldfilewaitms first.
int readheldfile(const heldname& held, unsigned char* bytes, size_t capacity, size_t& size, std::string& why);
constexpr int heldfilewaitms = 3000;

//--------------------------------------------------------------------------- saving
// A new file in folder for writing, private until it takes like's owner and mode where the system
// lets it, and then the access list of likename in folder (one that cannot be carried over leaves
// the new file to its owner alone, so that access is never widened). Where the system can, the
// file has no name until namenewfile gives it one (unnamed 1: a save killed before leaves
// nothing); else it is made under temporary, only if nothing at all has that name (not even a
// link), and unnamed is 0. From the moment it exists it is held against removeabandonedfiles
// until the hold is released (also once the stream is closed): hold, or -1 where the system keeps
// no holds. Null with errno (EEXIST: temporary is taken).
// The new file's access is never wider than like's (see createnewfile); narrowed, when given, gets
// what it lost that way.
FILE* createnewfilein(lookupfolder folder, const char* temporary, const fileinfo* like, const char* likename, int& hold,
                      int& unnamed, std::string* narrowed = nullptr);
// A new file under path for writing, created only if nothing at all has the name (not even a
// link), unheld, for files made once under their own name (screenshots); with like, it is private
// until it takes that file's owner and mode where the system lets it, and then exactly the access
// list of the file at likepath, or none when it had none (one that cannot be carried over leaves
// the new file to its owner alone, and a group that cannot be kept loses the group's bits, so
// that access is never widened). narrowed, when given, gets what the new file's access lost that
// way, in the system's words (names as they stand), or nothing. Null with errno (EEXIST: the name
// is taken).
FILE* createnewfile(const char* path, const fileinfo* like, const char* likepath = nullptr,
                    std::string* narrowed = nullptr);
// Gives the unnamed file that hold holds the name temporary in folder: 0, EEXIST, or the error.
int namenewfile(lookupfolder folder, int hold, const char* temporary);
void releasefile(int hold);
// Removes the files in folder whose names istemporary(name, stem) takes, that are regular files
// of this user of at most largest bytes and that no one holds: those of saves that were killed.
// Where the system keeps no holds, a file untouched for ten minutes counts as abandoned. At most
// a bounded number of names is looked at in one call; nothing else is opened or removed.
void removeabandonedfiles(lookupfolder folder, int (*istemporary)(const char* name, const char* stem), const char* stem,
                          long long largest);
// The existing regular file name in folder, opened for writing over in place without waiting,
// only while it is still the file that was looked at: 0 with the stream; -1 when it cannot be
// opened so (nothing touched); else the error of making its stream.
int openinplace(lookupfolder folder, const char* name, const fileinfo& looked, FILE*& stream);
// Flushes, cuts the file to length (when length >= 0), syncs it to disk and closes the stream;
// 0 or the first error met. The stream is closed in any case. With like, the new file gets back
// like's set-group-ID (set-user-ID) bit that writing took away, where it has like's group (owner).
int finishfile(FILE* stream, long long length, const fileinfo* like = nullptr);
int replacefile(lookupfolder folder, const char* from, const char* to);  // renames over to; 0 or the error
void syncfolder(lookupfolder folder);                                    // makes a rename in it durable, if it can
void removefile(const char* path);
void removefilein(lookupfolder folder, const char* name);
void randomnoise(unsigned char* bytes, size_t count);  // unpredictable bytes, for names no one else picks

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

// One folder, private to the user whatever the umask: 0 made, EEXIST a folder is there (another
// program may just have made it), else the error.
int makefolder(const char* path);
// The same for name in folder, which then holds the new folder (or the folder another program
// made there at the same moment, EEXIST) in its place; else folder is left as it was.
int makefolderin(lookupfolder& folder, const char* name);
void removefolder(const char* path);   // an empty folder
int maywritefolder(const char* path);  // 1 when the user may make files in the folder
int maywritefile(const char* path);    // 1 when the user may write the file
int changefolder(const char* path);    // the working directory; 0 or the error
int enterfolder(lookupfolder folder);  // the working directory becomes the folder held; 0 or the error
// A link (or copy) at path to the data at target, replacing one that leads nowhere; a file
// there is kept, and a link to target that another program made at the same moment is success.
// A copy that differs from target in size or write time is copied afresh; programs and libraries,
// and folders that hold one (another program's), are never copied.
// 1 in place; 0 failed, with why: what failed, names as they stand (the caller makes the line
// printable).
int linkdata(const char* path, const char* target, std::string& why,
             const char* shown = nullptr);  // shown: path in why
// Where the game folder holds copies, not links (Windows): once linkdata has been called for
// every entry of installed, the copies an earlier start made whose installed file is gone (or is
// no data now) are removed from the game folder (the working directory); the player's own files,
// the settings and screenshots are never among them. Elsewhere nothing is done here.
void removegonedata(const char* installed);

//--------------------------------------------------------------------------- the process
std::string runningprogrampath();                // the running executable, links resolved; empty when unknown
std::string playerdatafolder(const char* name);  // the player's own folder for a program's data; empty without a home
int setenvironment(const char* name, const char* value);  // 0 or the error
// From now on the end of the program's terminal (a hang-up) is only noted, for hangupseen, unless
// the program was started to ignore it.
void watchhangup();
int hangupseen();  // 1 once the terminal has hung up
// From now on Ctrl+C (SIGINT) and SIGTERM are only noted, for stopseen, unless the program was
// started to ignore them: the first asks it to end the way closing its window does. Another one,
// once the first has had half a second, ends it at once by that signal, nothing saved, even while
// its frame loop cannot run (a buffer swap that never returns), with one line on stderr naming
// program; those that come sooner count as the first.
void watchstopsignals(const char* program);
int stopseen();  // 1 once the first stop signal has come
// For the platforms' own watchstopsignals: keeps program's name (the first 63 bytes) for the line
// below, and forgets a save noted before; and that line, ended by a newline, for a second stop signal of this number,
// put in line (size bytes, at least 2) by calls a signal handler may make: whether the settings were saved (see
// notesettingssaved). Returns its length.
void keepstopname(const char* program);
size_t stoppedline(int number, char* line, size_t size);
// From now on that line says the settings were saved: a save has put them in the file's place.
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
// is made. Windows: the named mutex "Global\vantorel-setup-" and eight hexadecimal digits of the
// file's whole path, with "Global\vantorel-setup-running" beside it while any copy runs.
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
// where a window program has no terminal for its standard error (Windows); elsewhere nothing
// changes. Null: standard error alone again.
void tellinwindows(const char* caption);
// One line for the player (no newline in it): on standard error, and once tellinwindows has
// named a caption also in a message box with the error or warning icon, which waits for an
// answer.
void tellplayer(telltype kind, const char* line);
// Text to stream: to a console through the system's wide-character call, so that names in any
// script show as typed; to a file or a pipe the UTF-8 bytes as they are. 0, or -1 with errno.
int writetext(FILE* stream, std::string_view text);
// The program's arguments in UTF-8, as the player typed them (Windows hands main the bytes of an
// old code page, which cannot hold every name).
std::vector<std::string> programarguments(int argc, char** argv);
// A path as the system writes it for its users: '\' between the names on Windows.
std::string nativepath(std::string path);
