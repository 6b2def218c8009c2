// folder.cpp: the program's working directory is its game folder: the folder that holds it while
// the settings can be kept there, else the player's own folder under the XDG data home, with the
// installed data files linked into it.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

// The settings can be kept in a folder the user may write into, or in a settings file there that
// is a regular file the user may write (an administrator's shared file: the save writes over it).
bool keepsettingsin(const std::string& folder) {
  if (maywritefolder(folder.c_str())) return true;
  std::string settings = folder + "/" + configfilename;
  fileinfo info;
  return lookupname(settings.c_str(), info) && info.kind == kindregular && maywritefile(settings.c_str());
}

int (*playerfile)(const char* name) = nullptr;  // see setplayerfiles

// Entries of the installed folder that belong to the player or are not data: the settings (and
// the temporary files of a save), screenshots, programs, hidden entries, and the licence that the
// Windows packages put beside the programs for the player to read.
bool ownedbyplayer(const std::string& folder, const char* name) {
  if (name[0] == '.' || strcmp(name, "licence.txt") == 0) return true;
  if (strncmp(name, configfilename, strlen(configfilename)) == 0) return true;
  if (playerfile && playerfile(name)) return true;
  fileinfo info;
  std::string path = folder + "/" + name;
  if (!lookupfile(path.c_str(), info)) return true;  // a dangling entry offers nothing to link to
  return info.program;
}

// One line for what stood in the way of the game folder: the system's reason, or its error.
void saysfolder(const char* program, const std::string& game, const folderreport& report) {
  sayerror("%s: cannot %s the game folder %s: %s\n", program, report.failed, printablename(nativepath(game)).c_str(),
           report.why.empty() ? strerror(report.error ? report.error : EIO) : printablename(report.why).c_str());
}

// Every name the game folder will hold, the settings first, fits in a path the system takes: a
// start that would make the folders and then fail to name a file in them refuses before it makes one.
bool namesfit(const std::string& game, const std::string& installed, const char* program) {
  std::vector<std::string> names = {configfilename};
  folderreader folder;
  if (openfolderreader(folder, installed.c_str())) {
    while (const char* name = nextfolderentry(folder))
      if (!ownedbyplayer(installed, name)) names.push_back(name);
    closefolderreader(folder);
  }
  for (const auto& name : names) {
    fileinfo info;
    if (lookupname((game + "/" + name).c_str(), info) || errno != ENAMETOOLONG) continue;
    sayerror("%s: cannot use the game folder %s: %s (for %s in it)\n", program, printablename(nativepath(game)).c_str(),
             strerror(ENAMETOOLONG), printablename(name).c_str());
    return false;
  }
  return true;
}

// Links every data file and folder of installed that game lacks, in the working directory, which
// is the game folder entered. A link that cannot be made is said in one line; in a folder this start
// made, it ends the start.
bool linkinstalled(const std::string& game, const std::string& installed, const char* program, bool fresh) {
  folderreader folder;
  if (!openfolderreader(folder, installed.c_str()))
    return true;  // nothing to link: the data is missing, as anywhere else
  bool linked = true;
  while (const char* name = nextfolderentry(folder)) {
    if (ownedbyplayer(installed, name)) continue;
    std::string link = game + "/" + name, target = installed + "/" + name, why;
    if (linkdata(name, target.c_str(), why, link.c_str())) continue;
    (fresh ? sayerror : saywarning)("%s: %s\n", program, printablename(why).c_str());
    linked = false;
  }
  closefolderreader(folder);
  return linked || !fresh;
}

// The links a start put in the folder it made (the working directory), before the folder goes.
void removelinks() {
  folderreader folder;
  if (!openfolderreader(folder, ".")) return;
  while (const char* name = nextfolderentry(folder)) {
    fileinfo info;
    if (lookupname(name, info) && info.kind == kindlink) removefile(name);
  }
  closefolderreader(folder);
}

// Makes and checks the game folder, then links the installed data into it from inside: the folder
// is entered as it was judged, and the start ends in it. 1 there; 0 after one line on stderr, with
// nothing made and the working directory as it was.
int enterpreparedgamefolder(const std::string& game, const std::string& installed, const char* program) {
  if (!namesfit(game, installed, program)) return 0;
  std::vector<std::string> made;
  folderreport report;
  if (!makeplayerfolders(game.c_str(), made, report)) return saysfolder(program, game, report), 0;
  const lookupfolder back = openlookupfolder(".");
  bool ready = useplayerfolder(game.c_str(), 1, report);
  if (!ready) saysfolder(program, game, report);
  if (ready && !linkinstalled(game, installed, program, !made.empty())) {
    if (!made.empty()) removelinks();
    ready = false;
  }
  if (ready) removegonedata(installed.c_str());
  if (!ready) {
    enterfolder(back);
    removefolders(made);
  }
  closelookupfolder(back);
  return ready;
}

}  // namespace

void setplayerfiles(int (*isplayerfile)(const char* name)) {
  playerfile = isplayerfile;
}

// An installed program keeps the settings in the player's folder whoever may write its own (an
// administrator's start too); one unpacked into a folder the player may write keeps them beside it.
std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && !isinstalledfolder(programfolder) && keepsettingsin(programfolder))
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
  const lookupfolder back = openlookupfolder(".");
  int ready = enterpreparedgamefolder(game, installed, program);
  if (ready) enterfolder(back);
  closelookupfolder(back);
  return ready;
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
  return enterpreparedgamefolder(game, installed, program.c_str());
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(runningprogrampath().c_str(), argv0, name);
}
