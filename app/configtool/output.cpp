// output.cpp: vantorel-config's values as text, and the settings shown as text or as JSON.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/configtool/configtool.h"
#include "platform/platform.h"

//--------------------------------------------------------------------------- writing
namespace {

// The errno value of the first printout that failed, 0 while all went well. Failures on stderr are
// not kept here.
int firstoutputerror = 0;

// Returns 0 or a nonzero error number. It uses up the arguments, but va_end stays with the caller
// that started them.
int writeformatted(FILE* stream, const char* format, va_list arguments) {
  const std::string text = formattedtext(format, arguments);
  // Cleared so that an older, unrelated error is not reported as the reason; if the write fails
  // without setting errno, EIO stands in below.
  errno = 0;
  if (writetext(stream, text)) return 0;
  return errno ? errno : EIO;
}

}  // namespace

// Does not tell its caller of a failure, so the show functions can print piece by piece and the
// result is asked for once, through outputerror.
void printout(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int error = writeformatted(stdout, format, arguments);
  va_end(arguments);
  if (error && !firstoutputerror) firstoutputerror = error;
}

// The result is dropped, as there is nowhere left to report it. errno is reset on the way, so a
// caller that needs it must pass it in the arguments, as loadfile does with strerror, and not read
// it afterwards.
void printerror(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  writeformatted(stderr, format, arguments);
  va_end(arguments);
}

// Covers only what printout has tried so far, so ask after the last piece of output.
int outputerror() {
  return firstoutputerror;
}

