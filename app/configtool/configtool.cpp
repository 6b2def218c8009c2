// configtool.cpp: vantorel-config, the command-line companion of the setup program. It shows, checks, edits and
// resets "hwconfig.cfg" through the framework's own loadconfigfrom and saveconfigto, so it reads and writes the
// file exactly as the program does.
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

#ifndef VANTOREL_GAME_FOLDER
// This must stay a string literal, because findgamefile joins it to its neighbouring literals at
// compile time. The path is taken relative to the folder of the running program.
#define VANTOREL_GAME_FOLDER "../lib/vantorel"
#endif
#ifndef VANTOREL_VERSION
#define VANTOREL_VERSION "unknown"
#endif

namespace {

constexpr const char* program = "vantorel-config";
// Bad usage keeps its own status to the end: finishoutput can turn exitok into exitfile, but
// leaves exitusage as it is.
constexpr int exitok = 0, exitfile = 1, exitusage = 2;

//--------------------------------------------------------------------------- fields
enum fieldkind { kindwidth, kindheight, kindbits, kindflag, kindcolour, kindinteger, kindmaterial };

// One row describes one four-byte setting, and show, check and set work from these rows. Exactly
// one of integer and real is set in a row: readers test real first and otherwise follow integer
// without a test, so a row with neither would crash them.
struct fieldtype {
  const char* name;
  fieldkind kind;
  int* integer;  // one of these two points at the value
  float* real;
  // With 0 here parseassignment refuses the name, though show still prints the value and saving
  // still carries it.
  int settable;   // vantorel-config set may change it
  int offset[5];  // byte offset per version 1 to 4 (index 0 unused), -1 where that version lacks the field
};

// sourceat must test for this before it does arithmetic: -1 + 4 is 3, which would pass as lying
// inside almost any file.
constexpr int absent = -1;

// The rows stand in file order and show prints them in that order. In version 4 the last one, at
// byte 52, ends at 56, where the 96 material colours begin. A new row also needs its offsets for
// all four versions, or fieldsource will report the wrong origin.
const fieldtype recordfields[] = {
    {"width", kindwidth, &config.width, nullptr, 1, {0, 4, 4, 4, 4}},
    {"height", kindheight, &config.height, nullptr, 0, {0, 8, 8, 8, 8}},
    {"bits", kindbits, &config.bits, nullptr, 1, {0, 12, 12, 12, 12}},
    {"fullscreen", kindflag, &config.fullscreen, nullptr, 1, {0, 16, 16, 16, 16}},
    {"unshownflag", kindflag, &config.unshownflag, nullptr, 0, {0, 20, 20, 20, 20}},
    {"sound", kindflag, &config.sound, nullptr, 1, {0, 24, 24, 24, 24}},
    {"usejoystick", kindflag, &config.usejoystick, nullptr, 1, {0, 28, 28, 28, 28}},
    {"mouseunlocked", kindflag, &config.mouseunlocked, nullptr, 1, {0, absent, absent, absent, 32}},
    {"interface", kindflag, &config.interface, nullptr, 1, {0, absent, absent, absent, 36}},
    {"textred", kindcolour, nullptr, &config.textred, 1, {0, absent, absent, absent, 40}},
    {"textgreen", kindcolour, nullptr, &config.textgreen, 1, {0, absent, absent, absent, 44}},
    {"textblue", kindcolour, nullptr, &config.textblue, 1, {0, absent, absent, absent, 48}},
    {"lowtexturedetail", kindflag, &config.lowtexturedetail, nullptr, 1, {0, absent, absent, absent, 52}},
};
// This row is kept apart because it lies behind the material colours and is shown after them,
// outside the JSON "config" object. Its offsets follow from that: 56 + 96 * 4 = 440 in version 4
// and 416 + 96 * 4 = 800 in version 3. findfield has to look at it separately.
const fieldtype movemodefield = {"editormovemode", kindinteger, &editormovemode,
                                 nullptr,          1,           {0, absent, absent, 800, 440}};

// widths and heights are paired by index, so 1024 at index 2 goes with 768. An entry added to one
// needs its partner at the same place in the other.
constexpr std::array<int, 4> widths = {640, 800, 1024, 1280};
constexpr std::array<int, 4> heights = {480, 600, 768, 960};
constexpr std::array<int, 5> bitdepths = {8, 15, 16, 24, 32};

// The result 0 means that the width is not in the table. problems uses that to leave the height
// alone when there is nothing to compare it with.
int heightforwidth(int width) {
  for (size_t i = 0; i < widths.size(); i++)
    if (widths[i] == width) return heights[i];
  return 0;
}

template <size_t n>
int oneof(const std::array<int, n>& table, int value) {
  for (int v : table)
    if (v == value) return 1;
  return 0;
}

//--------------------------------------------------------------------------- the file as found
enum filestate { statemissing, stateunknown, stateshort, stateolder, statecurrent };

// This holds what is known about the file, not its settings: those go into the globals config,
// materialcolor and editormovemode. runcommand sets the path and loadfile fills in the rest.
struct filetype {
  std::string path;
  // It has no value until loadfile returns 1, so nothing may read it before then. runreset does
  // without it.
  filestate state;
  long long size;  // bytes; -1 when missing
  int version;     // as read; 0 when missing
};

// The smallest complete size, indexed by version; entry 0 is there so that the version itself can
// be the index. Version 1 ends after the field at 28, version 2 adds 96 floats (32 + 384 = 416),
// and version 3 adds 96 more and one integer (416 + 384 + 4 = 804).
constexpr long long versionsize[5] = {0, 32, 416, 804, configfilesize};

// Where a shown value came from.
enum sourcetype { fromfile, fromdefault, fromff, fromfixed };
// The same words mark the lines of the text output and fill the "from" object of the JSON output,
// so changing one changes both.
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
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "";
}

