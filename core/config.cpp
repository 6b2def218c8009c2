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
static constexpr configtype configdefaults = {640, 480, 16, 0, 1, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0};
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

// Version 3 repeats the material colours most significant byte first. An entry the file does not hold
// whole keeps the value read before, and so do all entries after it.
static void readbigendian(float* values, int count) {
  for (int entry = 0; entry < count; entry++) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; i++) {
      int c = feof(fp) || ferror(fp) ? EOF : fgetc(fp);
      if (c == EOF) return;
      bits = bits << 8 | static_cast<std::uint32_t>(c);
    }
    static_assert(sizeof(float) == sizeof bits);
    std::memcpy(&values[entry], &bits, sizeof bits);  // the bits as they stand (older C++ libraries lack bit_cast)
  }
}

static void readfield(const configfieldtype& field) {
  if (field.bigendian)
    readbigendian(field.real, field.count);
  else if (field.real)
    fread2(field.real, 4, field.count, fp);
  else
    fread2(field.integer, 4, field.count, fp);
}

// Every field of the version, in the order the file holds them.
static void readfields(int version) {
  const configfieldtype* field = nullptr;
  for (int at = 4; (field = fieldat(version, at)); at += 4 * field->count) readfield(*field);
}

int loadconfigfrom(const char* path) {
  setconfigdefaults();
  fp = openregularfile(path);  // a FIFO, device or folder reads as a missing file
  if (!fp) return 0;
  int version = 0;
  fread2(&version, 4, 1, fp);
  if (version >= 1 && version <= configversion) readfields(version);
  if (version == configversion) {
    materialcolor[24] = 0.9f;  // a current file always gets these two
    materialcolor[25] = 0.65f;
  }
  fclose(fp);
  fp = nullptr;
  return version;
}

