// folder.cpp: the program's working directory is its game folder: the folder that holds it while
// the settings can be kept there, else the player's own folder under the XDG data home, with the
// installed data files linked into it.
#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace {

// The folder part of a path to a file; empty when the path names no folder.
std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string executablepath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};  // missing or cut short
  return std::string(buffer, static_cast<size_t>(n));
}

// A path as started: only a name with a folder in it says where the program lies.
std::string resolvedpath(const char* path) {
  if (!path || !strchr(path, '/')) return {};
  char resolved[PATH_MAX];
  if (!realpath(path, resolved)) return {};
  return resolved;
}

bool absolute(const char* path) {
  return path && path[0] == '/';
}

// The settings can be kept in a folder the user may write into, or in a settings file there that
// is a regular file the user may write (an administrator's shared file: the save writes over it).
bool keepsettingsin(const std::string& folder) {
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  std::string settings = folder + "/" + configfilename;
  struct stat info;
  return lstat(settings.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(settings.c_str(), W_OK) == 0;
}

// The folders on the way to folder that do not exist yet, the outermost first, and the nearest
// one that does, in above; 0 or the error met (ENOTDIR where a file stands in the way).
int missingfolders(const std::string& folder, std::vector<std::string>& missing, std::string& above,
                   struct stat& info) {
  for (std::string at = folder;;) {
    if (stat(at.c_str(), &info) == 0) {
      above = at;
      return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) return errno;
    missing.insert(missing.begin(), at);
    std::string parent = folderof(at);
    if (parent.empty() || parent == at) return ENOENT;
    at = parent;
  }
}

// Removes the folders a start made, the innermost first, when the start cannot go on.
void removefolders(const std::vector<std::string>& made) {
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
}

// mkdir -p with mode 0700 for every folder it makes, whatever the umask, and only below a folder
// of this user's: one that root (or anyone) made in another user's home would lock that user out.
// made lists what it made; 1 ready, 0 with one line on stderr and nothing left made.
int makefolders(const std::string& folder, std::vector<std::string>& made, const char* program) {
  std::vector<std::string> missing;
  std::string above;
  struct stat info;
  int error = missingfolders(folder, missing, above, info);
  if (!error && !missing.empty() && info.st_uid != geteuid()) {
    fprintf(stderr,
            "%s: cannot make the game folder %s: the folder %s above it belongs to %s, not to you; run the program "
            "as that user, or set XDG_DATA_HOME to a folder of yours\n",
            program, printablename(folder).c_str(), printablename(above).c_str(), ownername(info.st_uid).c_str());
    return 0;
  }
  for (const auto& path : missing) {
    if (error) break;
    if (mkdir(path.c_str(), 0700) == 0) {
      made.push_back(path);
      if (chmod(path.c_str(), 0700) != 0) error = errno;  // the umask may have taken every bit
    } else if (errno != EEXIST || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      error = errno == EEXIST ? ENOTDIR : errno;  // another start making it at the same time is fine
    }
  }
  if (!error) return 1;
  fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, printablename(folder).c_str(), strerror(error));
  removefolders(made);
  made.clear();
  return 0;
}

// Entries of the installed folder that belong to the player or are not data: the settings (and
// the temporary files of a save), screenshots, programs, hidden entries.
bool ownedbyplayer(const std::string& folder, const char* name) {
  if (name[0] == '.') return true;
  if (strncmp(name, configfilename, strlen(configfilename)) == 0) return true;
  if (fnmatch("scsht*.bmp", name, 0) == 0) return true;
  struct stat info;
  std::string path = folder + "/" + name;
  if (stat(path.c_str(), &info) != 0) return true;  // a dangling entry offers nothing to link to
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// Whether link is a symbolic link to target.
bool linksto(const std::string& link, const std::string& target) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 && static_cast<size_t>(n) < sizeof buffer && target.compare(0, std::string::npos, buffer, n) == 0;
}

