// folder.cpp: the program's working directory is its game folder: the folder that holds it while
// the settings can be kept there, else the player's own folder under the XDG data home, with the
// installed data files linked into it.
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace {

// Where the last folder of a path ends; npos when the path names no folder.
size_t lastseparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; i--)
    if (ispathseparator(path[i - 1])) return i - 1;
  return std::string::npos;
}

// The folder part of a path to a file; empty when the path names no folder.
std::string folderof(const std::string& path) {
  size_t slash = lastseparator(path);
  if (slash == std::string::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  size_t slash = lastseparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
  return lookupname(settings.c_str(), info) == 0 && info.kind == kindregular && maywritefile(settings.c_str());
}

// "scsht*.bmp": the screenshots a program saves.
bool isscreenshotname(const char* name) {
  const size_t length = strlen(name);
  return length >= 9 && strncmp(name, "scsht", 5) == 0 && strcmp(name + length - 4, ".bmp") == 0;
}

// Entries of the installed folder that belong to the player or are not data: the settings (and
// the temporary files of a save), screenshots, programs, hidden entries.
bool ownedbyplayer(const std::string& folder, const char* name) {
  if (name[0] == '.') return true;
  if (strncmp(name, configfilename, strlen(configfilename)) == 0) return true;
  if (isscreenshotname(name)) return true;
  fileinfo info;
  std::string path = folder + "/" + name;
  if (lookupfile(path.c_str(), info) != 0) return true;  // a dangling entry offers nothing to link to
  return info.program;
}

// The folders on the way to folder that do not exist yet, the outermost first, and the nearest
// one that does, in above; 0 or the error met (ENOTDIR where a file stands in the way).
int missingfolders(const std::string& folder, std::vector<std::string>& missing, std::string& above, fileinfo& info) {
  for (std::string at = folder;;) {
    int error = lookupfile(at.c_str(), info);
    if (!error) {
      above = at;
      return info.kind == kindfolder ? 0 : ENOTDIR;
    }
    if (error != ENOENT) return error;
    missing.insert(missing.begin(), at);
    std::string parent = folderof(at);
    if (parent.empty() || parent == at) return ENOENT;
    at = parent;
  }
}

// Removes the folders a start made, the innermost first, when the start cannot go on.
void removefolders(const std::vector<std::string>& made) {
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) removefolder(folder->c_str());
}

// mkdir -p with mode 0700 for every folder it makes, whatever the umask, and only where the system
// lets this user make folders of their own below the nearest one that exists. made lists what it
// made; 1 ready, 0 with one line on stderr and nothing left made.
int makefolders(const std::string& folder, std::vector<std::string>& made, const char* program) {
  std::vector<std::string> missing;
  std::string above, why;
  fileinfo info{};
  int error = missingfolders(folder, missing, above, info);
  if (!error && !missing.empty() && !maymakefoldersbelow(above.c_str(), info, why)) {
    fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, printablename(folder).c_str(),
            printablename(why).c_str());
    return 0;
  }
  for (size_t i = 0; i < missing.size() && !error; i++) {
    error = makefolder(missing[i].c_str());
    if (!error) made.push_back(missing[i]);
    if (error == EEXIST) error = 0;  // another start made it at the same moment
  }
  if (!error) return 1;
  fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, printablename(folder).c_str(), strerror(error));
  removefolders(made);
  made.clear();
  return 0;
}

// The links the player's folder got to installed data that an update has since taken away point
// at nothing: they go. Nothing else in the player's folder is touched.
void removegonelinks(const std::string& game, const std::string& installed) {
  folderreader folder;
  if (!openfolderreader(folder, game.c_str())) return;
  while (const char* name = nextfolderentry(folder)) {
    std::string link = game + "/" + name, target;
    fileinfo info;
    if (lookupname(link.c_str(), info) != 0 || info.kind != kindlink) continue;
    if (readlinktarget(link.c_str(), target) != 0 || target != installed + "/" + name) continue;
    if (lookupfile(link.c_str(), info) == ENOENT) removefile(link.c_str());
  }
  closefolderreader(folder);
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
    if (lookupname((game + "/" + name).c_str(), info) != ENAMETOOLONG) continue;
    fprintf(stderr, "%s: cannot use the game folder %s: %s (for %s in it)\n", program, printablename(game).c_str(),
            strerror(ENAMETOOLONG), printablename(name).c_str());
    return false;
  }
  return true;
}

