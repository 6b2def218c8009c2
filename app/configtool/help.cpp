// help.cpp: vantorel-config's help, for the tool and for each of its commands, in the words of
// the system it runs on.
#include <string>
#include <string_view>

#include "app/configtool/configtool.h"

namespace {

// Where the default file lies and what a save refuses, in the words of the system it runs on.
#ifdef _WIN32
#define DEFAULTFILEWORDS                                                                          \
  "FILE defaults to hwconfig.cfg in the game folder of vantorel-setup.exe: %APPDATA%\\Vantorel\n" \
  "for an installed Vantorel Setup; for one unpacked from the zip the folder that holds it\n"     \
  "when you may write there or its hwconfig.cfg, else %APPDATA%\\Vantorel.\n"
// Pasted into toolhelp between other literals, so it has to stay a plain string literal that ends
// its own last line. The doubled backslash prints as \033; a single one would put the ESC
// character itself into the help.
#define SAFESAVEWORDS                                                                          \
  "Files are saved safely: a new file is written beside the old one and takes its place in\n"  \
  "one step, so a failed save leaves the old file as it was. Only a regular file is read or\n" \
  "replaced: never a device (NUL, CON, COM1, ...) or a folder, and a read-only file is left\n" \
  "as it is. File names are printed as typed, with control characters escaped (ESC as\n"       \
  "\\033).\n"
// Stands inside the parentheses of showhelp's sentence on exit status 1, hence no capital, full
// stop or line break.
#define NOTAFILEWORDS "a device, a folder"
// A comma-separated list and not one string: ishelpoption puts it between braces and walks it. The
// slash forms belong to this branch alone, since elsewhere /help is an ordinary absolute path.
#define HELPOPTIONS "--help", "-h", "/?", "/help"
// toolhelp goes straight on with its --version line after this, so the newline at the end has to
// stay.
#define HELPWORDS "  --help, /?  show this help; 'vantorel-config COMMAND --help' for one command\n"
#else
// Puts into words what findgamefolder does: the program's own folder if keepsettingsin accepts it,
// else vantorel under XDG_DATA_HOME, else under .local/share in HOME. A change to that order has
// to be made here too. The code passes over an XDG_DATA_HOME that is not an absolute path.
#define DEFAULTFILEWORDS                                                                        \
  "FILE defaults to hwconfig.cfg in the game folder of vantorel-setup: the folder that holds\n" \
  "it when you may write there or its hwconfig.cfg, else $XDG_DATA_HOME/vantorel\n"             \
  "(~/.local/share/vantorel).\n"
// Both branches have to define the same five macros, because the help strings and ishelpoption use
// them without a further #ifdef.
#define SAFESAVEWORDS                                                                         \
  "Files are saved safely: a new file is written beside the old one and renamed over it,\n"   \
  "so a failed save leaves the old file as it was. Only a regular file, or a symbolic link\n" \
  "to one or to no file yet, is read or replaced: never a FIFO, a device or a folder; a\n"    \
  "link is followed only when it is yours or root's. File names are printed with control\n"   \
  "characters and bytes that are not UTF-8 escaped (ESC as \\033).\n"
#define NOTAFILEWORDS "a FIFO, a device, a folder"
#define HELPOPTIONS "--help", "-h"
// The padding puts 'show' in the same column as in the --version line that follows it in toolhelp.
#define HELPWORDS "  --help     show this help; 'vantorel-config COMMAND --help' for one command\n"
#endif

// What a player who opened the program from Explorer reads before its console closes.
constexpr char startedalonewords[] =
    "vantorel-config is a command-line tool: it shows, checks and changes the settings file of\n"
    "Vantorel Setup. Open a Command Prompt or PowerShell and type\n"
    "\n"
    "  vantorel-config --help\n"
    "\n"
    "for what it can do. To choose the settings in a window, start Vantorel Setup.\n"
    "\n"
    "Press any key to close this window.\n";

// The macros and the quoted lines are joined into one literal before the string is built, so no +
// stands between them. The Windows wording holds %APPDATA%, so this text must be printed through
// %s and never used as a format itself: %A would be taken as a conversion.
const std::string toolhelp =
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
    "\n" DEFAULTFILEWORDS SAFESAVEWORDS
    "An empty FILE (\"\") is bad usage, never the default file.\n"
    "\n"
    "Exit status: 0 success, 1 a file problem, 2 bad usage.\n" HELPWORDS "  --version  show the version\n";

// The marks named here are the words sourcename returns, and "from" and "notanumber" are keys
// showjson writes, so text and code have to change together. The two 'fixed' colours are those
// with index 24 and 25, for which materialsource answers fromfixed in a version-4 file.
const std::string showhelp =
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
    "1 when it cannot be read, is not a regular file (" NOTAFILEWORDS
    ") or the\n"
    "output cannot be written, 2 bad usage.\n";

// The values the tables allow are named from the tables themselves.
const std::string sethelp =
    "Usage: vantorel-config set FIELD=VALUE... [--] [FILE]\n"
    "Change settings and write the file as version 4, the way the setup program saves it.\n"
    "Every value is checked before anything is written; the others keep their values.\n"
    "\n"
    "Fields:\n"
    "  width             " +
    widthwords() + "; also sets height (" + heightwords() +
    "),\n"
    "                    as the setup program does when it exits\n"
    "  fullscreen, mouseunlocked, sound, interface, lowtexturedetail, usejoystick\n"
    "                    0 or 1\n"
    "  textred, textgreen, textblue\n"
    "                    the colour of the interface text, each from 0 to 1\n"
    "  bits              bits per pixel: " +
    bitwords() +
    "\n"
    "  editormovemode    a whole number\n"
    "\n"
    "Numbers are written without spaces (' 800' and '800 ' are refused alike); -0 is\n"
    "written as 0. Each field is given at most once.\n"
    "A missing FILE, or one of an unknown version, starts from the defaults as reset writes\n"
    "them. An argument after -- is the FILE even if it holds '='.\n"
    "Exit status: 0 written, 1 the file cannot be read or saved, 2 bad usage or a bad value.\n";

// Only the size and the bit depth are taken from configdefaults. The other defaults, and 0.9 and
// 0.65, are typed in by hand, so a change to them must be repeated in this text.
const std::string resethelp =
    "Usage: vantorel-config reset [FILE]\n"
    "Write the default settings as a version-4 file: " +
    std::to_string(configdefaults.width) + "x" + std::to_string(configdefaults.height) + ", " +
    std::to_string(configdefaults.bits) +
    " bits, windowed, sound,\n"
    "joystick, unlocked mouse and interface on, white text, full texture detail, the initial\n"
    "material colours and editor mode 0. Material colours 24 and 25 are written as 0.9 and\n"
    "0.65, the values every version-4 file gets on loading, so the setup program leaves the\n"
    "file as it is when nothing is changed.\n"
    "Exit status: 0 written, 1 the file cannot be saved, 2 bad usage.\n";

// widthwords and bitwords are called while this string is initialised, and the order of such
// initialisers across source files is not fixed. The tables they read therefore have to be
// constants that need no run-time set-up.
const std::string checkhelp =
    "Usage: vantorel-config check [FILE]\n"
    "Exit 0 and say so when FILE is a sound version-" +
    std::to_string(configversion) + " file: exactly " + std::to_string(configfilesize) + " bytes, version " +
    std::to_string(configversion) +
    ", a\n"
    "width of " +
    widthwords() + " with its height, bits " + bitwords() +
    ", every flag 0 or\n"
    "1 and every colour a number from 0 to 1. Otherwise print each reason and exit 1.\n"
    "Exit status: 0 sound, 1 not sound, missing, unreadable, not a regular file or the\n"
    "output cannot be written, 2 bad usage.\n";

}  // namespace

// The pointer leads into a string of static storage: the caller must not free it. The same holds
// for what helpfor returns.
const char* toolhelptext() {
  return toolhelp.c_str();
}

// The whole name has to match, in lower case: 'Show' and 'sh' find nothing.
const char* helpfor(std::string_view command) {
  if (command == "show") return showhelp.c_str();
  if (command == "set") return sethelp.c_str();
  if (command == "reset") return resethelp.c_str();
  if (command == "check") return checkhelp.c_str();
  // Also the answer for 'help' and for an empty name, so the caller has to test for null before
  // printing.
  return nullptr;
}

// Compares the whole argument, so '--help=show' and '--HELP' do not count.
int ishelpoption(std::string_view argument) {
  for (std::string_view option : {HELPOPTIONS})
    if (argument == option) return 1;
  return 0;
}

// A constant array, not a std::string, so it needs no set-up at start. Its last line asks for a
// key, so whoever prints it has to wait for one.
const char* startedalonetext() {
  return startedalonewords;
}