// Links gamefolder/name to installedfolder/name unless the player's folder has its own: a file
// or a working link is kept, a dangling link (an older install) is pointed at this one. Another
// start that made the same link at the same moment did the work.
int linkdata(const std::string& gamefolder, const std::string& installedfolder, const char* name, const char* program) {
  std::string link = gamefolder + "/" + name;
  std::string target = installedfolder + "/" + name;
  struct stat info;
  if (lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode) || stat(link.c_str(), &info) == 0) return 1;
    if (unlink(link.c_str()) != 0 && errno != ENOENT) {
      fprintf(stderr, "%s: cannot replace the link %s: %s\n", program, printablename(link).c_str(), strerror(errno));
      return 0;
    }
  }
  if (symlink(target.c_str(), link.c_str()) == 0 || (errno == EEXIST && linksto(link, target))) return 1;
  fprintf(stderr, "%s: cannot link %s to %s: %s\n", program, printablename(link).c_str(), printablename(target).c_str(),
          strerror(errno));
  return 0;
}

// The links this folder made into the installed folder for data that an update has since taken
// away point at nothing: they go. Nothing else in the player's folder is touched.
void removegonelinks(const std::string& gamefolder, const std::string& installedfolder) {
  DIR* folder = opendir(gamefolder.c_str());
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    std::string link = gamefolder + "/" + entry->d_name;
    struct stat info;
    if (lstat(link.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
    if (!linksto(link, installedfolder + "/" + entry->d_name)) continue;
    if (stat(link.c_str(), &info) != 0 && errno == ENOENT) unlink(link.c_str());
  }
  closedir(folder);
}

}  // namespace

std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && keepsettingsin(programfolder)) return programfolder;
  const char* datahome = getenv("XDG_DATA_HOME");
  if (absolute(datahome)) return std::string(datahome) + "/" + name;
  const char* home = getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.local/share/" + name;
  return {};
}

int checkgamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  struct stat info;
  if (stat(game.c_str(), &info) != 0) {
    if (errno == ENOENT) return 1;
    fprintf(stderr, "%s: cannot use the game folder %s: %s\n", program, printablename(game).c_str(), strerror(errno));
    return 0;
  }
  if (info.st_uid == geteuid() && !(info.st_mode & (S_IWGRP | S_IWOTH))) return 1;
  const std::string name = printablename(game);
  const std::string remedy = info.st_uid == geteuid() ? "make it yours alone with chmod go-w " + name
                                                      : "move it away, and a new one is made on the next start";
  fprintf(stderr,
          "%s: cannot use the game folder %s: it belongs to %s with mode %04o; it must be yours and writable by no "
          "one else: %s\n",
          program, name.c_str(), ownername(info.st_uid).c_str(), static_cast<unsigned>(info.st_mode & 07777),
          remedy.c_str());
  return 0;
}

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  std::vector<std::string> made;
  if (!makefolders(game, made, program)) return 0;
  if (!checkgamefolder(gamefolder, programfolder, program)) {
    removefolders(made);
    return 0;
  }
  DIR* folder = opendir(installed.c_str());
  if (!folder) return 1;  // nothing to link: the program finds its data missing, as anywhere else
  while (dirent* entry = readdir(folder))
    if (!ownedbyplayer(installed, entry->d_name)) linkdata(game, installed, entry->d_name, program);
  closedir(folder);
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
    fprintf(stderr,
            "%s: cannot find a folder for the settings: %s is not writable and neither HOME nor "
            "XDG_DATA_HOME is an absolute path\n",
            program.c_str(), installed.c_str());
    return 0;
  }
  if (!preparegamefolder(game.c_str(), installed.c_str(), program.c_str())) return 0;
  if (chdir(game.c_str()) != 0) {
    fprintf(stderr, "%s: cannot enter the game folder %s: %s\n", program.c_str(), printablename(game).c_str(),
            strerror(errno));
    return 0;
  }
  return 1;
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(executablepath().c_str(), argv0, name);
}