// This guards the use of file.version as an index. A short file counts as known, because its
// version was read and is 1 to 4.
int knownversion(const filetype& file) {
  return file.state != statemissing && file.state != stateunknown;
}

// A field is read from the file only if all four of its bytes are there; a partly held field carries 0xFF bytes.
sourcetype sourceat(const filetype& file, int offset) {
  if (!knownversion(file) || offset == absent) return fromdefault;
  // In a version-4 file of 50 bytes textgreen (44 to 47) comes from the file, while textblue (48
  // to 51) has only two of its bytes there and is marked 0xFF.
  return offset + 4 <= file.size ? fromfile : fromff;
}

sourcetype fieldsource(const filetype& file, const fieldtype& field) {
  if (!knownversion(file)) return fromdefault;  // an unknown version has no column in the offset table
  return sourceat(file, field.offset[file.version]);
}

// Tells where one of the 96 material colours came from. Their place depends on the version, so
// they have no rows in the offset table and their offsets are worked out here.
sourcetype materialsource(const filetype& file, int index) {
  // A version-1 file ends at byte 32, before any material colours.
  if (!knownversion(file) || file.version == 1) return fromdefault;
  // Entries 24 and 25 are tested before the file size, so they count as fixed even when a short
  // file ends in front of them.
  if (file.version == 4) return index == 24 || index == 25 ? fromfixed : sourceat(file, 56 + 4 * index);
  // Version 3 holds two blocks of 96, at 32 and at 416, and the second wins entry by entry where
  // it is whole. In a file of 600 bytes entry 45 ends exactly at 600 and is taken from there;
  // entry 46 would end at 604, so the one at 32 + 184 = 216 counts.
  if (file.version == 3 && sourceat(file, 416 + 4 * index) == fromfile) return fromfile;
  return sourceat(file, 32 + 4 * index);  // version 2, or the big-endian entry is not there
}

// Loads the file into the record as the program would; on failure says why and returns 0.
int loadfile(filetype& file) {
  fileinfo info;
  // Set before the first return, so that a missing file leaves with the size and version that show
  // tests for.
  file.size = -1;
  file.version = 0;
  // Only ENOENT counts as a missing file. Any other error, such as a folder that may not be
  // searched, stops the command, so that set cannot mistake an unreadable file for an absent one
  // and start from the defaults.
  if (int error = lookupfile(file.path.c_str(), info)) {
    if (error != ENOENT) {
      fprintf(stderr, "%s: cannot read %s: %s\n", program, file.path.c_str(), strerror(error));
      return 0;
    }
    file.state = statemissing;
    // The show functions print the globals whatever the state is, so these must hold the defaults
    // even when there is no file.
    loadconfigfrom(nullptr);  // the defaults
    return 1;
  }
  // The program reads a FIFO, a device or a folder as a missing file and cannot save over it; its
  // contents would say nothing about the settings, so it is named for what it is.
  if (info.kind != kindregular) {
    fprintf(stderr, "%s: cannot read %s: it is %s, not a regular file\n", program, file.path.c_str(),
            filekind(info.mode));
    return 0;
  }
  FILE* probe = openregularfile(file.path.c_str());  // never waits, even if a FIFO took the name since
  // A failed open and a failed size query both end as -1, so the one test below covers them.
  const long long size = probe ? streamsize(probe) : -1;
  if (size < 0) {
    // The message comes before fclose, which may change errno.
    fprintf(stderr, "%s: cannot read %s: %s\n", program, file.path.c_str(), strerror(errno));
    if (probe) fclose(probe);
    return 0;
  }
  fclose(probe);
  file.size = size;
  // This one call fills the globals and returns the version number it found; the states below are
  // judged from that number and the size measured above.
  file.version = loadconfigfrom(file.path.c_str());
  // The version is tested first because the next test uses it as an index. Being short then goes
  // before being old: a version-2 file of 400 bytes is stateshort, one of 416 is stateolder. Extra
  // bytes at the end do not change the state; problems reports them.
  if (file.version < 1 || file.version > 4)
    file.state = stateunknown;
  else if (file.size < versionsize[file.version])
    file.state = stateshort;
  else
    file.state = file.version == configversion ? statecurrent : stateolder;
  return 1;
}

