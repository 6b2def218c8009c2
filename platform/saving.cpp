// saving.cpp: what the platforms' saves share: the walk and the judgement of the path, the
// temporary names and the bounds of the sweep.
#include "platform/saving.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The letters that end a temporary name, which no other save is likely to pick at the same time.
constexpr char letteralphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t temporaryletters = 8;
// What every temporary name carries between the file's name and its letters.
constexpr char temporarymarker[] = ".vantorel-save-";
// The longest name a folder takes on the systems the framework runs on, in bytes.
constexpr size_t longestname = 255;
// So many names looked at per save, and no more.
constexpr int mostcandidates = 64;
constexpr int mostentries = 4096;

// A name too long to take the marker and the letters is cut, at the start of a UTF-8 character,
// and ends in eight hexadecimal digits of the whole name, so that two long names that start alike
// still have temporary names of their own.
std::string shortenedname(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char digits[10];
  snprintf(digits, sizeof digits, "#%08x", static_cast<unsigned>(hash));
  size_t cut = room - 9;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut--;
  return name.substr(0, cut) + digits;
}

}  // namespace

void (*savenoise)(unsigned char* noise, size_t count) = randomnoise;

std::string temporarystem(const std::string& name) {
  const size_t room = longestname - 1 - (sizeof temporarymarker - 1) - temporaryletters;
  std::string stem = ".";
  stem += shortenedname(name, room);
  stem += temporarymarker;
  return stem;
}

std::string freshtemporary(const std::string& name) {
  unsigned char noise[temporaryletters] = {};
  savenoise(noise, sizeof noise);
  std::string temporary = temporarystem(name);
  for (unsigned char byte : noise) temporary += letteralphabet[byte % (sizeof letteralphabet - 1)];
  return temporary;
}

int istemporaryname(const char* name, const char* stem) {
  const size_t length = strlen(stem);
  if (strncmp(name, stem, length) != 0 || strlen(name) != length + temporaryletters) return 0;
  for (const char* c = name + length; *c; c++)
    if (!strchr(letteralphabet, *c)) return 0;
  return 1;
}

int sweepoffers(sweeptype& sweep, const char* name) {
  if (++sweep.entries > mostentries || sweep.candidates >= mostcandidates) return -1;
  if (!istemporaryname(name, sweep.stem.c_str())) return 0;
  sweep.candidates++;
  return 1;
}

int replacefilewith(const char* path, void (*write)(FILE* stream), long long length, filereport& report) {
  report = filereport{};
  heldname held;
  int error = path && *path ? walkpath(path, held, report.refused) : ENOENT;
  int saved = 0;
  if (error < 0) {
    report.error = EACCES;
  } else if (error) {
    report.error = error;
  } else if (held.info.kind != kindmissing && held.info.kind != kindregular) {
    report.error = EINVAL;
    report.notregular = filekindwords(held.info);
  } else {
    saved = replaceheldfile(held, write, length, report);
  }
  releaseheld(held);
  return saved;
}
