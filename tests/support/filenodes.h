// filenodes.h: the things that may lie where a program expects a file (FIFOs, devices, sockets,
// folders), and the state of a folder before and after, for tests that must leave them intact.
#pragma once
#include <string>
#include <vector>

// Makes a node of the named kind: "folder", "fifo", "socket", "null device", "random device",
// "full device", "block device"; false where this user may not (devices need root), errno set.
bool makenode(const std::string& kind, const std::string& path);
// One entry as a line: name, type and mode, inode, owner, device number, and a link's target or
// a regular file's bytes. Equal lines: the entry was not touched (a rename over it changes the inode).
std::string entrystate(const std::string& path);
std::string folderstate(const std::string& folder);  // every entry under folder, one line each, sorted
// The entries under folder whose names start with a dot, as paths below it, sorted: what a save
// may have left behind.
std::vector<std::string> dotnames(const std::string& folder);