void loadconfig() {
  loadconfigfrom(configfilename);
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

// The folder part of a path, with its last separator; "" for a name in the working directory.
static std::string folderprefix(const std::string& path) {
  for (size_t i = path.size(); i > 0; i--)
    if (ispathseparator(path[i - 1])) return path.substr(0, i);
  return "";
}

// Where a save lands: the end of path's chain of symbolic links, so that the links stay and a link
// to a file not made yet makes that file. Only links of this user or of root are followed: one that
// another user planted could send the save onto any file this user may write. info describes the
// target when exists; 0 or the error, -1 with why the link met was refused in refused.
static int savetarget(const char* path, std::string& target, fileinfo& info, bool& exists, std::string& refused) {
  target = path;
  exists = false;
  for (int hops = 0; hops <= 40; hops++) {
    int error = lookupname(target.c_str(), info);
    if (error) return error == ENOENT ? 0 : error;
    if (info.kind != kindlink) {
      exists = true;
      return 0;
    }
    if (!mayfollowlink(target.c_str(), info, refused)) return -1;
    std::string next;
    error = readlinktarget(target.c_str(), next);
    if (error) return error;
    fileinfo again;
    if (lookupname(target.c_str(), again) != 0 || again.identity[0] != info.identity[0] ||
        again.identity[1] != info.identity[1])
      continue;  // replaced while it was read: looked at afresh
    target = isabsolutepath(next.c_str()) ? next : folderprefix(target) + next;
  }
  return ELOOP;
}

static int savefailed(const char* path, const char* program, int error) {
  fprintf(stderr, "%s: cannot save %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
          strerror(error ? error : EIO));
  return 0;
}

static int savenotregular(const char* path, const char* program, const fileinfo& info) {
  fprintf(stderr, "%s: cannot save %s: it is %s, not a regular file\n", program ? program : "vantorel",
          printablename(path).c_str(), filekindwords(info));
  return 0;
}

static int saverefusedlink(const char* path, const char* program, const std::string& why) {
  fprintf(stderr, "%s: cannot save %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
          printablename(why).c_str());
  return 0;
}

// One line for a file that had more names than the one saved: the new file takes this name only.
static void sayothernameskept(const char* path, const char* program, const fileinfo& old) {
  const unsigned others = old.names - 1;
  fprintf(stderr, "%s: saved %s as a new file; its %u other name%s (hard link%s) keep%s the old settings\n",
          program ? program : "vantorel", printablename(path).c_str(), others, others == 1 ? "" : "s",
          others == 1 ? "" : "s", others == 1 ? "s" : "");
}

// One line for a file of several names written in place: every name shows the new settings.
static void sayothernameschange(const char* path, const char* program, const fileinfo& old) {
  const unsigned others = old.names - 1;
  fprintf(stderr,
          "%s: wrote %s in place, as its folder takes no new file; its %u other name%s (hard link%s) change%s too\n",
          program ? program : "vantorel", printablename(path).c_str(), others, others == 1 ? "" : "s",
          others == 1 ? "" : "s", others == 1 ? "s" : "");
}

// Six letters that no other save, in this process or another, is likely to pick at the same time.
static constexpr char letteralphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
static constexpr size_t temporaryletters = 6;

void (*savenoise)(unsigned char* noise, size_t count) = randomnoise;

static void uniqueletters(char* letters) {
  unsigned char noise[temporaryletters] = {};
  savenoise(noise, sizeof noise);
  for (size_t i = 0; i < temporaryletters; i++) letters[i] = letteralphabet[noise[i] % (sizeof letteralphabet - 1)];
}

// The start of every temporary name beside target: ".", the first 8 bytes of target's name (fewer
// where the eighth byte would cut a UTF-8 character in two), ".".
static std::string temporarystem(const std::string& target) {
  std::string name = target.substr(folderprefix(target).size());
  size_t cut = std::min<size_t>(name.size(), 8);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut--;
  std::string stem = ".";
  stem.append(name, 0, cut);
  stem += '.';
  return stem;
}

// A name a save of the file whose stem this is gives its temporary file.
static int istemporaryname(const char* name, const char* stem) {
  const size_t length = strlen(stem);
  if (strncmp(name, stem, length) != 0 || strlen(name) != length + temporaryletters) return 0;
  for (const char* c = name + length; *c; c++)
    if (!strchr(letteralphabet, *c)) return 0;
  return 1;
}

// A new file beside target with a name no one else holds, short enough for any name the folder
// takes; it takes old's owner, mode and access list when there is an old file, and is held (see
// removeabandonedfiles) until hold is released. Null with errno.
static FILE* createtemporary(const std::string& target, const fileinfo* old, std::string& temporary, int& hold,
                             std::string& narrowed) {
  std::string name = folderprefix(target) + temporarystem(target);
  for (int attempt = 0; attempt < 100; attempt++) {
    char letters[temporaryletters];
    uniqueletters(letters);
    temporary = name + std::string(letters, sizeof letters);
    FILE* stream = createnewfile(temporary.c_str(), old, target.c_str(), &narrowed);
    if (!stream && errno == EEXIST) continue;
    if (!stream) return stream;
    hold = holdnewfile(temporary.c_str(), stream);
    if (hold != -2) return stream;
    fclose(stream);  // another save is removing it as abandoned: a fresh name is tried
  }
  errno = EEXIST;
  return nullptr;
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
static int saveinplace(const std::string& target, const fileinfo& old) {
  int opened = openinplace(target.c_str(), old, fp);
  if (opened != 0) return opened;
  return writesettings(true);
}

// The old file stays whole until the new one is complete on disk: a new file is written beside
// it and renamed over it. Only a regular file, or a link to one or to no file yet, is replaced.
int saveconfigto(const char* path, const char* program) {
  if (!path || !*path) return savefailed("", program, ENOENT);
  std::string target, refused;
  fileinfo old{};
  bool exists = false;
  int error = savetarget(path, target, old, exists, refused);
  if (error < 0) return saverefusedlink(path, program, refused);
  if (error) return savefailed(path, program, error);
  if (exists && old.kind != kindregular) return savenotregular(path, program, old);
  std::string temporary, narrowed;
  int hold = -1;
  fp = createtemporary(target, exists ? &old : nullptr, temporary, hold, narrowed);
  if (!fp) {
    error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      int inplace = saveinplace(target, old);
      if (inplace == 0 && old.names > 1) sayothernameschange(path, program, old);
      if (inplace == 0) return 1;
      if (inplace > 0) error = inplace;
    }
    return savefailed(path, program, error);
  }
  error = writesettings(false, exists ? &old : nullptr);
  if (!error) error = replacefile(temporary.c_str(), target.c_str());
  if (error) removefile(temporary.c_str());
  releasefile(hold);
  if (error) return savefailed(path, program, error);
  syncfolderof(target.c_str());
  if (exists && old.names > 1) sayothernameskept(path, program, old);
  if (!narrowed.empty())
    fprintf(stderr, "%s: saved %s: %s\n", program ? program : "vantorel", printablename(path).c_str(),
            printablename(narrowed).c_str());
  removeabandonedfiles(folderprefix(target).c_str(), istemporaryname, temporarystem(target).c_str());
  return 1;
}

int saveconfig() {
  return saveconfigto(configfilename, "vantorel-setup");
}
