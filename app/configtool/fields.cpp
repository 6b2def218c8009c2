// fields.cpp: vantorel-config's fields and the settings file as found: its state, where each
// value shown came from, and the record loaded as the program loads it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/configtool/configtool.h"
#include "platform/platform.h"

//--------------------------------------------------------------------------- fields
namespace {

constexpr const configfieldtype* materialfield = filefield("materialcolor");
constexpr const configfieldtype* bigendianmaterialfield = filefield("bigendianmaterialcolor");
constexpr int absent = absentfield;

}  // namespace

int isresolutionwidth(int width) {
  return heightforwidth(width) != 0;
}

// "640, 800, 1024 or 1280": numbers as a sentence lists them.
std::string listwords(std::span<const int> numbers) {
  std::string words;
  for (size_t i = 0; i < numbers.size(); i++) {
    if (i) words += i + 1 == numbers.size() ? " or " : ", ";
    words += std::to_string(numbers[i]);
  }
  return words;
}

// The widths, or the heights, of the resolution table, for the messages and the help.
std::string widthwords() {
  std::array<int, std::size(resolutions)> widths{};
  for (size_t i = 0; i < widths.size(); i++) widths[i] = resolutions[i].width;
  return listwords(widths);
}
std::string heightwords() {
  std::array<int, std::size(resolutions)> heights{};
  for (size_t i = 0; i < heights.size(); i++) heights[i] = resolutions[i].height;
  return listwords(heights);
}

std::string bitwords() {
  return listwords(bitdepths);
}

//--------------------------------------------------------------------------- the file as found
const char* sourcename(sourcetype s) {
  switch (s) {
    case fromfile:
      return "file";
    case fromdefault:
      return "default";
    case fromff:
      return "0xFF";
    case fromfixed:
      return "fixed";
  }
  return "";
}

namespace {

int knownversion(const filetype& file) {
  return file.state != statemissing && file.state != stateunknown;
}

// A field is read from the file only if all four of its bytes are there; a partly held field carries 0xFF bytes.
sourcetype sourceat(const filetype& file, int offset) {
  if (!knownversion(file) || offset == absent) return fromdefault;
  return offset + 4 <= file.size ? fromfile : fromff;
}

}  // namespace

sourcetype fieldsource(const filetype& file, const fieldtype& field) {
  if (!knownversion(file)) return fromdefault;  // an unknown version has no column in the offset table
  return sourceat(file, field.file->offset[file.version]);
}

sourcetype materialsource(const filetype& file, int index) {
  if (!knownversion(file) || file.version == 1) return fromdefault;
  const int at = 4 * index;
  if (file.version == 4) return index == 24 || index == 25 ? fromfixed : sourceat(file, materialfield->offset[4] + at);
  if (file.version == 3 && sourceat(file, bigendianmaterialfield->offset[3] + at) == fromfile) return fromfile;
  return sourceat(file, materialfield->offset[file.version] + at);  // version 2, or the big-endian entry is not there
}

// Loads the file into the record as the program would; on failure says why and returns 0.
int loadfile(filetype& file) {
  file.size = -1;
  file.version = 0;
  // The path is walked as the save walks it: what the save would refuse is not read either. The
  // program reads a FIFO, a device or a folder as a missing file and cannot save over it; its
  // contents would say nothing about the settings, so it is named for what it is.
  filereport report;
  FILE* probe = openfiletoread(file.path.c_str(), report);  // never waits, even if a FIFO took the name
  const std::string shown = printablename(file.path);
  if (!probe && report.error == ENOENT && report.refused.empty()) {
    file.state = statemissing;
    loadconfigfrom(nullptr);  // the defaults
    return 1;
  }
  const long long size = probe ? streamsize(probe) : -1;
  if (size < 0) {
    if (!report.refused.empty())
      printerror("%s: cannot read %s: %s\n", program, shown.c_str(), printablename(report.refused).c_str());
    else if (report.notregular)
      printerror("%s: cannot read %s: it is %s, not a regular file\n", program, shown.c_str(), report.notregular);
    else
      printerror("%s: cannot read %s: %s\n", program, shown.c_str(), strerror(probe ? errno : report.error));
    if (probe) fclose(probe);
    return 0;
  }
  fclose(probe);
  file.size = size;
  std::string unreadable;
  file.version = loadconfigfrom(file.path.c_str(), &unreadable);
  if (!unreadable.empty()) {
    printerror("%s: cannot read %s: %s\n", program, printablename(file.path).c_str(),
               printablename(unreadable).c_str());
    return 0;
  }
  if (file.version < 1 || file.version > 4)
    file.state = stateunknown;
  else if (file.size < static_cast<long long>(configfilesizeof(file.version)))
    file.state = stateshort;
  else
    file.state = file.version == configversion ? statecurrent : stateolder;
  return 1;
}

// One sentence on what the file is and what the program makes of it.
std::string describe(const filetype& file) {
  char text[512];
  switch (file.state) {
    case statemissing:
      return "no such file: the program uses the defaults shown and creates the file when it exits";
    case stateunknown:
      snprintf(text, sizeof text,
               "unknown version %d%s: the program ignores the rest of the file, uses the defaults shown and "
               "writes a version-4 file when it exits",
               file.version, file.size < 4 ? " (fewer than 4 bytes, the missing ones read as 0xFF)" : "");
      return text;
    case stateshort:
      snprintf(text, sizeof text,
               "short: version %d needs %lld bytes, the file has %lld; the fields marked 0xFF lie past its end, read "
               "as 0xFF bytes (an integer -1, a float NaN) and are written back so when the program exits",
               file.version, static_cast<long long>(configfilesizeof(file.version)), file.size);
      return text;
    case stateolder:
      snprintf(text, sizeof text,
               "older version %d: the fields it lacks are shown at their defaults; the program writes a version-4 "
               "file when it exits",
               file.version);
      return text;
    case statecurrent:
      break;
  }
  return "current version";
}
