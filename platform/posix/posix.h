// posix.h: what the POSIX platform's own files share with one another, and nothing else sees.
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/platform.h"

void describestatus(const struct stat& status, fileinfo& info);  // a stat record as the framework sees a name
std::string ownername(unsigned owner);     // "bob (uid 1001)", or "uid 1001" for a user of no name
int openfolder(int at, const char* name);  // a folder held open for lookups in it, never through a link; -1 with errno
// One folder name made in folder, private to the user whatever the umask, which then holds the
// new folder (or the folder another program made there at the same moment, EEXIST) in its place;
// else folder is left as it was. An errno value: 0 made, EEXIST, or the error.
int makefolderin(lookupfolder& folder, const char* name);
