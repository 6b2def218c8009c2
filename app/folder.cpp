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

// mkdir -p with mode 0700 for every folder it makes; 0 or the error met.
int makefolders(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  std::string parent = folderof(folder);
  if (!parent.empty() && parent != folder) {
    int error = makefolders(parent);
    if (error) return error;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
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

// Links gamefolder/name to installedfolder/name unless the player's folder has its own: a file
// or a working link is kept, a dangling link (an older install) is pointed at this one.
int linkdata(const std::string& gamefolder, const std::string& installedfolder, const char* name, const char* program) {
  std::string link = gamefolder + "/" + name;
  std::string target = installedfolder + "/" + name;
  struct stat info;
  if (lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode) || stat(link.c_str(), &info) == 0) return 1;
    if (unlink(link.c_str()) != 0) {
      fprintf(stderr, "%s: cannot replace the link %s: %s\n", program, link.c_str(), strerror(errno));
      return 0;
    }
  }
  if (symlink(target.c_str(), link.c_str()) == 0) return 1;
  fprintf(stderr, "%s: cannot link %s to %s: %s\n", program, link.c_str(), target.c_str(), strerror(errno));
  return 0;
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

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  int error = makefolders(game);
  if (error) {
    fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, gamefolder, strerror(error));
    return 0;
  }
  DIR* folder = opendir(installed.c_str());
  if (!folder) return 1;  // nothing to link: the program finds its data missing, as anywhere else
  while (dirent* entry = readdir(folder))
    if (!ownedbyplayer(installed, entry->d_name)) linkdata(game, installed, entry->d_name, program);
  closedir(folder);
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
    fprintf(stderr, "%s: cannot enter the game folder %s: %s\n", program.c_str(), game.c_str(), strerror(errno));
    return 0;
  }
  return 1;
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(executablepath().c_str(), argv0, name);
}
