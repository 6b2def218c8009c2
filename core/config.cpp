// config.cpp: the settings record and "hwconfig.cfg".
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the settings file holds 32-bit numbers");

//--------------------------------------------------------------------------- the record
static_assert(configfilesizeof(1) == 32 && configfilesizeof(2) == 416 && configfilesizeof(3) == 804 &&
                  configfilesize == 444,
              "the layout of every version of the settings file");

// The defaults that every load starts from; lowtexturedetail, materialcolor and editormovemode
// are left as a load finds them.
configtype config = configdefaults;
// Two copies of one block of 30, then zeros up to 95.
float materialcolor[96] = {
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   // 0 to 5
    0.35f, 0.35f, 0.35f, 0.65f, 0.65f, 0.65f,  // 6 to 11
    0.5f,  0.5f,  0.5f,  0.25f, 0.25f, 0.25f,  // 12 to 17
    0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.0f,   // 18 to 23
    0.99f, 0.99f, 0.0f,  0.0f,  0.0f,  0.0f,   // 24 to 29
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   // 30 to 35
    0.35f, 0.35f, 0.35f, 0.65f, 0.65f, 0.65f,  // 36 to 41
    0.5f,  0.5f,  0.5f,  0.25f, 0.25f, 0.25f,  // 42 to 47
    0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.0f,   // 48 to 53
    0.99f, 0.99f, 0.0f,  0.0f,  0.0f,  0.0f,   // 54 to 59
};
int editormovemode = 0;

static void setconfigdefaults() {
  const int lowtexturedetail = config.lowtexturedetail;
  config = configdefaults;
  config.lowtexturedetail = lowtexturedetail;
}

int heightforwidth(int width) {
  for (const auto& resolution : resolutions)
    if (resolution.width == width) return resolution.height;
  return 0;
}

//--------------------------------------------------------------------------- loading
// The field that version keeps at offset, or null past its last field.
static const configfieldtype* fieldat(int version, int offset) {
  for (const auto& field : configfields)
    if (field.offset[version] == offset) return &field;
  return nullptr;
}

// The file's bytes, read at once, taken field by field as fread2 takes them from a stream: a byte
// past the end reads as 0xFF.
struct settingsbytes {
  const unsigned char* bytes;
  size_t size;
  size_t at;
};

// Version 3 repeats the material colours most significant byte first. An entry the file does not hold
// whole keeps the value read before, and so do all entries after it.
static void readbigendian(settingsbytes& file, float* values, int count) {
  for (int entry = 0; entry < count; entry++, file.at += 4) {
    if (file.at + 4 > file.size) {
      file.at = file.size;  // the file ends inside the table
      return;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; i++) bits = bits << 8 | file.bytes[file.at + static_cast<size_t>(i)];
    static_assert(sizeof(float) == sizeof bits);
    std::memcpy(&values[entry], &bits, sizeof bits);  // the bits as they stand (older C++ libraries lack bit_cast)
  }
}

static void readfield(settingsbytes& file, const configfieldtype& field) {
  if (field.bigendian)
    readbigendian(file, field.real, field.count);
  else
    readelements(field.real ? static_cast<void*>(field.real) : static_cast<void*>(field.integer), 4, field.count,
                 file.bytes, file.size, file.at);
}

// Every field of the version, in the order the file holds them.
static void readfields(settingsbytes& file, int version) {
  const configfieldtype* field = nullptr;
  for (int at = 4; (field = fieldat(version, at)); at += 4 * field->count) readfield(file, *field);
}

// The version read; 0 for a missing file, or anything that is no file (a FIFO, device or folder
// reads as a missing file), or a file that is there and cannot be read, said in why, when the
// defaults stand. refused says why the walk to path refused it (see readregularfile).
static int loadfrom(const char* path, std::string& refused, std::string& why) {
  setconfigdefaults();
  refused.clear();
  why.clear();
  if (!path) return 0;
  unsigned char bytes[configfilesizeof(3)];  // the longest version: what follows it is never read
  settingsbytes file = {bytes, 0, 0};
  const int error = readregularfile(path, bytes, sizeof bytes, file.size, refused, why);
  if (error) return 0;
  int version = 0;
  readelements(&version, 4, 1, file.bytes, file.size, file.at);
  if (version >= 1 && version <= configversion) readfields(file, version);
  if (version == configversion) {
    materialcolor[24] = 0.9f;  // a current file always gets these two
    materialcolor[25] = 0.65f;
  }
  return version;
}

int loadconfigfrom(const char* path, std::string* unreadable) {
  std::string refused, why;
  const int version = loadfrom(path, refused, why);
  if (unreadable) *unreadable = why;
  return version;
}

