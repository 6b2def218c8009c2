// folder.cpp: the game folder on Windows: the folder of the .exe while the player may write
// there (a zip unpacked anywhere), else the player's own %APPDATA%\Vantorel with the installed
// data copied in.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/windows/windowsapi.h"
#include "platform/windows/winplatform.h"

namespace {

std::string folderof(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Write rights on Windows are a matter of the folder's access list (and of the redirection
// Windows may apply to old programs), which no attribute tells: a file is made and removed.
bool maywritein(const std::string& folder) {
  std::wstring probe = widepath((folder + "/.vantorel-write-probe").c_str());
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The settings can be kept where the player may make files, or in a settings file there that
// the player may write.
bool keepsettingsin(const std::string& folder) {
  if (maywritein(folder)) return true;
  std::wstring settings = widepath((folder + "/" + configfilename).c_str());
  DWORD attributes = GetFileAttributesW(settings.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return false;
  HANDLE file = CreateFileW(settings.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The player's roaming application data folder, from the shell (not from %APPDATA%, which a
// player or a launcher may have changed or cleared).
std::string roamingappdata() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = utf8name(path);
  CoTaskMemFree(path);
  for (auto& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

// "vantorel" is kept as "Vantorel", as folders under AppData are named.
std::string appdataname(const char* name) {
  std::string folder = name ? name : "vantorel";
  if (!folder.empty()) folder[0] = static_cast<char>(toupper(static_cast<unsigned char>(folder[0])));
  return folder;
}

int makefolders(const std::string& folder) {
  std::wstring wide = widepath(folder.c_str());
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ERROR_DIRECTORY;
  std::string parent = folderof(folder);
  if (!parent.empty() && parent != folder && parent.back() != ':') {
    if (DWORD error = makefolders(parent)) return error;
  }
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return GetLastError();
  return 0;
}

bool endswith(const std::string& text, const char* end) {
  std::string tail = end;
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// The installed folder's entries that are not data: the settings (and a save's temporary
// files), screenshots, programs and libraries, hidden entries.
bool ownedbyplayer(const std::string& name) {
  if (name.empty() || name[0] == '.') return true;
  if (name.compare(0, strlen(configfilename), configfilename) == 0) return true;
  if (name.compare(0, 5, "scsht") == 0 && endswith(name, ".bmp")) return true;
  return endswith(name, ".exe") || endswith(name, ".dll");
}

// The player's folder gets its own copy of each data file and folder it lacks. Copies need no
// rights beyond the player's own and work across volumes; the alternatives do not always: a
// hard link to a file in Program Files is refused to a user who may not write that file, and
// must lie on the same volume; a symbolic link needs a privilege or developer mode; a junction
// serves folders only. The data is small (the font and the icon, a few hundred KiB), so copying
// costs nothing. A file the player puts there is kept.
int copydata(const std::string& game, const std::string& installed, const std::string& name, bool folder,
             const char* program);

int copyfolder(const std::string& game, const std::string& installed, const char* program) {
  if (DWORD error = makefolders(game)) {
    fprintf(stderr, "%s: cannot make the folder %s: %s\n", program, game.c_str(), windowserror(error).c_str());
    return 0;
  }
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(widepath((installed + "/*").c_str()).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return 1;
  do {
    std::string name = utf8name(entry.cFileName);
    if (name.empty() || name[0] == '.') continue;
    copydata(game, installed, name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, program);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return 1;
}

int copydata(const std::string& game, const std::string& installed, const std::string& name, bool folder,
             const char* program) {
  std::string copy = game + "/" + name, original = installed + "/" + name;
  if (folder) return copyfolder(copy, original, program);
  if (GetFileAttributesW(widepath(copy.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES) return 1;
  if (CopyFileW(widepath(original.c_str()).c_str(), widepath(copy.c_str()).c_str(), TRUE)) return 1;
  fprintf(stderr, "%s: cannot copy %s to %s: %s\n", program, original.c_str(), copy.c_str(),
          windowserror(GetLastError()).c_str());
  return 0;
}

}  // namespace

std::string findgamefolder(const char* programfolder, const char* name) {
  if (programfolder && *programfolder && keepsettingsin(programfolder)) return programfolder;
  std::string appdata = roamingappdata();
  if (appdata.empty()) return {};
  return appdata + "/" + appdataname(name);
}

int preparegamefolder(const char* gamefolder, const char* programfolder, const char* program) {
  std::string game = gamefolder, installed = programfolder ? programfolder : "";
  if (installed.empty() || game == installed) return 1;
  if (DWORD error = makefolders(game)) {
    fprintf(stderr, "%s: cannot make the game folder %s: %s\n", program, gamefolder, windowserror(error).c_str());
    return 0;
  }
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(widepath((installed + "/*").c_str()).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return 1;  // nothing to copy: the data is found missing, as anywhere
  do {
    std::string name = utf8name(entry.cFileName);
    if (!ownedbyplayer(name))
      copydata(game, installed, name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, program);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return 1;
}

int changetoprogramfolder(const char* exepath, const char* argv0, const char* name) {
  std::string exe = exepath && *exepath ? std::string(exepath) : std::string(argv0 ? argv0 : "");
  std::string installed = folderof(exe);
  if (installed.empty()) return 1;  // nowhere known: the program works where it was started
  std::string program = nameof(exe);
  if (endswith(program, ".exe")) program.resize(program.size() - 4);
  std::string game = findgamefolder(installed.c_str(), name);
  if (game.empty()) {
    fprintf(stderr, "%s: cannot find a folder for the settings: %s is not writable and there is no AppData folder\n",
            program.c_str(), installed.c_str());
    return 0;
  }
  if (!preparegamefolder(game.c_str(), installed.c_str(), program.c_str())) return 0;
  if (!windowschangefolder(game.c_str())) {
    fprintf(stderr, "%s: cannot enter the game folder %s: %s\n", program.c_str(), game.c_str(),
            windowserror(GetLastError()).c_str());
    return 0;
  }
  return 1;
}

int changetoexefolder(const char* argv0, const char* name) {
  return changetoprogramfolder(windowsexecutablepath().c_str(), argv0, name);
}