// One sentence on what the file is and what the program makes of it.
std::string describe(const filetype& file) {
  // The buffer is local, but returning it builds a std::string, so the caller gets its own copy.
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
               file.version, versionsize[file.version], file.size);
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

//--------------------------------------------------------------------------- values as text
// Shortest text that reads back as the same float; NaN and infinities also show their bits.
std::string floattext(float value) {
  char text[64];
  if (!std::isfinite(value)) {
    // The bits tell apart values that would all print as nan. Four bytes of 0xFF give "nan (bits
    // FFFFFFFF)", which points at a short file.
    snprintf(text, sizeof text, "%s (bits %08X)",
             std::isnan(value) ? "nan"
             : value > 0       ? "inf"
                               : "-inf",
             static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
    return text;
  }
  // to_chars writes no terminating zero, so one byte of the buffer is held back for it. The
  // shortest form shows 0.65f as 0.65 and not as a long row of digits.
  auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = 0;
  return text;
}

std::string jsonfloat(float value) {
  // JSON has no way to write NaN or an infinity, and null keeps the output parseable.
  if (!std::isfinite(value)) return "null";
  char text[64];
  auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = 0;
  return text;
}

// The length of the well-formed UTF-8 sequence that starts s (no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0 when its first byte starts none.
size_t utf8length(std::string_view s) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end of
  // the string fails its test without reading outside it. The string must hold at least one byte:
  // for an empty one the result would be 1.
  const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  unsigned c = byte(0);
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) return follows(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The limits on the second byte depend on the first: after E0 anything below A0 would be
    // overlong, and after ED anything above 9F would be a surrogate. So E2 82 AC gives 3 and ED A0
    // 80 gives 0.
    unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    return byte(1) >= low && byte(1) <= high && follows(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // F0 90 starts U+10000, the first character that needs four bytes, and F4 8F holds the last
    // one, U+10FFFF.
    unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    return byte(1) >= low && byte(1) <= high && follows(2) && follows(3) ? 4 : 0;
  }
  // Lone continuation bytes (80 to BF), C0, C1 and everything from F5 up end here.
  return 0;
}

