// linux.h: what the Linux platform's own files share with one another, and nothing else sees:
// the new file of a save given the old one's owner, mode and access list.
#pragma once
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix.h"

// The new file at fd (this user's, private) takes like's owner, group and mode where the system
// lets it, and then the access list of like, the file name in the folder at (while it is still
// that file), or none where it had none: access is never widened. narrowed, when given, gets what
// the new file's access lost that way, in words, or nothing.
void keepaccess(int fd, const heldinfo& like, int at, const char* name, std::string* narrowed);
// A write by anyone but root clears the set-group-ID bit of a group-executable file: it is given
// back where the file at fd still has like's group (and so the set-user-ID bit, with its owner).
void givebackidbits(int fd, const heldinfo& like);
