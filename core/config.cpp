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
// defaults stand. refused says why the walk to path refused it (see readfilebytes).
static int loadfrom(const char* path, std::string& refused, std::string& why) {
  setconfigdefaults();
  refused.clear();
  why.clear();
  if (!path) return 0;
  unsigned char bytes[configfilesizeof(3)];  // the longest version: what follows it is never read
  settingsbytes file = {bytes, 0, 0};
  filereport report;
  const int read = readfilebytes(path, bytes, sizeof bytes, file.size, report);
  refused = report.refused;
  why = report.unreadable;
  if (!read) return 0;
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
    saywarning("%s: cannot read %s: %s\n", programname(), configfilename, printablename(refused).c_str());
  if (!configunread.empty())
    sayerror("%s: cannot read %s: %s; until then nothing is saved over it\n", programname(), configfilename,
             printablename(configunread).c_str());
}

//--------------------------------------------------------------------------- saving
// Version 4, every number through fwrite2, into the stream the save gives, held in fp meanwhile.
static void writeversion4(FILE* stream) {
  fp = stream;
  const int version = configversion;
  fwrite2(&version, 4, 1, fp);
  const configfieldtype* field = nullptr;
  for (int at = 4; (field = fieldat(configversion, at)); at += 4 * field->count) {
    if (field->real)
      fwrite2(field->real, 4, field->count, fp);
    else
      fwrite2(field->integer, 4, field->count, fp);
  }
  fp = nullptr;
}

// One line for a save that failed: the walk's refusal (which link, folder or file, and whose),
// what the path names instead of a file, or the system's error.
static int savefailed(const char* path, const char* program, const filereport& report) {
  const std::string shown = printablename(path);
  if (!report.refused.empty())
    sayerror("%s: cannot save %s: %s\n", program, shown.c_str(), printablename(report.refused).c_str());
  else if (report.notregular)
    sayerror("%s: cannot save %s: it is %s, not a regular file\n", program, shown.c_str(), report.notregular);
  else
    sayerror("%s: cannot save %s: %s\n", program, shown.c_str(), strerror(report.error ? report.error : EIO));
  return 0;
}

// What a save did that the player should know: a file of several names saved as a new file keeps
// the old settings under its other names, or written in place shows the new ones under all of
// them; a new file whose access is narrower than the old one's.
static void saysaved(const char* path, const char* program, const filereport& report) {
  const std::string shown = printablename(path);
  const unsigned others = report.othernames;
  const char* plural = others == 1 ? "" : "s";
  if (others && report.inplace)
    saywarning(
        "%s: wrote %s in place, as its folder takes no new file; its %u other name%s (hard link%s) change%s "
        "too\n",
        program, shown.c_str(), others, plural, plural, others == 1 ? "s" : "");
  else if (others)
    saywarning("%s: saved %s as a new file; its %u other name%s (hard link%s) keep%s the old settings\n", program,
               shown.c_str(), others, plural, plural, others == 1 ? "s" : "");
  if (!report.narrowed.empty())
    saywarning("%s: saved %s: %s\n", program, shown.c_str(), printablename(report.narrowed).c_str());
}

int saveconfigto(const char* path, const char* program) {
  if (!program) program = programname();
  filereport report;
  if (!replacefilewith(path, writeversion4, configfilesize, report))
    return savefailed(path ? path : "", program, report);
  saysaved(path, program, report);
  return 1;
}

// A file that is there but could not be read is never replaced by the defaults; the player has
// been told so at the start.
int saveconfig() {
  if (!configunread.empty()) return 0;
  return saveconfigto(configfilename, nullptr);
}