// A JSON string of any bytes: UTF-8 as it stands, control characters, quotes and backslashes
// escaped, and every byte that is not part of well-formed UTF-8 written as \ufffd.
std::string jsonstring(std::string_view s) {
  std::string out = "\"";
  // The loop has no step of its own, because each pass moves on by one bad byte or by a whole
  // character.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t length = utf8length(s.substr(i));
    if (length == 0) {
      out += "\\ufffd";
      i++;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.append(s.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

// This name is used in both outputs of show and in the reasons given by check. findfield does not
// know it, so set refuses a material colour as an unknown field.
std::string materialname(int index) {
  return "materialcolor[" + std::to_string(index) + "]";
}

//--------------------------------------------------------------------------- show
const char* statename(filestate s) {
  switch (s) {
    case statemissing:
      return "missing";
    case stateunknown:
      return "unknown-version";
    case stateshort:
      return "short";
    case stateolder:
      return "older-version";
    case statecurrent:
      return "current";
  }
  return "";
}

void showline(const std::string& name, const std::string& value, sourcetype source) {
  // A value from the file, the usual case, carries no mark. For the others the value is padded to
  // 24 characters so that the marks line up.
  if (source == fromfile)
    printf("%-20s %s\n", name.c_str(), value.c_str());
  else
    printf("%-20s %-24s %s\n", name.c_str(), value.c_str(), sourcename(source));
}

std::string fieldtext(const fieldtype& field) {
  return field.real ? floattext(*field.real) : std::to_string(*field.integer);
}

// Prints the globals as they stand, so loadfile must have returned 1 just before.
void showtext(const filetype& file) {
  printf("%-20s %s\n", "file", file.path.c_str());
  // The size stays -1 for a missing file, and the line is then left out.
  if (file.size >= 0) printf("%-20s %lld bytes\n", "size", file.size);
  if (file.state != statemissing) printf("%-20s %d\n", "version", file.version);
  printf("%-20s %s\n", "state", describe(file).c_str());
  printf("\n");
  for (const auto& field : recordfields) showline(field.name, fieldtext(field), fieldsource(file, field));
  for (int i = 0; i < 96; i++) showline(materialname(i), floattext(materialcolor[i]), materialsource(file, i));
  showline(movemodefield.name, fieldtext(movemodefield), fieldsource(file, movemodefield));
  printf(
      "\nunmarked: read from the file; default: not in the file; 0xFF: past the end of the file; fixed: set on every "
      "load of a version-4 file\n");
}

void showjson(const filetype& file) {
  printf("{\n  \"file\": %s,\n", jsonstring(file.path).c_str());
  printf("  \"exists\": %s,\n", file.state == statemissing ? "false" : "true");
  // Both keys are written for a missing file too, as null, so a reader finds the same keys in
  // either case.
  if (file.size >= 0)
    printf("  \"size\": %lld,\n  \"version\": %d,\n", file.size, file.version);
  else
    printf("  \"size\": null,\n  \"version\": null,\n");
  printf("  \"state\": \"%s\",\n  \"note\": %s,\n", statename(file.state), jsonstring(describe(file)).c_str());
  printf("  \"config\": {");
  // The separator is printed in front of an entry and is empty for the first, so no comma is left
  // hanging after the last one.
  const char* comma = "";
  for (const auto& field : recordfields) {
    printf("%s\n    \"%s\": %s", comma, field.name,
           field.real ? jsonfloat(*field.real).c_str() : std::to_string(*field.integer).c_str());
    comma = ",";
  }
  printf("\n  },\n  \"materialcolor\": [");
  for (int i = 0; i < 96; i++) printf("%s%s", i ? ", " : "", jsonfloat(materialcolor[i]).c_str());
  printf("],\n  \"editormovemode\": %d,\n", editormovemode);
  // Floats that are not numbers show as null above; they are named here.
  std::vector<std::string> notanumber;
  // The names are gathered first and printed afterwards. They are the same names as in "from", so
  // a reader can look up where the bad value came from.
  for (const auto& field : recordfields)
    if (field.real && !std::isfinite(*field.real)) notanumber.push_back(field.name);
  for (int i = 0; i < 96; i++)
    if (!std::isfinite(materialcolor[i])) notanumber.push_back(materialname(i));
  printf("  \"notanumber\": [");
  for (size_t i = 0; i < notanumber.size(); i++) printf("%s%s", i ? ", " : "", jsonstring(notanumber[i]).c_str());
  printf("],\n  \"from\": {");
  comma = "";
  for (const auto& field : recordfields) {
    printf("%s\n    \"%s\": \"%s\"", comma, field.name, sourcename(fieldsource(file, field)));
    comma = ",";
  }
  for (int i = 0; i < 96; i++)
    printf(",\n    \"%s\": \"%s\"", materialname(i).c_str(), sourcename(materialsource(file, i)));
  printf(",\n    \"%s\": \"%s\"\n  }\n}\n", movemodefield.name, sourcename(fieldsource(file, movemodefield)));
}

//--------------------------------------------------------------------------- check
std::vector<std::string> problems(const filetype& file) {
  // An empty list means that the file is sound; runcheck takes its exit status from that.
  std::vector<std::string> found;
  auto add = [&](const std::string& s) { found.push_back(s); };
  if (file.state == statemissing) return {"no such file"};
  if (file.version != configversion) add("version " + std::to_string(file.version) + ", not 4");
  // The size must match exactly, so a file that is too long is reported as well. A version-2 file
  // of 416 bytes gets two reasons, one for the version and one for the size.
  if (file.size != configfilesize)
    add(std::to_string(file.size) + " bytes, a version-4 file has " + std::to_string(configfilesize));
  if (file.version != configversion) return found;  // the values shown would be defaults, not the file's
  if (!oneof(widths, config.width)) add("width " + std::to_string(config.width) + " is not 640, 800, 1024 or 1280");
  // With an unknown width there is no height to expect, so one bad width gives one reason and not
  // two.
  if (heightforwidth(config.width) && config.height != heightforwidth(config.width))
    add("height " + std::to_string(config.height) + " does not go with width " + std::to_string(config.width) + " (" +
        std::to_string(heightforwidth(config.width)) + ")");
  if (!oneof(bitdepths, config.bits)) add("bits " + std::to_string(config.bits) + " is not 8, 15, 16, 24 or 32");
  for (const auto& field : recordfields) {
    // The kind is tested first because integer is null in the colour rows.
    if (field.kind == kindflag && *field.integer != 0 && *field.integer != 1)
      add(std::string(field.name) + " is " + std::to_string(*field.integer) + ", not 0 or 1");
    // The range test is written as "not inside" so that NaN, for which both comparisons are false,
    // is reported. A test for below 0 or above 1 would let it pass.
    if (field.kind == kindcolour && !(*field.real >= 0.0f && *field.real <= 1.0f))
      add(std::string(field.name) + " is " + floattext(*field.real) + ", not 0 to 1");
  }
  // A short file spoils a run of material colours at once: one line names the first and the count.
  int badmaterials = 0, firstbad = -1;
  for (int i = 0; i < 96; i++) {
    // As above, NaN fails this test and is counted. In a version-4 file of 100 bytes entry 10 ends
    // at 56 + 44 = 100, so if the entries before it are good, firstbad becomes 11.
    if (materialcolor[i] >= 0.0f && materialcolor[i] <= 1.0f) continue;
    if (firstbad < 0) firstbad = i;
    badmaterials++;
  }
  if (badmaterials == 1)
    add(materialname(firstbad) + " is " + floattext(materialcolor[firstbad]) + ", not 0 to 1");
  else if (badmaterials > 1)
    add(std::to_string(badmaterials) + " material colours are not 0 to 1, the first " + materialname(firstbad) +
        " is " + floattext(materialcolor[firstbad]));
  return found;
}

//--------------------------------------------------------------------------- set
// A number is written without spaces: strtol and strtof would pass over them in front but not
// behind, so " 800" and "800 " are refused alike.
int numbertext(const std::string& text) {
  // strtol and strtof turn an empty text into 0 and leave end at its terminating zero, so "width="
  // would otherwise look like a number.
  if (text.empty()) return 0;
  // The characters are taken as unsigned because isspace is undefined for negative values other
  // than EOF.
  for (unsigned char c : text)
    if (isspace(c)) return 0;
  return 1;
}

int parseinteger(const std::string& text, int& value) {
  if (!numbertext(text)) return 0;
  // strtol sets errno on overflow but never clears it, so an old error would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // *end catches text behind the number ("800x") and text that is no number at all. The comparison
  // with int matters where long is wider: 3000000000 fits a 64-bit long, and the cast would change
  // it.
  if (*end || errno || v < INT_MIN || v > INT_MAX) return 0;
  value = static_cast<int>(v);
  return 1;
}

int parsefloat(const std::string& text, float& value) {
  if (!numbertext(text)) return 0;
  errno = 0;
  char* end = nullptr;
  float v = strtof(text.c_str(), &end);
  // strtof accepts "nan" and "inf" without an error, so they are refused here. The caller can then
  // use plain range comparisons.
  if (*end || errno || !std::isfinite(v)) return 0;
  value = v == 0.0f ? 0.0f : v;  // "-0" is written as 0, not as the bytes of minus zero
  return 1;
}

// A checked change that waits to be applied. The field decides which of the two values counts:
// real if field->real is set, otherwise integer.
struct assignmenttype {
  const fieldtype* field;
  int integer;
  float real;
};

// The result points into the static tables, so the same name gives the same address each time.
// runset relies on this to find a field given twice.
const fieldtype* findfield(std::string_view name) {
  for (const auto& field : recordfields)
    if (name == field.name) return &field;
  if (name == movemodefield.name) return &movemodefield;
  return nullptr;
}

// It returns 0 so that the parse functions can pass it straight on as their failure. 0 is also
// exitok, so callers that return an exit status must add ", exitusage" after the call, or bad
// usage would count as success.
int usageerror(const std::string& message, const char* command) {
  fprintf(stderr, "%s: %s\nTry '%s %s--help'.\n", program, message.c_str(), program,
          command ? (std::string(command) + " ").c_str() : "");
  return 0;
}

// Checks one FIELD=VALUE; returns 0 after a message on stderr.
int parseassignment(const std::string& text, assignmenttype& out) {
  // The first '=' divides the text, and later ones belong to the value. The text must contain one,
  // which parsearguments sees to: "width=800" gives equals 5, the name "width" and the value
  // "800".
  size_t equals = text.find('=');
  std::string name = text.substr(0, equals), value = text.substr(equals + 1);
  out.field = findfield(name);
  if (!out.field)
    return usageerror("unknown field '" + name +
                          "'; the fields are width, fullscreen, mouseunlocked, sound, interface, textred, "
                          "textgreen, textblue, lowtexturedetail, bits, usejoystick and editormovemode",
                      "set");
  if (!out.field->settable) {
    if (out.field->kind == kindheight) return usageerror("height follows width; set width instead", "set");
    return usageerror("'" + name + "' is carried through the file and cannot be set", "set");
  }
  std::string bad = "bad value for " + name + ": '" + value + "'";
  switch (out.field->kind) {
    case kindwidth:
      if (!parseinteger(value, out.integer) || !oneof(widths, out.integer))
        return usageerror(bad + "; a width is 640, 800, 1024 or 1280", "set");
      return 1;
    case kindbits:
      if (!parseinteger(value, out.integer) || !oneof(bitdepths, out.integer))
        return usageerror(bad + "; bits is 8, 15, 16, 24 or 32", "set");
      return 1;
    case kindflag:
      // The text is compared as it stands, so "01" and "+1" are refused although they are numbers,
      // and one character is left to convert.
      if (value != "0" && value != "1") return usageerror(bad + "; a flag is 0 or 1", "set");
      out.integer = value[0] - '0';
      return 1;
    case kindcolour:
      if (!parsefloat(value, out.real) || out.real < 0.0f || out.real > 1.0f)
        return usageerror(bad + "; a colour component is a number from 0 to 1", "set");
      return 1;
    case kindinteger:
      if (!parseinteger(value, out.integer)) return usageerror(bad + "; it is a whole number", "set");
      return 1;
    // No assignment gets this far with these kinds: height is not settable and no row has
    // kindmaterial. They are listed so that the switch names every kind.
    case kindheight:
    case kindmaterial:
      break;
  }
  return 0;
}

void apply(const assignmenttype& a) {
  if (a.field->real)
    *a.field->real = a.real;
  else
    *a.field->integer = a.integer;
  // parseassignment has accepted the width already, so the lookup cannot give 0 here; 1280 sets
  // the height to 960.
  if (a.field->kind == kindwidth) config.height = heightforwidth(a.integer);  // as the program does at exit
}

//--------------------------------------------------------------------------- the default file
// "hwconfig.cfg" in the game folder of the real vantorel-setup, decided as the program decides it: the
// folder of vantorel-setup (beside this program in the build tree or through the installed link, else the
// game folder of the install) while the user may write there, else the player's own folder. A command
// that writes the file makes that folder first, as the program does.
std::string findgamefile(int forwriting) {
  std::string folder = runningprogrampath();
  if (folder.empty()) return "";
  // Cuts the path at its last slash, "/opt/bin/vantorel-config" to "/opt/bin". The path must
  // contain a slash, since erase throws when rfind finds none.
  folder.erase(folder.rfind('/'));
  for (std::string candidate : {folder + "/vantorel-setup", folder + "/" VANTOREL_GAME_FOLDER "/vantorel-setup"}) {
    std::string installed = absolutepath(candidate.c_str());
    fileinfo info;
    // Only a regular file counts as the setup program, so a folder of that name is passed over and
    // the next candidate is tried.
    if (installed.empty() || lookupfile(installed.c_str(), info) != 0 || info.kind != kindregular) continue;
    installed.erase(installed.rfind('/'));
    std::string game = findgamefolder(installed.c_str(), "vantorel");
    if (game.empty()) {
      fprintf(stderr,
              "%s: no default FILE: %s is not writable and neither HOME nor XDG_DATA_HOME is an absolute path\n",
              program, installed.c_str());
      return "";
    }
    // Only set and reset ask for this step, so show and check do not make a folder just by
    // looking.
    if (forwriting && !preparegamefolder(game.c_str(), installed.c_str(), program)) return "";
    return game + "/" + configfilename;
  }
  fprintf(stderr, "%s: no vantorel-setup found beside %s or in %s/%s, so there is no default FILE; name it\n", program,
          folder.c_str(), folder.c_str(), VANTOREL_GAME_FOLDER);
  return "";
}

//--------------------------------------------------------------------------- help
const char* toolhelp =
    "Usage: vantorel-config COMMAND [OPTION]... [FILE]\n"
    "Show, check and change the settings file of Vantorel Setup without opening a window.\n"
    "It reads and writes the file with the same code as the setup program.\n"
    "\n"
    "Commands:\n"
    "  show [--json] [FILE]       every setting, with the file's version and size\n"
    "  set FIELD=VALUE... [FILE]  change settings and write the file as version 4\n"
    "  reset [FILE]               write the defaults\n"
    "  check [FILE]               exit 0 for a sound version-4 file, 1 otherwise, with the reason\n"
    "  help [COMMAND]             this text, or the text of one command\n"
    "\n"
    "FILE defaults to hwconfig.cfg in the game folder of vantorel-setup: the folder that holds\n"
    "it when you may write there or its hwconfig.cfg, else $XDG_DATA_HOME/vantorel\n"
    "(~/.local/share/vantorel).\n"
    "Files are saved safely: a new file is written beside the old one and renamed over it,\n"
    "so a failed save leaves the old file as it was. Only a regular file, or a symbolic link\n"
    "to one or to no file yet, is read or replaced: never a FIFO, a device or a folder.\n"
    "An empty FILE (\"\") is bad usage, never the default file.\n"
    "\n"
    "Exit status: 0 success, 1 a file problem, 2 bad usage.\n"
    "  --help     show this help; 'vantorel-config COMMAND --help' for one command\n"
    "  --version  show the version\n";

const char* showhelp =
    "Usage: vantorel-config show [--json] [FILE]\n"
    "Show every field of the settings file by name, with the file's version and size.\n"
    "The values are those the setup program would use: for a missing file or one of an\n"
    "unknown version the defaults, for an older version the defaults of the fields it lacks.\n"
    "A value is marked 'default' when it is not in the file, '0xFF' when it lies past the end\n"
    "of a short file (its missing bytes read as 0xFF), 'fixed' for the two material colours\n"
    "that every version-4 file gets on loading.\n"
    "\n"
    "  --json  the same as one JSON object; a float that is not a number is null there\n"
    "          and named in \"notanumber\", and \"from\" tells where every value came from;\n"
    "          each byte of the file name that is not part of valid UTF-8 is written as \\ufffd\n"
    "\n"
    "Exit status: 0 when the file was described (missing, short and unknown files too),\n"
    "1 when it cannot be read, is not a regular file (a FIFO, a device, a folder) or the\n"
    "output cannot be written, 2 bad usage.\n";

// The numbers and names here repeat widths, heights, bitdepths and the settable rows, and the
// unknown-field message in parseassignment lists the names once more. A change to the tables has
// to be carried into both texts.
const char* sethelp =
    "Usage: vantorel-config set FIELD=VALUE... [--] [FILE]\n"
    "Change settings and write the file as version 4, the way the setup program saves it.\n"
    "Every value is checked before anything is written; the others keep their values.\n"
    "\n"
    "Fields:\n"
    "  width             640, 800, 1024 or 1280; also sets height (480, 600, 768 or 960),\n"
    "                    as the setup program does when it exits\n"
    "  fullscreen, mouseunlocked, sound, interface, lowtexturedetail, usejoystick\n"
    "                    0 or 1\n"
    "  textred, textgreen, textblue\n"
    "                    the colour of the interface text, each from 0 to 1\n"
    "  bits              bits per pixel: 8, 15, 16, 24 or 32\n"
    "  editormovemode    a whole number\n"
    "\n"
    "Numbers are written without spaces (' 800' and '800 ' are refused alike); -0 is\n"
    "written as 0. Each field is given at most once.\n"
    "A missing FILE, or one of an unknown version, starts from the defaults as reset writes\n"
    "them. An argument after -- is the FILE even if it holds '='.\n"
    "Exit status: 0 written, 1 the file cannot be read or saved, 2 bad usage or a bad value.\n";

const char* resethelp =
    "Usage: vantorel-config reset [FILE]\n"
    "Write the default settings as a version-4 file: 640x480, 16 bits, windowed, sound,\n"
    "joystick, unlocked mouse and interface on, white text, full texture detail, the initial\n"
    "material colours and editor mode 0. Material colours 24 and 25 are written as 0.9 and\n"
    "0.65, the values every version-4 file gets on loading, so the setup program leaves the\n"
    "file as it is when nothing is changed.\n"
    "Exit status: 0 written, 1 the file cannot be saved, 2 bad usage.\n";

// These conditions are the ones problems tests; 444 bytes are the 440 in front of editormovemode
// and its own four.
const char* checkhelp =
    "Usage: vantorel-config check [FILE]\n"
    "Exit 0 and say so when FILE is a sound version-4 file: exactly 444 bytes, version 4, a\n"
    "width of 640, 800, 1024 or 1280 with its height, bits 8, 15, 16, 24 or 32, every flag 0 or\n"
    "1 and every colour a number from 0 to 1. Otherwise print each reason and exit 1.\n"
    "Exit status: 0 sound, 1 not sound, missing, unreadable, not a regular file or the\n"
    "output cannot be written, 2 bad usage.\n";

// This also serves as the list of commands: runtool takes null to mean an unknown command. A new
// command needs a text here before it can be reached.
const char* helpfor(std::string_view command) {
  if (command == "show") return showhelp;
  if (command == "set") return sethelp;
  if (command == "reset") return resethelp;
  if (command == "check") return checkhelp;
  return nullptr;
}

//--------------------------------------------------------------------------- commands
struct argumentstype {
  std::string file;
  // Records that a FILE was given, which decides between it and findgamefile and lets a second one
  // be refused.
  int havefile = 0;
  int json = 0;
  int help = 0;
  // Kept as raw text and parsed later by runset, so "set width=5 --help" prints the help and does
  // not complain about the value.
  std::vector<std::string> assignments;
};

// Options, assignments (set only) and at most one FILE; returns 0 after a usage message.
int parsearguments(const char* command, int argc, char** argv, argumentstype& out) {
  // Set by "--". From then on every argument is taken as a FILE, even one that starts with '-' or
  // holds '='.
  int optionsdone = 0;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    if (!optionsdone && a == "--") {
      optionsdone = 1;
    } else if (!optionsdone && (a == "--help" || a == "-h")) {
      // The scan goes on after this, so a wrong argument further along is still bad usage.
      out.help = 1;
    } else if (!optionsdone && a == "--json" && std::string_view(command) == "show") {
      out.json = 1;
    } else if (!optionsdone && a.size() > 1 && a[0] == '-') {
      // A single "-" is not an option, because of the size test, and is taken as the name of a
      // file.
      return usageerror("unknown option '" + a + "'", command);
    } else if (!optionsdone && std::string_view(command) == "set" && a.find('=') != std::string::npos) {
      // For the other commands an argument with '=' is an ordinary file name.
      out.assignments.push_back(a);
    } else if (out.havefile) {
      return usageerror("more than one FILE: '" + out.file + "' and '" + a + "'", command);
    } else if (a.empty()) {
      return usageerror("FILE is empty; leave it out for the default file", command);  // an unset variable
    } else {
      out.file = a;
      out.havefile = 1;
    }
  }
  return 1;
}

// Once the file could be described the status is 0, even if it is missing, short or of an unknown
// version; judging it is left to runcheck.
int runshow(filetype& file, const argumentstype& args) {
  if (!loadfile(file)) return exitfile;
  if (args.json)
    showjson(file);
  else
    showtext(file);
  return exitok;
}

// A missing file gets past loadfile and comes back as a reason from problems, so it is printed on
// stdout. One that cannot be read has its message on stderr; both give status 1.
int runcheck(filetype& file) {
  if (!loadfile(file)) return exitfile;
  auto found = problems(file);
  if (found.empty()) {
    printf("%s: sound version-4 file\n", file.path.c_str());
    return exitok;
  }
  for (const auto& p : found) printf("%s: %s\n", file.path.c_str(), p.c_str());
  return exitfile;
}

// The two material colours as every load of a version-4 file sets them, so that a file the tool makes is
// one that the setup program writes back unchanged.
void fixmaterialcolor() {
  // These two values must stay equal to those the version-4 loader sets, and resethelp names them
  // as well.
  materialcolor[24] = 0.9f;
  materialcolor[25] = 0.65f;
}

// All assignments are parsed before the file is touched, so one bad value leaves it as it was.
// With "width=1024 sound=0" the record gets width 1024, height 768 and sound 0, and the other
// settings keep what was loaded.
int runset(filetype& file, const argumentstype& args) {
  std::vector<assignmenttype> changes;
  for (const auto& text : args.assignments) {
    assignmenttype a{};
    if (!parseassignment(text, a)) return exitusage;
    for (const auto& earlier : changes)
      if (earlier.field == a.field)
        return usageerror(std::string(a.field->name) + " is given twice; give each field once", "set"), exitusage;
    changes.push_back(a);
  }
  if (!loadfile(file)) return exitfile;
  // Nothing of a missing file or one of an unknown version is kept: it starts as reset writes it.
  if (file.state == statemissing || file.state == stateunknown) fixmaterialcolor();
  // The changes must come after loadfile, which fills the same globals and would overwrite them.
  for (const auto& a : changes) apply(a);
  return saveconfigto(file.path.c_str(), program) ? exitok : exitfile;
}

// The old file is not loaded first, so its version and contents do not matter.
int runreset(filetype& file) {
  loadconfigfrom(nullptr);  // the defaults; the rest of the record still holds its initial values
  fixmaterialcolor();
  return saveconfigto(file.path.c_str(), program) ? exitok : exitfile;
}

// The command must be one that helpfor knows, because its text is passed to fputs without a test
// for null. runtool makes sure of that.
int runcommand(const char* command, int argc, char** argv) {
  argumentstype args;
  if (!parsearguments(command, argc, argv, args)) return exitusage;
  // Help is answered before the default file is looked for, so it works where no setup program is
  // installed.
  if (args.help) {
    fputs(helpfor(command), stdout);
    return exitok;
  }
  std::string_view name = command;
  if (name == "set" && args.assignments.empty())
    return usageerror("set needs at least one FIELD=VALUE", command), exitusage;
  filetype file;
  file.path = args.havefile ? args.file : findgamefile(name == "set" || name == "reset");
  // An empty path can only come from findgamefile, where it means failure; parsearguments refuses
  // an empty FILE.
  if (file.path.empty()) return exitfile;
  if (name == "show") return runshow(file, args);
  if (name == "check") return runcheck(file);
  if (name == "set") return runset(file, args);
  // runtool lets only four commands through, so reset is what remains here.
  return runreset(file);
}

// Output that never reached its reader (a full disk, a pipe closed early) is a failure, not a success.
int finishoutput(int status) {
  // Cleared so that an old error is not given as the reason. If an earlier write failed and fflush
  // itself sets nothing, errno stays 0 and the message falls back to EIO.
  errno = 0;
  if (fflush(stdout) == 0 && !ferror(stdout)) return status;
  fprintf(stderr, "%s: cannot write the output: %s\n", program, strerror(errno ? errno : EIO));
  // Bad usage stays 2 even if the output failed as well; 0 and 1 both become 1.
  return status == exitusage ? exitusage : exitfile;
}

// Deals with the options and help that need no command, then hands the rest on. The comma
// expressions print first and then give the exit status, since the results of fputs, printf and
// usageerror are not statuses.
int runtool(int argc, char** argv) {
  if (argc < 2) return usageerror("no command given", nullptr), exitusage;
  std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return fputs(toolhelp, stdout), exitok;
  if (first == "--version") return printf("%s %s\n", program, VANTOREL_VERSION), exitok;
  if (first == "help") {
    if (argc == 2) return fputs(toolhelp, stdout), exitok;
    const char* text = helpfor(argv[2]);
    // "help show" has an argc of 3, so anything above that is a surplus argument. "help help" is
    // refused too, as helpfor has no text for it.
    if (!text || argc > 3) return usageerror("help takes one command: show, set, reset or check", nullptr), exitusage;
    return fputs(text, stdout), exitok;
  }
  if (!helpfor(first)) return usageerror("unknown command '" + std::string(first) + "'", nullptr), exitusage;
  // Skips the program name and the command, so parsearguments sees only what follows them.
  return runcommand(argv[1], argc - 2, argv + 2);
}

}  // namespace

// Every command returns through finishoutput, help and version included, so buffered output is
// flushed and checked before the status is settled.
int main(int argc, char** argv) {
  return finishoutput(runtool(argc, argv));
}