namespace {
std::string configunread;  // why loadconfig could not read the file that is there
}

const std::string& configunreadable() {
  return configunread;
}

void loadconfig() {
  std::string refused;
  loadfrom(configfilename, refused, configunread);
  if (!refused.empty())
    saywarning("vantorel-setup: cannot read %s: %s\n", configfilename, printablename(refused).c_str());
  if (!configunread.empty())
    sayerror("vantorel-setup: cannot read %s: %s; until then nothing is saved over it\n", configfilename,
             printablename(configunread).c_str());
}

//--------------------------------------------------------------------------- saving
static void writeversion4() {
  const int version = configversion;
  fwrite2(&version, 4, 1, fp);
  const configfieldtype* field = nullptr;
  for (int at = 4; (field = fieldat(configversion, at)); at += 4 * field->count) {
    if (field->real)
      fwrite2(field->real, 4, field->count, fp);
    else
      fwrite2(field->integer, 4, field->count, fp);
  }
}

static int savefailed(const char* path, const char* program, int error) {
  sayerror("%s: cannot save %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
           strerror(error ? error : EIO));
  return 0;
}

static int savenotregular(const char* path, const char* program, const fileinfo& info) {
  sayerror("%s: cannot save %s: it is %s, not a regular file\n", program ? program : "vantorel",
           printablename(path).c_str(), filekindwords(info));
  return 0;
}

// A path the walk refused: why names the link, folder or file met, and whose it is.
static int saverefused(const char* path, const char* program, const std::string& why) {
  sayerror("%s: cannot save %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
           printablename(why).c_str());
  return 0;
}

// One line for a file that had more names than the one saved: the new file takes this name only.
static void sayothernameskept(const char* path, const char* program, const fileinfo& old) {
  const unsigned others = old.names - 1;
  saywarning("%s: saved %s as a new file; its %u other name%s (hard link%s) keep%s the old settings\n",
             program ? program : "vantorel", printablename(path).c_str(), others, others == 1 ? "" : "s",
             others == 1 ? "" : "s", others == 1 ? "s" : "");
}

// One line for a file of several names written in place: every name shows the new settings.
static void sayothernameschange(const char* path, const char* program, const fileinfo& old) {
  const unsigned others = old.names - 1;
  saywarning("%s: wrote %s in place, as its folder takes no new file; its %u other name%s (hard link%s) change%s too\n",
             program ? program : "vantorel", printablename(path).c_str(), others, others == 1 ? "" : "s",
             others == 1 ? "" : "s", others == 1 ? "s" : "");
}

// The letters that end a temporary name, which no other save, in this process or another, is
// likely to pick at the same time.
static constexpr char letteralphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
static constexpr size_t temporaryletters = 8;
// What every temporary name carries between the file's name and its letters: no name a person
// gives a copy of their own.
static constexpr char temporarymarker[] = ".vantorel-save-";
// The longest name a folder takes on the systems the framework runs on, in bytes.
static constexpr size_t longestname = 255;

void (*savenoise)(unsigned char* noise, size_t count) = randomnoise;

static void uniqueletters(char* letters) {
  unsigned char noise[temporaryletters] = {};
  savenoise(noise, sizeof noise);
  for (size_t i = 0; i < temporaryletters; i++) letters[i] = letteralphabet[noise[i] % (sizeof letteralphabet - 1)];
}

// A name too long to take the marker and the letters is cut, at the start of a UTF-8 character,
// and ends in eight hexadecimal digits of the whole name, so that two long names that start alike
// still have temporary names of their own.
static std::string shortenedname(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char digits[10];
  snprintf(digits, sizeof digits, "#%08x", static_cast<unsigned>(hash));
  size_t cut = room - 9;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut--;
  return name.substr(0, cut) + digits;
}

// The start of every temporary name of a save of the file name: ".", the file's whole name (or
// its shortened form), the marker.
static std::string temporarystem(const std::string& name) {
  const size_t room = longestname - 1 - (sizeof temporarymarker - 1) - temporaryletters;
  std::string stem = ".";
  stem += shortenedname(name, room);
  stem += temporarymarker;
  return stem;
}

// A name that a save of the file whose stem this is gives its temporary file: the stem and the
// letters exactly.
static int istemporaryname(const char* name, const char* stem) {
  const size_t length = strlen(stem);
  if (strncmp(name, stem, length) != 0 || strlen(name) != length + temporaryletters) return 0;
  for (const char* c = name + length; *c; c++)
    if (!strchr(letteralphabet, *c)) return 0;
  return 1;
}