//--------------------------------------------------------------------------- values as text
// Shortest text that reads back as the same float; NaN and infinities also show their bits.
std::string floattext(float value) {
  char text[64];
  if (!std::isfinite(value)) {
    // The bits tell one NaN from another: a float made of four 0xFF bytes shows as 'nan (bits
    // FFFFFFFF)'.
    snprintf(text, sizeof text, "%s (bits %08X)",
             std::isnan(value) ? "nan"
             : value > 0       ? "inf"
                               : "-inf",
             static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
    return text;
  }
  // to_chars writes no terminating zero, so one byte is held back for it. Unlike printf it ignores
  // the locale: the decimal point is never a comma.
  auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = 0;
  return text;
}

// JSON has no NaN or infinity, hence null; showjson lists the names of such fields under
// "notanumber".
static std::string jsonfloat(float value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = 0;
  return text;
}

// The code point of a well-formed UTF-8 sequence of length bytes.
static unsigned codepoint(std::string_view s, size_t length) {
  // Where char is signed, a byte such as 0xC3 would be negative and spoil the masks and shifts.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (length == 1) return byte(0);
  // Drops the length marker of the first byte: the mask is 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  unsigned c = byte(0) & (0x7F >> length);
  for (size_t i = 1; i < length; i++) c = c << 6 | (byte(i) & 0x3F);
  return c;
}

// What a terminal or an editor showing the document would obey rather than show: the C0 and C1
// controls, DEL, the line and paragraph separators and the bidirectional controls (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
static bool escapedinjson(unsigned c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A JSON string of any bytes: UTF-8 as it stands, controls (escapedinjson), quotes and
// backslashes escaped, and every byte that is not part of well-formed UTF-8 written as \ufffd.
std::string jsonstring(std::string_view s) {
  std::string out = "\"";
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
    } else if (escapedinjson(codepoint(s.substr(i), length))) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", codepoint(s.substr(i), length));
      out += escape;
    } else {
      out.append(s.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

// Text lines, "notanumber" and "from" share this spelling, so a name found in one can be looked up
// in the other.
std::string materialname(int index) {
  return "materialcolor[" + std::to_string(index) + "]";
}

//--------------------------------------------------------------------------- show
namespace {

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

// A value read from the file gets no mark, and so no padding after it either.
void showline(const std::string& name, const std::string& value, sourcetype source) {
  if (source == fromfile)
    printout("%-20s %s\n", name.c_str(), value.c_str());
  else
    printout("%-20s %-24s %s\n", name.c_str(), value.c_str(), sourcename(source));
}

// A field has either real or integer set; with real null, integer is followed without a test.
std::string fieldtext(const fieldtype& field) {
  return field.file->real ? floattext(*field.file->real) : std::to_string(*field.file->integer);
}

}  // namespace

// The values come from the loaded record and file only describes their origin, so loadfile must
// have succeeded for this same file first.
void showtext(const filetype& file) {
  printout("%-20s %s\n", "file", printablename(file.path).c_str());
  // loadfile leaves the size at -1 for a missing file.
  if (file.size >= 0) printout("%-20s %lld bytes\n", "size", file.size);
  if (file.state != statemissing) printout("%-20s %d\n", "version", file.version);
  printout("%-20s %s\n", "state", describe(file).c_str());
  printout("\n");
  for (const auto& field : recordfields) showline(field.file->name, fieldtext(field), fieldsource(file, field));
  for (int i = 0; i < 96; i++) showline(materialname(i), floattext(materialcolor[i]), materialsource(file, i));
  showline(movemodefield.file->name, fieldtext(movemodefield), fieldsource(file, movemodefield));
  printout(
      "\nunmarked: read from the file; default: not in the file; 0xFF: past the end of the file; fixed: set on every "
      "load of a version-4 file\n");
}

void showjson(const filetype& file) {
  printout("{\n  \"file\": %s,\n", jsonstring(file.path).c_str());
  printout("  \"exists\": %s,\n", file.state == statemissing ? "false" : "true");
  if (file.size >= 0)
    printout("  \"size\": %lld,\n  \"version\": %d,\n", file.size, file.version);
  else
    printout("  \"size\": null,\n  \"version\": null,\n");
  printout("  \"state\": \"%s\",\n  \"note\": %s,\n", statename(file.state), jsonstring(describe(file)).c_str());
  printout("  \"config\": {");
  // Empty before the first entry and a comma from then on, since JSON allows none after the last.
  const char* comma = "";
  for (const auto& field : recordfields) {
    printout("%s\n    \"%s\": %s", comma, field.file->name,
             field.file->real ? jsonfloat(*field.file->real).c_str() : std::to_string(*field.file->integer).c_str());
    comma = ",";
  }
  printout("\n  },\n  \"materialcolor\": [");
  for (int i = 0; i < 96; i++) printout("%s%s", i ? ", " : "", jsonfloat(materialcolor[i]).c_str());
  // Stands beside "config" and not in it, because movemodefield is not among recordfields.
  printout("],\n  \"editormovemode\": %d,\n", editormovemode);
  // Floats that are not numbers show as null above; they are named here.
  std::vector<std::string> notanumber;
  // Has to use the same test as jsonfloat, or a null would go unnamed.
  for (const auto& field : recordfields)
    if (field.file->real && !std::isfinite(*field.file->real)) notanumber.push_back(field.file->name);
  for (int i = 0; i < 96; i++)
    if (!std::isfinite(materialcolor[i])) notanumber.push_back(materialname(i));
  printout("  \"notanumber\": [");
  for (size_t i = 0; i < notanumber.size(); i++) printout("%s%s", i ? ", " : "", jsonstring(notanumber[i]).c_str());
  printout("],\n  \"from\": {");
  comma = "";
  for (const auto& field : recordfields) {
    printout("%s\n    \"%s\": \"%s\"", comma, field.file->name, sourcename(fieldsource(file, field)));
    comma = ",";
  }
  // Each entry brings its comma in front, which relies on recordfields having written at least one
  // before.
  for (int i = 0; i < 96; i++)
    printout(",\n    \"%s\": \"%s\"", materialname(i).c_str(), sourcename(materialsource(file, i)));
  printout(",\n    \"%s\": \"%s\"\n  }\n}\n", movemodefield.file->name, sourcename(fieldsource(file, movemodefield)));
}
