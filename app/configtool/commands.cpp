// commands.cpp: vantorel-config, the command-line companion of the setup program. It shows, checks, edits and
// resets "hwconfig.cfg" through the framework's own loadconfigfrom and saveconfigto, so it reads and writes the
// file exactly as the program does.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/configtool/configtool.h"
#include "platform/platform.h"

#ifndef VANTOREL_GAME_FOLDER
// Path from this tool's folder to the game folder, which a build may define differently. With the
// default, a tool in /usr/bin looks for /usr/bin/../lib/vantorel/vantorel-setup. It must be a
// string literal, because findgamefile pastes it between two others.
#define VANTOREL_GAME_FOLDER "../lib/vantorel"
#endif
#ifndef VANTOREL_VERSION
#define VANTOREL_VERSION "unknown"
#endif

namespace {

//--------------------------------------------------------------------------- check
std::vector<std::string> problems(const filetype& file) {
  // Judges the global record, so the file must have been loaded first, as runcheck does. The
  // reasons come back in the order they are found, and an empty list is what makes a file sound.
  std::vector<std::string> found;
  auto add = [&](const std::string& s) { found.push_back(s); };
  if (file.state == statemissing) return {"no such file"};
  if (file.version != configversion) add("version " + std::to_string(file.version) + ", not 4");
  if (file.size != configfilesize)
    add(std::to_string(file.size) + " bytes, a version-4 file has " + std::to_string(configfilesize));
  if (file.version != configversion) return found;  // the values shown would be defaults, not the file's
  if (!isresolutionwidth(config.width)) add("width " + std::to_string(config.width) + " is not " + widthwords());
  // The height is compared only when heightforwidth knows the width, so a bad width is reported
  // once and not a second time through its height. For 800 x 480 the line reads: height 480 does
  // not go with width 800 (600).
  if (heightforwidth(config.width) && config.height != heightforwidth(config.width))
    add("height " + std::to_string(config.height) + " does not go with width " + std::to_string(config.width) + " (" +
        std::to_string(heightforwidth(config.width)) + ")");
  if (!oneof(bitdepths, config.bits)) add("bits " + std::to_string(config.bits) + " is not " + bitwords());
  for (const auto& field : recordfields) {
    if (field.kind == kindflag && *field.file->integer != 0 && *field.file->integer != 1)
      add(std::string(field.file->name) + " is " + std::to_string(*field.file->integer) + ", not 0 or 1");
    // The range test is written as a negated "inside" and not as "below 0 or above 1", because
    // every comparison with a NaN is false: this way a NaN is reported too.
    if (field.kind == kindcolour && !(*field.file->real >= 0.0f && *field.file->real <= 1.0f))
      add(std::string(field.file->name) + " is " + floattext(*field.file->real) + ", not 0 to 1");
  }
  // A short file spoils a run of material colours at once: one line names the first and the count.
  int badmaterials = 0, firstbad = -1;
  for (int i = 0; i < 96; i++) {
    // A NaN fails both comparisons and is counted as bad. Missing bytes read as 0xFF, and four of
    // them make a NaN. A version-4 file cut to 256 bytes has 56 bytes before the colours and so 50
    // whole entries; entries 50 to 95 are bad, reported as 46 with entry 50 named.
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
  // Without this test an empty value would pass as 0: strtol and strtof convert nothing, leave end
  // at the start of the text, and the character there is already the final zero.
  if (text.empty()) return 0;
  // The loop variable is unsigned because isspace is undefined for negative values, which the
  // bytes of non-ASCII text are where plain char is signed.
  for (unsigned char c : text)
    if (isspace(c)) return 0;
  return 1;
}

// Returns 1 and sets value, or returns 0 and leaves value as it was. The whole text must be one
// decimal number that fits an int.
int parseinteger(const std::string& text, int& value) {
  if (!numbertext(text)) return 0;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // Text left over, as in "800x", shows in *end, and a number too big for long shows in errno. The
  // int limits matter where long has 64 bits: 3000000000 converts without an error there but would
  // not survive the cast.
  if (*end || errno || v < INT_MIN || v > INT_MAX) return 0;
  value = static_cast<int>(v);
  return 1;
}

int parsefloat(const std::string& text, float& value) {
  if (!numbertext(text)) return 0;
  errno = 0;
  char* end = nullptr;
  float v = strtof(text.c_str(), &end);
  // strtof also accepts words such as "nan" and "inf" without setting errno, so finiteness is
  // tested separately. Callers can then use plain range comparisons on the result.
  if (*end || errno || !std::isfinite(v)) return 0;
  value = v == 0.0f ? 0.0f : v;  // "-0" is written as 0, not as the bytes of minus zero
  return 1;
}

// One checked change, held back until the file is loaded. field points at the table entry itself,
// so two changes to the same field have equal pointers. A colour fills real; the other settable
// kinds fill integer.
struct assignmenttype {
  const fieldtype* field;
  int integer;
  float real;
};

// The name must match exactly, including case. The loop goes by reference because the address
// returned has to be that of the table entry, not of a copy that ends with the loop. The editor
// mode is kept outside the table and is compared last.
const fieldtype* findfield(std::string_view name) {
  for (const auto& field : recordfields)
    if (name == field.file->name) return &field;
  if (name == movemodefield.file->name) return &movemodefield;
  return nullptr;
}

// Always returns 0, so a parsing function can report and fail in one statement. Callers that owe
// an exit status put exitusage after a comma instead. The message may quote what the user typed
// and therefore goes through printablename. A null command points to the general help, any other
// to that command's own.
int usageerror(const std::string& message, const char* command) {
  printerror("%s: %s\nTry '%s %s--help'.\n", program, printablename(message).c_str(), program,
             command ? (std::string(command) + " ").c_str() : "");
  return 0;
}

// Checks one FIELD=VALUE; returns 0 after a message on stderr.
int parseassignment(const std::string& text, assignmenttype& out) {
  // The split is at the first '=', so a later one belongs to the value: "a=b=c" gives the name "a"
  // and the value "b=c". parsearguments passes on only texts that hold an '='.
  size_t equals = text.find('=');
  std::string name = text.substr(0, equals), value = text.substr(equals + 1);
  out.field = findfield(name);
  if (!out.field)
    return usageerror("unknown field '" + name +
                          "'; the fields are width, fullscreen, mouseunlocked, sound, interface, textred, "
                          "textgreen, textblue, lowtexturedetail, bits, usejoystick and editormovemode",
                      "set");
  // Refused before the value is looked at, so that "height=600" gets the advice to set the width
  // and not a complaint about the number.
  if (!out.field->settable) {
    if (out.field->kind == kindheight) return usageerror("height follows width; set width instead", "set");
    return usageerror("'" + name + "' is carried through the file and cannot be set", "set");
  }
  std::string bad = "bad value for " + name + ": '" + value + "'";
  switch (out.field->kind) {
    case kindwidth:
      // The table test comes second because out.integer holds the typed number only after
      // parseinteger has succeeded.
      if (!parseinteger(value, out.integer) || !isresolutionwidth(out.integer))
        return usageerror(bad + "; a width is " + widthwords(), "set");
      return 1;
    case kindbits:
      if (!parseinteger(value, out.integer) || !oneof(bitdepths, out.integer))
        return usageerror(bad + "; bits is " + bitwords(), "set");
      return 1;
    case kindflag:
      // Compared as text and not as a number, so "01" and "+1" are refused, and the single digit
      // left converts by subtracting '0'.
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
    case kindheight:
    case kindmaterial:
      break;
  }
  return 0;
}

// Writes straight into the loaded record, so it has to run after loadfile: loading starts by
// resetting most of the record and would undo the change.
void apply(const assignmenttype& a) {
  // Which pointer of the table entry is set decides the member used; this has to agree with the
  // member that parseassignment filled for the field's kind.
  if (a.field->file->real)
    *a.field->file->real = a.real;
  else
    *a.field->file->integer = a.integer;
  // Height cannot be set by itself, so this keeps the pair matched: width=1024 also stores 768.
  // The lookup finds a height because parseassignment let only listed widths through.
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
  folder.erase(folder.rfind('/'));
  for (std::string candidate : {folder + "/vantorel-setup" VANTOREL_PROGRAM_SUFFIX,
                                folder + "/" VANTOREL_GAME_FOLDER "/vantorel-setup" VANTOREL_PROGRAM_SUFFIX}) {
    std::string installed = absolutepath(candidate.c_str());
    fileinfo info;
    if (installed.empty() || !lookupfile(installed.c_str(), info) || info.kind != kindregular) continue;
    installed.erase(installed.rfind('/'));
    std::string game = findgamefolder(installed.c_str(), "vantorel");
    if (game.empty()) {
      printerror("%s: no default FILE: %s is not writable and %s\n", program,
                 printablename(nativepath(installed)).c_str(), noplayerdatafolderwords());
      return "";
    }
    if (forwriting ? !preparegamefolder(game.c_str(), installed.c_str(), program)
                   : !checkgamefolder(game.c_str(), installed.c_str(), program))
      return "";
    return nativepath(game + "/" + configfilename);
  }
  const std::string here = printablename(nativepath(folder));
  if (std::string_view(VANTOREL_GAME_FOLDER) == ".")
    printerror("%s: no vantorel-setup%s found beside %s, so there is no default FILE; name it\n", program,
               VANTOREL_PROGRAM_SUFFIX, here.c_str());
  else
    printerror("%s: no vantorel-setup found beside %s or in %s/%s, so there is no default FILE; name it\n", program,
               here.c_str(), here.c_str(), VANTOREL_GAME_FOLDER);
  return "";
}

//--------------------------------------------------------------------------- commands
struct argumentstype {
  // The name as typed, meaningful only when havefile is 1; otherwise runcommand looks for the
  // default file.
  std::string file;
  int havefile = 0;
  int json = 0;
  int help = 0;
  // Raw FIELD=VALUE texts in the order given. runset checks them, so a wrong field or value is
  // found only after the whole command line has been split up.
  std::vector<std::string> assignments;
};

// Options, assignments (set only) and at most one FILE; returns 0 after a usage message.
int parsearguments(const char* command, int argc, char** argv, argumentstype& out) {
  int optionsdone = 0;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    if (!optionsdone && a == "--") {
      optionsdone = 1;
    } else if (!optionsdone && ishelpoption(a)) {
      out.help = 1;
    } else if (!optionsdone && a == "--json" && std::string_view(command) == "show") {
      out.json = 1;
    } else if (!optionsdone && a.size() > 1 && a[0] == '-') {
      return usageerror("unknown option '" + a + "'", command);
    } else if (!optionsdone && std::string_view(command) == "set" && a.find('=') != std::string::npos) {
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

// Describes and does not judge: odd values still end in success, and only a file that loadfile
// turns down gives a failure status.
int runshow(filetype& file, const argumentstype& args) {
  if (!loadfile(file)) return exitfile;
  if (args.json)
    showjson(file);
  else
    showtext(file);
  return exitok;
}

int runcheck(filetype& file) {
  if (!loadfile(file)) return exitfile;
  auto found = problems(file);
  if (found.empty()) {
    printout("%s: sound version-4 file\n", printablename(file.path).c_str());
    return exitok;
  }
  // The reasons are the result of the command and go to standard output. Only the path needs
  // escaping, since problems builds its lines from numbers and the table's own names.
  for (const auto& p : found) printout("%s: %s\n", printablename(file.path).c_str(), p.c_str());
  return exitfile;
}

// The two material colours as every load of a version-4 file sets them, so that a file the tool makes is
// one that the setup program writes back unchanged.
void fixmaterialcolor() {
  // The initial table holds 0.99 in both places. Written out like that, the file would be changed
  // by the next load and save even if the user altered nothing.
  materialcolor[24] = 0.9f;
  materialcolor[25] = 0.65f;
}

// The order is check everything, load, change, save. A bad or repeated assignment ends the command
// before the file is even read, and fields not named keep what the load gave them. An older
// version is written back as version 4.
int runset(filetype& file, const argumentstype& args) {
  std::vector<assignmenttype> changes;
  for (const auto& text : args.assignments) {
    assignmenttype a{};
    if (!parseassignment(text, a)) return exitusage;
    // Comparing table pointers is enough to find a repeat, since findfield returns the same
    // address for the same name.
    for (const auto& earlier : changes)
      if (earlier.field == a.field)
        return usageerror(std::string(a.field->file->name) + " is given twice; give each field once", "set"), exitusage;
    changes.push_back(a);
  }
  if (!loadfile(file)) return exitfile;
  // Nothing of a missing file or one of an unknown version is kept: it starts as reset writes it.
  if (file.state == statemissing || file.state == stateunknown) fixmaterialcolor();
  for (const auto& a : changes) apply(a);
  return saveconfigto(file.path.c_str(), program) ? exitok : exitfile;
}

int runreset(filetype& file) {
  // A null path makes the loader set its defaults and then stop, as there is nothing to open. It
  // does not touch lowtexturedetail, materialcolor or editormovemode, so this relies on no file
  // having been loaded earlier in the run.
  loadconfigfrom(nullptr);  // the defaults; the rest of the record still holds its initial values
  fixmaterialcolor();
  return saveconfigto(file.path.c_str(), program) ? exitok : exitfile;
}

// argv starts after the command's name, which must be one that helpfor knows.
int runcommand(const char* command, int argc, char** argv) {
  argumentstype args;
  if (!parsearguments(command, argc, argv, args)) return exitusage;
  // Comes before the test for missing assignments, so "set --help" works without any.
  if (args.help) {
    printout("%s", helpfor(command));
    return exitok;
  }
  std::string_view name = command;
  if (name == "set" && args.assignments.empty())
    return usageerror("set needs at least one FIELD=VALUE", command), exitusage;
  filetype file;
  file.path = args.havefile ? args.file : findgamefile(name == "set" || name == "reset");
  if (file.path.empty()) return exitfile;
  if (name == "show") return runshow(file, args);
  if (name == "check") return runcheck(file);
  if (name == "set") return runset(file, args);
  return runreset(file);
}

// Output that never reached its reader (a full disk, a pipe closed early) is a failure, not a success.
int finishoutput(int status) {
  errno = 0;
  int error = fflush(stdout) == 0 && !ferror(stdout) ? 0 : errno ? errno : EIO;
  if (!error) error = outputerror();
  if (!error) return status;
  if (quietonclosedpipe(stdout)) return status == exitusage ? exitusage : exitfile;
  printerror("%s: cannot write the output: %s\n", program, strerror(error));
  return status == exitusage ? exitusage : exitfile;
}

int runtool(int argc, char** argv) {
  if (argc < 2 && holdownconsole(startedalonetext())) return exitusage;
  if (argc < 2) return usageerror("no command given", nullptr), exitusage;
  std::string_view first = argv[1];
  if (ishelpoption(first)) return printout("%s", toolhelptext()), exitok;
  if (first == "--version") return printout("%s %s\n", program, VANTOREL_VERSION), exitok;
  if (first == "help") {
    if (argc == 2) return printout("%s", toolhelptext()), exitok;
    const char* text = helpfor(argv[2]);
    if (!text || argc > 3) return usageerror("help takes one command: show, set, reset or check", nullptr), exitusage;
    return printout("%s", text), exitok;
  }
  if (!helpfor(first)) return usageerror("unknown command '" + std::string(first) + "'", nullptr), exitusage;
  return runcommand(argv[1], argc - 2, argv + 2);
}

}  // namespace

// A reader that goes away early (show | head) is an output that cannot be written, reported as
// such with status 1, not a death by SIGPIPE. The arguments are taken in UTF-8 as typed, which
// on Windows main's own are not.
int main(int argc, char** argv) {
  nameprogram(program, nullptr, nullptr);
  ignoreclosedpipes();
  std::vector<std::string> arguments = programarguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return finishoutput(runtool(static_cast<int>(arguments.size()), pointers.data()));
}
