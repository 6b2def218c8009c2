// folder.cpp: the program's working directory is its game folder: the folder that holds it while
// the settings can be kept there, else the player's own folder under the XDG data home, with the
// installed data files linked into it.
#include <cerrno>
#include <cstring>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

namespace {

// A path as started: only a name with a folder in it says where the program lies.
std::string resolvedpath(const char* path) {
  if (!path) return {};
  bool hasfolder = false;
  for (const char* c = path; *c; c++) hasfolder = hasfolder || ispathseparator(*c);
  return hasfolder ? absolutepath(path) : std::string();
}

int (*playerfile)(const char* name) = nullptr;  // see setplayerfiles

// The names of the installed folder that belong to the player or are not data: the settings (and
// the temporary files of a save), screenshots, and what the Windows installer puts beside the
// programs, the licence and the uninstaller that Uninstall.exe runs.
int playersown(const char* name) {
  if (strncmp(name, configfilename, strlen(configfilename)) == 0 || strcmp(name, "licence.txt") == 0 ||
      strcmp(name, "Uninstall.dat") == 0)
    return 1;
  return playerfile && playerfile(name) ? 1 : 0;
}

// One line for what stood in the way of the game folder: the system's reason, or its error.
void saysfolder(const char* program, const std::string& game, const folderreport& report) {
  sayerror("%s: cannot %s the game folder %s: %s\n", program, report.failed, printablename(nativepath(game)).c_str(),
           report.why.empty() ? strerror(report.error ? report.error : EIO) : printablename(report.why).c_str());
}

// Makes, checks and enters the game folder with the installed data linked into it; with stay, the
// start ends in it, else in the working directory it started in. 1 ready (a link that could not be
// made in a folder of an earlier start said as a warning); 0 after a line on stderr for each fault,
// with nothing made and the working directory as it was.
int entergame(const std::string& game, const std::string& installed, const char* program, int stay) {
  folderreport report;
  const int ready = entergamefolder(game.c_str(), installed.c_str(), configfilename, playersown, stay, report);
  for (const auto& why : report.unlinked)
    (ready ? saywarning : sayerror)("%s: %s\n", program, printablename(why).c_str());
  if (ready || !report.unlinked.empty()) return ready;
  if (!report.toolong.empty())
    sayerror("%s: cannot use the game folder %s: %s (for %s in it)\n", program, printablename(nativepath(game)).c_str(),
             strerror(ENAMETOOLONG), printablename(report.toolong).c_str());
  else
    saysfolder(program, game, report);
  return 0;
}

}  // namespace

void setplayerfiles(int (*isplayerfile)(const char* name)) {
  playerfile = isplayerfile;
}

// An installed program keeps the settings in the player's folder whoever may write its own (an
// administrator's start too); one unpacked into a folder the player may write keeps them beside it.
std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && !isinstalledfolder(programfolder) && maysavein(programfolder, configfilename))
    return programfolder;
  return playerdatafolder(name);
}

int checkgamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  folderreport report;
  if (useplayerfolder(game.c_str(), 0, report)) return 1;
  saysfolder(program, game, report);
  return 0;
}

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  return entergame(game, installed, program, 0);
}

int changetoprogramfolder(const char* exepath, const char* argv0, const char* name) {
  std::string exe = exepath && *exepath ? std::string(exepath) : resolvedpath(argv0);
  std::string installed = folderof(exe);
  if (installed.empty()) return 1;                   // nowhere known: the program works where it was started
  std::string program = printablename(nameof(exe));  // the name it was installed under, as it may reach a terminal
  std::string game = findgamefolder(installed.c_str(), name);
  if (game.empty()) {
    sayerror("%s: cannot find a folder for the settings: %s is not writable and %s\n", program.c_str(),
             printablename(nativepath(installed)).c_str(), noplayerdatafolderwords());
    return 0;
  }
  if (game == installed) {
    if (changefolder(game.c_str())) return 1;
    sayerror("%s: cannot enter the game folder %s: %s\n", program.c_str(), printablename(nativepath(game)).c_str(),
             strerror(errno));
    return 0;
  }
  return entergame(game, installed, program.c_str(), 1);
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(runningprogrampath().c_str(), argv0, name);
}

std::string enterpicturesfolder(const char* name) {
  const std::string folder = picturesfolder(name);
  const std::string back = folder.empty() ? std::string() : absolutepath(".");
  if (back.empty() || !changefolder(folder.c_str())) return "";
  return back;
}

void leavepicturesfolder(const std::string& back) {
  if (!back.empty()) changefolder(back.c_str());
}
