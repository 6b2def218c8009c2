// saving.h: what the platforms' saves share, whatever their system: the names of the temporary
// files a save writes beside the file it replaces, and the sweep of those that saves killed part
// way left behind, with its limits and its rule for a system that keeps no holds. Only the
// platforms' own sources and the tests include it; it is not installed.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/walking.h"

// Each platform's own save of the file a walk ended on and holds (held.info: missing or a regular
// file), for replacefilewith, which walks the path and judges what it ends on: 1 saved, 0 not,
// with report filled.
int replaceheldfile(const heldname& held, void (*write)(FILE* stream), long long length, filereport& report);

// The start of every temporary name of a save of the file name (a name in its folder, links
// followed): ".", the name (shortened with a hash of it where it is long), a marker no name a
// person gives a copy of their own carries.
std::string temporarystem(const std::string& name);
// A fresh temporary name for a save of the file name: the stem and letters no other save, in
// this process or another, is likely to pick at the same time.
std::string freshtemporary(const std::string& name);
// 1 for a name a save of the file whose stem this is gives its temporary file, else 0.
int istemporaryname(const char* name, const char* stem);
// How many fresh names a save tries before it gives up on EEXIST.
constexpr int mosttemporaryattempts = 100;

// Fills the bytes that pick the letters of a temporary name: the system's random source
// (randomnoise). A test sets its own sequence, to know the name a save will try first.
extern void (*savenoise)(unsigned char* noise, size_t count);
void randomnoise(unsigned char* bytes, size_t count);  // each platform's: unpredictable bytes

// The sweep: the names of one folder are offered one at a time, as a listing gives them; it says
// for each whether to look at it (1) or to pass it by (0), and -1 once a save has looked at
// enough, so that a folder filled with names like those of temporary files costs each save a
// bounded time and what is left waits for the next saves.
struct sweeptype {
  std::string stem;
  int entries = 0;
  int candidates = 0;
};
int sweepoffers(sweeptype& sweep, const char* name);
// A temporary file of a killed save counts as abandoned, where the system keeps no holds on the
// files of saves under way, once it is this old: no save takes ten minutes.
constexpr long long abandonedseconds = 10 * 60;
inline bool isoldenough(long long secondsold) {
  return secondsold > abandonedseconds;
}
