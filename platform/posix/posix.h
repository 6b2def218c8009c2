// posix.h: what the POSIX platform's own files share with one another, and nothing else sees.
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/platform.h"

void describestatus(const struct stat& status, fileinfo& info);  // a stat record as the framework sees a name
std::string ownername(unsigned owner);     // "bob (uid 1001)", or "uid 1001" for a user of no name
int openfolder(int at, const char* name);  // a folder held open for lookups in it, never through a link; -1 with errno

// What tellplayer shows besides standard error: the caption tellinwindows named, and the box that
// shows a line and waits for the player's answer, set by a desktop's tellinwindows (message.cpp;
// 1 shown and answered, 0 none could be shown). A browser's page and the file code alone have none.
extern std::string tellcaption;
extern int (*tellinbox)(telltype kind, const char* caption, const char* line);
