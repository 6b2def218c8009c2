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

int (*playerfile)(const char* name) = nullptr;  // see setplayerfiles

// Entries of the installed folder that belong to the player or are not data: the settings (and
// the temporary files of a save), screenshots, programs, hidden entries.
bool ownedbyplayer(const std::string& folder, const char* name) {
  if (name[0] == '.') return true;
  if (strncmp(name, configfilename, strlen(configfilename)) == 0) return true;
  if (playerfile && playerfile(name)) return true;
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
// lets this user make folders of their own below the nearest one that exists. That one is walked
// as a save walks a path and held, and each folder is made in the one made before it, so that no
// link swapped in on the way can send them elsewhere. made lists what it made; 1 ready, 0 with one
// line on stderr and nothing left made.
int makefolders(const std::string& folder, std::vector<std::string>& made, const char* program) {
  std::vector<std::string> missing;
  std::string above, why;
  fileinfo info{};
  int error = missingfolders(folder, missing, above, info);
  if (!error && missing.empty()) return 1;
  heldname held;
  if (!error) error = walkpath(above.c_str(), held, why);
  if (error < 0 || (!error && !maymakefoldersbelow(above.c_str(), held.info, why))) {
    sayerror("%s: cannot make the game folder %s: %s\n", program, printablename(nativepath(folder)).c_str(),
             printablename(why).c_str());
    releaseheld(held);
    return 0;
  }
  if (!error && held.info.kind != kindfolder) error = ENOTDIR;
  lookupfolder at = held.folder;
  held.folder = lookupworkingfolder;
  for (size_t i = 0; i < missing.size() && !error; i++) {
    error = makefolderin(at, nameof(missing[i]).c_str());
    if (!error) made.push_back(missing[i]);
    if (error == EEXIST) error = 0;  // another start made it at the same moment
  }
  closelookupfolder(at);
  if (!error) return 1;
  sayerror("%s: cannot make the game folder %s: %s\n", program, printablename(nativepath(folder)).c_str(),
           strerror(error));
  removefolders(made);
  made.clear();
  return 0;
}

// The links the player's folder (the working directory) got to installed data that an update has
// since taken away point at nothing: they go. Nothing else in the player's folder is touched.
void removegonelinks(const std::string& installed) {
  folderreader folder;
  if (!openfolderreader(folder, ".")) return;
  while (const char* name = nextfolderentry(folder)) {
    std::string link = name, target;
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
    sayerror("%s: cannot use the game folder %s: %s (for %s in it)\n", program, printablename(nativepath(game)).c_str(),
             strerror(ENAMETOOLONG), printablename(name).c_str());
    return false;
  }
  return true;
}

// Links every data file and folder of installed that game lacks, in the working directory, which
// is the game folder held. A link that cannot be made is said in one line; in a folder this start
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
    if (lookupname(name, info) == 0 && info.kind == kindlink) removefile(name);
  }
  closefolderreader(folder);
}

// The game folder, walked as a save walks it and held: it may be missing (held.info says so), or
// it is a folder that may hold the settings. 1 so; 0 with one line on stderr.
int holdgamefolder(const std::string& game, heldname& held, const char* program) {
  std::string why;
  const std::string name = printablename(nativepath(game));
  int error = walkpath(game.c_str(), held, why);
  if (error < 0) {
    sayerror("%s: cannot use the game folder %s: %s\n", program, name.c_str(), printablename(why).c_str());
    return 0;
  }
  if (error == ENOENT || (!error && held.info.kind == kindmissing)) {
    held.info.kind = kindmissing;
    return 1;
  }
  if (error) {
    sayerror("%s: cannot use the game folder %s: %s\n", program, name.c_str(), strerror(error));
    return 0;
  }
  if (held.info.kind != kindfolder) {
    sayerror("%s: cannot make the game folder %s: %s\n", program, name.c_str(), strerror(ENOTDIR));
    return 0;
  }
  if (maykeepsettingsin(game.c_str(), held.info, why)) return 1;
  sayerror("%s: cannot use the game folder %s: %s\n", program, name.c_str(), printablename(why).c_str());
  return 0;
}

// Makes and checks the game folder, then links the installed data into it from inside: the folder
// is held from its check on, and the start ends in it (held). 1 there; 0 after one line on stderr,
// with nothing made and the working directory as it was.
int enterpreparedgamefolder(const std::string& game, const std::string& installed, const char* program,
                            heldname& held) {
  if (!namesfit(game, installed, program)) return 0;
  std::vector<std::string> made;
  if (!makefolders(game, made, program)) return 0;
  const lookupfolder back = openlookupfolder(".");
  bool ready = holdgamefolder(game, held, program);
  if (ready && held.info.kind == kindmissing) {  // taken away since it was made
    sayerror("%s: cannot use the game folder %s: %s\n", program, printablename(nativepath(game)).c_str(),
             strerror(ENOENT));
    ready = false;
  }
  int error = ready ? enterfolder(held.folder) : 0;
  if (error) {
    sayerror("%s: cannot enter the game folder %s: %s\n", program, printablename(nativepath(game)).c_str(),
             strerror(error));
    ready = false;
  }
  if (ready && !linkinstalled(game, installed, program, !made.empty())) {
    if (!made.empty()) removelinks();
    ready = false;
  }
  if (ready) {
    removegonelinks(installed);
    removegonedata(installed.c_str());
  }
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

std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && keepsettingsin(programfolder)) return programfolder;
  return playerdatafolder(name);
}

int checkgamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  heldname held;
  int ready = holdgamefolder(game, held, program);
  releaseheld(held);
  return ready;
}

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  const lookupfolder back = openlookupfolder(".");
  heldname held;
  int ready = enterpreparedgamefolder(game, installed, program, held);
  if (ready) enterfolder(back);
  releaseheld(held);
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
    int error = changefolder(game.c_str());
    if (!error) return 1;
    sayerror("%s: cannot enter the game folder %s: %s\n", program.c_str(), printablename(nativepath(game)).c_str(),
             strerror(error));
    return 0;
  }
  heldname held;
  int ready = enterpreparedgamefolder(game, installed, program.c_str(), held);
  releaseheld(held);
  return ready;
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(runningprogrampath().c_str(), argv0, name);
}