static std::string freshtemporary(const heldname& held) {
  char letters[temporaryletters];
  uniqueletters(letters);
  return temporarystem(held.name) + std::string(letters, sizeof letters);
}

// A new file in the held folder, beside the file, with a name no one else holds or no name yet
// (unnamed); it takes old's owner, mode and access list when there is an old file, and is held
// (see removeabandonedfiles) until hold is released; narrowed says what its access lost against
// old's. Null with errno.
static FILE* createtemporary(const heldname& held, const fileinfo* old, std::string& temporary, int& hold, int& unnamed,
                             std::string& narrowed) {
  for (int attempt = 0; attempt < 100; attempt++) {
    temporary = freshtemporary(held);
    FILE* stream = createnewfilein(held.folder, temporary.c_str(), old, held.name.c_str(), hold, unnamed, &narrowed);
    if (stream || errno != EEXIST) return stream;
  }
  errno = EEXIST;
  return nullptr;
}

// Gives a complete file made with no name a temporary name of its own.
static int nametemporary(const heldname& held, int hold, std::string& temporary) {
  for (int attempt = 0; attempt < 100; attempt++) {
    int error = namenewfile(held.folder, hold, temporary.c_str());
    if (error != EEXIST) return error;
    temporary = freshtemporary(held);
  }
  return EEXIST;
}

// Writes the whole file to the stream in fp, cut to its length when it was written over an old
// one, and syncs it; returns 0 or the first error met. The stream is closed.
static int writesettings(bool inplace, const fileinfo* old = nullptr) {
  errno = 0;
  writeversion4();
  int error = finishfile(fp, inplace ? configfilesize : -1, old);
  fp = nullptr;
  return error;
}

// The one save that is not atomic. The folder takes no new file (an administrator's read-only game
// folder) but the settings file in it may be written (shared and group-writable): renaming is
// impossible there, so the file is written over where it is, or the player could never save. A
// failure part way leaves a mixed file, which the reader takes as any file of its length.
// -1 when the file cannot be opened for writing (nothing touched), else 0 or the error of the write.
static int saveinplace(const heldname& held) {
  int opened = openinplace(held.folder, held.name.c_str(), held.info, fp);
  if (opened != 0) return opened;
  return writesettings(true);
}

// The old file stays whole until the new one is complete on disk: a new file is written beside
// it and renamed over it. Only a regular file, or a link to one or to no file yet, is replaced.
// Every step after the walk is taken in the folder the walk holds.
static int saveheld(const char* path, const char* program, const heldname& held) {
  const bool exists = held.info.kind != kindmissing;
  if (exists && held.info.kind != kindregular) return savenotregular(path, program, held.info);
  const fileinfo* old = exists ? &held.info : nullptr;
  std::string temporary, narrowed;
  int hold = -1, unnamed = 0;
  fp = createtemporary(held, old, temporary, hold, unnamed, narrowed);
  if (!fp) {
    int error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      int inplace = saveinplace(held);
      if (inplace == 0) notesettingssaved();
      if (inplace == 0 && held.info.names > 1) sayothernameschange(path, program, held.info);
      if (inplace == 0) return 1;
      if (inplace > 0) error = inplace;
    }
    return savefailed(path, program, error);
  }
  int error = writesettings(false, old);
  const bool named = !unnamed || (!error && (error = nametemporary(held, hold, temporary)) == 0);
  if (!error) error = replacefile(held.folder, temporary.c_str(), held.name.c_str());
  if (error && named) removefilein(held.folder, temporary.c_str());
  releasefile(hold);
  if (error) return savefailed(path, program, error);
  notesettingssaved();
  syncfolder(held.folder);
  if (exists && held.info.names > 1) sayothernameskept(path, program, held.info);
  if (!narrowed.empty())
    saywarning("%s: saved %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
               printablename(narrowed).c_str());
  removeabandonedfiles(held.folder, istemporaryname, temporarystem(held.name).c_str(), configfilesize);
  return 1;
}

int saveconfigto(const char* path, const char* program) {
  if (!path || !*path) return savefailed("", program, ENOENT);
  heldname held;
  std::string why;
  int error = walkpath(path, held, why);
  int saved = error < 0 ? saverefused(path, program, why)
              : error   ? savefailed(path, program, error)
                        : saveheld(path, program, held);
  releaseheld(held);
  return saved;
}

// A file that is there but could not be read is never replaced by the defaults; the player has
// been told so at the start.
int saveconfig() {
  if (!configunread.empty()) return 0;
  return saveconfigto(configfilename, "vantorel-setup");
}
