// configtool.h: what the sources of vantorel-config share: its fields, the settings file as
// found, the values as text and the two ways of showing them.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/core.h"

constexpr const char* program = "vantorel-config";
constexpr int exitok = 0, exitfile = 1, exitusage = 2;

//--------------------------------------------------------------------------- fields
enum fieldkind { kindwidth, kindheight, kindbits, kindflag, kindcolour, kindinteger, kindmaterial };

struct fieldtype {
  const configfieldtype* file;  // its name, its value and where each version keeps it
  fieldkind kind;
  int settable;  // vantorel-config set may change it
};

constexpr const configfieldtype* filefield(std::string_view name) {
  for (const auto& field : configfields)
    if (name == field.name) return &field;
  return nullptr;
}

inline constexpr fieldtype recordfields[] = {
    {filefield("width"), kindwidth, 1},
    {filefield("height"), kindheight, 0},
    {filefield("bits"), kindbits, 1},
    {filefield("fullscreen"), kindflag, 1},
    {filefield("unshownflag"), kindflag, 0},
    {filefield("sound"), kindflag, 1},
    {filefield("usejoystick"), kindflag, 1},
    {filefield("mouseunlocked"), kindflag, 1},
    {filefield("interface"), kindflag, 1},
    {filefield("textred"), kindcolour, 1},
    {filefield("textgreen"), kindcolour, 1},
    {filefield("textblue"), kindcolour, 1},
    {filefield("lowtexturedetail"), kindflag, 1},
};
inline constexpr fieldtype movemodefield = {filefield("editormovemode"), kindinteger, 1};
inline constexpr std::array<int, 5> bitdepths = {8, 15, 16, 24, 32};

int isresolutionwidth(int width);  // one of the resolution table's
std::string widthwords();          // "640, 800, 1024 or 1280": the table's widths, for messages and help
std::string heightwords();         // "480, 600, 768 or 960": their heights
std::string bitwords();            // "8, 15, 16, 24 or 32": the bit depths

template <size_t n>
int oneof(const std::array<int, n>& table, int value) {
  for (int v : table)
    if (v == value) return 1;
  return 0;
}

//--------------------------------------------------------------------------- the file as found
enum filestate { statemissing, stateunknown, stateshort, stateolder, statecurrent };

struct filetype {
  std::string path;
  filestate state;
  long long size;  // bytes; -1 when missing
  int version;     // as read; 0 when missing
};

// Where a shown value came from.
enum sourcetype { fromfile, fromdefault, fromff, fromfixed };
const char* sourcename(sourcetype s);
sourcetype fieldsource(const filetype& file, const fieldtype& field);
sourcetype materialsource(const filetype& file, int index);
int loadfile(filetype& file);                // the record as the program loads it; 0 after saying why it could not
std::string describe(const filetype& file);  // one sentence on the file and what the program makes of it

//--------------------------------------------------------------------------- help
const char* toolhelptext();                     // the tool's own, for --help
const char* helpfor(std::string_view command);  // a command's; null for a command there is not
int ishelpoption(std::string_view argument);    // --help, -h, and on Windows /? and /help
const char* startedalonetext();                 // what it says on a console of its own (opened from Explorer)

//--------------------------------------------------------------------------- output
// Formatted as printf formats, to standard output or standard error: on a console as the
// characters they are (names in any script), else as UTF-8 bytes.
void printout(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
int outputerror();                   // the error of the first write to standard output that failed; 0 when none did
std::string floattext(float value);  // shortest text that reads back as the same float
std::string jsonstring(std::string_view s);
std::string materialname(int index);  // "materialcolor[index]"
void showtext(const filetype& file);
void showjson(const filetype& file);
