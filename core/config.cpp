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

// refused says why the walk to path refused it (see openregularfile), else it is left empty.
static int loadfrom(const char* path, std::string& refused) {
  setconfigdefaults();
  refused.clear();
  fp = path ? openregularfile(path, refused) : nullptr;  // a FIFO, device or folder reads as a missing file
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

int loadconfigfrom(const char* path) {
  std::string refused;
  return loadfrom(path, refused);
}

void loadconfig() {
  std::string refused;
  loadfrom(configfilename, refused);
  if (!refused.empty())
    saywarning("%s: cannot read %s: %s\n", programname(), configfilename, printablename(refused).c_str());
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

int saveconfig() {
  return saveconfigto(configfilename, nullptr);
}