// Links every data file and folder of installed that game lacks. A link that cannot be made is
// said in one line; in a folder this start made, it ends the start.
bool linkinstalled(const std::string& game, const std::string& installed, const char* program, bool fresh) {
  folderreader folder;
  if (!openfolderreader(folder, installed.c_str()))
    return true;  // nothing to link: the data is missing, as anywhere else
  bool linked = true;
  while (const char* name = nextfolderentry(folder)) {
    if (ownedbyplayer(installed, name)) continue;
    std::string link = game + "/" + name, target = installed + "/" + name, why;
    if (linkdata(link.c_str(), target.c_str(), why)) continue;
    fprintf(stderr, "%s: %s\n", program, printablename(why).c_str());
    linked = false;
  }
  closefolderreader(folder);
  return linked || !fresh;
}

// The links a start put in the folder it made, before the folder goes.
void removelinks(const std::string& game) {
  folderreader folder;
  if (!openfolderreader(folder, game.c_str())) return;
  while (const char* name = nextfolderentry(folder)) {
    fileinfo info;
    const std::string path = game + "/" + name;
    if (lookupname(path.c_str(), info) == 0 && info.kind == kindlink) removefile(path.c_str());
  }
  closefolderreader(folder);
}

}  // namespace

std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && keepsettingsin(programfolder)) return programfolder;
  return playerdatafolder(name);
}

int checkgamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  fileinfo info;
  int error = lookupfile(game.c_str(), info);
  if (error == ENOENT) return 1;
  const std::string name = printablename(game);
  if (error) {
    fprintf(stderr, "%s: cannot use the game folder %s: %s\n", program, name.c_str(), strerror(error));
    return 0;
  }
  if (info.kind != kindfolder) {
    fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, name.c_str(), strerror(ENOTDIR));
    return 0;
  }
  std::string why;
  if (maykeepsettingsin(game.c_str(), info, why)) return 1;
  fprintf(stderr, "%s: cannot use the game folder %s: %s\n", program, name.c_str(), printablename(why).c_str());
  return 0;
}

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  if (!namesfit(game, installed, program)) return 0;
  std::vector<std::string> made;
  if (!makefolders(game, made, program)) return 0;
  if (!checkgamefolder(gamefolder, programfolder, program) || !linkinstalled(game, installed, program, !made.empty())) {
    if (!made.empty()) removelinks(game);
    removefolders(made);
    return 0;
  }
  removegonelinks(game, installed);
  return 1;
}

int changetoprogramfolder(const char* exepath, const char* argv0, const char* name) {
  std::string exe = exepath && *exepath ? std::string(exepath) : resolvedpath(argv0);
  std::string installed = folderof(exe);
  if (installed.empty()) return 1;  // nowhere known: the program works where it was started
  std::string program = nameof(exe);
  std::string game = findgamefolder(installed.c_str(), name);
  if (game.empty()) {
    fprintf(stderr, "%s: cannot find a folder for the settings: %s is not writable and %s\n", program.c_str(),
            printablename(installed).c_str(), noplayerdatafolderwords());
    return 0;
  }
  if (!preparegamefolder(game.c_str(), installed.c_str(), program.c_str())) return 0;
  int error = changefolder(game.c_str());
  if (error) {
    fprintf(stderr, "%s: cannot enter the game folder %s: %s\n", program.c_str(), printablename(game).c_str(),
            strerror(error));
    return 0;
  }
  return 1;
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(runningprogrampath().c_str(), argv0, name);
}
