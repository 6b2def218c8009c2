// posix.h: what the POSIX platform's own files share with one another, and nothing else sees.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/walking.h"

void describestatus(const struct stat& status, fileinfo& info);  // a stat record as the framework sees a name
void describestatus(const struct stat& status, heldinfo& info);  // and as the walk holds it, with owner and mode
std::string ownername(unsigned owner);  // "bob (uid 1001)", or "uid 1001" for a user of no name

// How the system holds a folder, each POSIX system its own way (platform/linux/handles.cpp on
// Linux, platform/posix/handles.cpp elsewhere):
int openfolder(int at, const char* name);  // a folder held open for lookups in it, never through a link; -1 with errno
int openfollowedfolder(const char* path);  // the same, links followed
// The folder held at fd, name in at, made the user's alone (mode 0700) whatever the umask gave it:
// an errno value, 0 done.
int makeprivate(int fd, int at, const char* name);
// The folder held at fd, with status, is one of /proc's below its root: a process's own (root,
// cwd, fd), whose links stand for what that process holds open wherever their words point.
bool isprocessfolder(int fd, const struct stat& status);

// One folder name made in folder, private to the user whatever the umask, which then holds the
// new folder (or the folder another program made there at the same moment, EEXIST) in its place;
// else folder is left as it was. An errno value: 0 made, EEXIST, or the error.
int makefolderin(lookupfolder& folder, const char* name);
FILE* streamon(int fd, const char* mode);  // a stream on fd, or null with errno and fd closed
bool blocking(int fd);                     // without the wait O_NONBLOCK kept off at opening
// The sweep of a save of the held file: each name the sweep offers (see saving.h) that is a
// regular file of at most largest bytes, with what it was when looked at, goes to judge, which
// removes it where it finds it abandoned.
void sweepheldfolder(const heldname& held, long long largest,
                     void (*judge)(int at, const char* name, const struct stat& status));

// What tellplayer shows besides standard error: the caption tellinwindows named, and the box that
// shows a line and waits for the player's answer, set by a desktop's tellinwindows (message.cpp;
// 1 shown and answered, 0 none could be shown). A browser's page and the file code alone have none.
extern std::string tellcaption;
extern int (*tellinbox)(telltype kind, const char* caption, const char* line);

// The key of the settings file at path (its whole path, links followed, hashed) that marks the
// window of the copy holding its lock; heldsettingskey is the one holdsettingslock last took.
std::uint32_t settingskeyof(const char* path);
extern std::uint32_t heldsettingskey;
