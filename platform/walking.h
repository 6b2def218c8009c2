// walking.h: the walk each platform takes to every file it reads or replaces and to the game
// folder, and what its steps share; only the platforms' own sources and the tests include it, it
// is not installed.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// A path walked one name at a time from the root folder (or the working directory), each folder
// held open as it is entered. A link is followed, a folder entered and a file taken only when no
// one but this user and root could have put it there: never another user's link, nor a link of
// several names (hard links), nor an entry of another owner in a folder another user may write.
// What the walk ends on stays held, and every later step is taken in its folder, so nothing on
// the way can be swapped between the look and the act. (Windows has no owners to compare: its
// walk holds the last folder by its path.)
// What the walk found a name to be: with the system's own record of who may do what with it,
// where it keeps one (POSIX: the mode, owner and group, which a save's new file takes from the old
// one); a system without one leaves them 0.
struct heldinfo : fileinfo {
  unsigned mode = 0;
  unsigned owner = 0, group = 0;
};
struct heldname {
  lookupfolder folder = lookupworkingfolder;  // the last folder of the path, held open
  std::string name;                           // the last name in it, links followed; "." for the folder itself
  heldinfo info{};                            // what name is: kindmissing when nothing has it yet
};
// An errno value: 0 held; an error (ENOENT: a folder on the way is missing); -1 refused, with the
// end of the one line that says which name and whose in why ("the symbolic link x belongs to uid
// 1001, not to you or root"; names as they stand, the caller makes the line printable).
int walkpath(const char* path, heldname& held, std::string& why);
void releaseheld(heldname& held);  // closes what a walk held; a second release does nothing
// A stream for reading the name a walk ended on, only if it is a regular file and still the one
// the walk judged, opened without waiting (a FIFO, a device is never opened); else null with errno
// (EISDIR for a folder, EINVAL for anything else, EAGAIN when the name has changed since).
FILE* openheldstream(const heldname& held);
// The bytes of the regular file a walk ended on, read whole, up to capacity (the rest of a longer
// file is not read): an errno value, 0 with size the bytes read; EAGAIN when the name holds
// another file since the walk; ENOENT when it is gone; else the error, with why (see
// readfilebytes). Each platform's own: Windows waits out another program's hold first.
int readheldfile(const heldname& held, unsigned char* bytes, size_t capacity, size_t& size, std::string& why);

// The folders on the way to folder that do not exist yet, the outermost first, and the nearest
// one that does, in above; an errno value, 0 or the error met (ENOTDIR where a file stands in the
// way).
int missingfolders(const std::string& folder, std::vector<std::string>& missing, std::string& above);
// Makes each of missing in turn, the outermost first, with make (an errno value: 0 made, EEXIST
// another start made it at the same moment, or the error), listing in made what it made; after an
// error what it made is removed again and made is empty. 0 or the error.
int makeeach(const std::vector<std::string>& missing, std::vector<std::string>& made,
             const std::function<int(const std::string& folder)>& make);
// What a walk or lookup of the player's folder found (error its errno, 0 found; kind what it is),
// judged as useplayerfolder judges it on every system, report made afresh: 1 or 0 the answer, with
// report filled (missing, or what failed); -1 a folder, for the system's own checks and entering.
int judgeplayerfolder(int error, filekindtype kind, int enter, folderreport& report);

//--------------------------------------------------------------------------- the game folder's steps
// The steps of entergamefolder, each system's own (gamedata.cpp takes them in order).

// One folder, private to the user whatever the umask: 1 made; 0 with errno EEXIST where a folder
// is there (another program may just have made it), else the error.
int makefolder(const char* path);
void removefolder(const char* path);   // an empty folder
int maywritefolder(const char* path);  // 1 when the user may make files in the folder
int maywritefile(const char* path);    // 1 when the user may write the file
int enterfolder(lookupfolder folder);  // the working directory becomes the folder held; 1, or 0 with errno
// Makes the folder at path with every missing folder above it, each the player's alone whatever
// the umask, and only where the system lets this user make folders of their own (POSIX: from the
// nearest folder that exists, walked as a save walks and held, never below another user's).
// made lists what it made, the outermost first. 1 ready; 0 with report, nothing left made.
int makeplayerfolders(const char* path, std::vector<std::string>& made, folderreport& report);
void removefolders(const std::vector<std::string>& made);  // what makeplayerfolders made, the innermost first
// A link (or copy) at path to the data at target, replacing one that leads nowhere; a file
// there is kept, and a link to target that another program made at the same moment is success.
// A copy that differs from target in size or write time is copied afresh; programs and libraries,
// and folders that hold one (another program's), are never copied.
// 1 in place; 0 failed, with why: what failed, names as they stand (the caller makes the line
// printable).
int linkdata(const char* path, const char* target, std::string& why,
             const char* shown = nullptr);  // shown: path in why
// Once linkdata has been called for every entry of installed, what an earlier start put in the
// game folder (the working directory) for installed data that an update has since taken away
// goes: the links that lead to nothing (POSIX), the copies whose installed file is gone or is no
// data now (Windows). The player's own files, the settings and screenshots are never among them.
void removegonedata(const char* installed);
// What linkdata put in the game folder (the working directory) during this start goes again, the
// files before the folders that held them, for a first start that failed in a folder it made:
// the links (POSIX), the copies and their folders (Windows, the browser).
void takebackdata();
