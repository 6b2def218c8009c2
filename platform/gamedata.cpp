// gamedata.cpp: the player's game folder made ready with the installed data in it, the same on
// every system: which entries of the installed folder are data, that every name the folder is to
// hold fits in it, the folder made, judged and entered, each entry linked or copied by the
// system's own linkdata, and a first start that fails undone. Where a save of the settings may
// be made, too.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/walking.h"

namespace {

// The data entries of installed: every entry but hidden ones, the player's own (isplayers), those
// that lead nowhere (they offer nothing to link to) and programs. None where it cannot be listed:
// the data is missing then, as anywhere else.
std::vector<std::string> datanames(const std::string& installed, int (*isplayers)(const char* name)) {
  std::vector<std::string> names;
  folderreader folder;
  if (!openfolderreader(folder, installed.c_str())) return names;
  while (const char* name = nextfolderentry(folder)) {
    if (name[0] == '.' || (isplayers && isplayers(name))) continue;
    fileinfo info;
    const std::string path = installed + "/" + name;
    if (lookupfile(path.c_str(), info) && !info.program) names.push_back(name);
  }
  closefolderreader(folder);
  return names;
}

// Every name the game folder will hold, the settings first, fits in a path the system takes: a
// start that would make the folders and then fail to name a file in them refuses before it makes one.
bool namesfit(const std::string& game, const char* settings, const std::vector<std::string>& data,
              folderreport& report) {
  std::vector<std::string> names = {settings};
  names.insert(names.end(), data.begin(), data.end());
  for (const auto& name : names) {
    fileinfo info;
    if (lookupname((game + "/" + name).c_str(), info) || errno != ENAMETOOLONG) continue;
    report.error = ENAMETOOLONG;
    report.toolong = name;
    return false;
  }
  return true;
}

// Links (or copies) each data entry into the working directory, the game folder entered; what
// failed goes to unlinked.
bool linkeach(const std::string& game, const std::string& installed, const std::vector<std::string>& data,
              folderreport& report) {
  for (const auto& name : data) {
    const std::string link = game + "/" + name, target = installed + "/" + name;
    std::string why;
    if (!linkdata(name.c_str(), target.c_str(), why, link.c_str())) report.unlinked.push_back(why);
  }
  return report.unlinked.empty();
}

}  // namespace

int maysavein(const char* folder, const char* name) {
  if (maywritefolder(folder)) return 1;
  const std::string settings = std::string(folder) + "/" + name;
  fileinfo info;
  return lookupname(settings.c_str(), info) && info.kind == kindregular && maywritefile(settings.c_str());
}

int entergamefolder(const char* path, const char* installed, const char* settings, int (*isplayers)(const char* name),
                    int stay, folderreport& report) {
  report = folderreport{};
  const std::string game = path, from = installed;
  const std::vector<std::string> data = datanames(from, isplayers);
  if (!namesfit(game, settings, data, report)) return 0;
  std::vector<std::string> made;
  if (!makeplayerfolders(path, made, report)) return 0;
  const lookupfolder back = openlookupfolder(".");
  int ready = useplayerfolder(path, 1, report);
  if (ready && !linkeach(game, from, data, report) && !made.empty()) {
    takebackdata();
    ready = 0;
  }
  if (ready) removegonedata(installed);
  if (!ready || !stay) enterfolder(back);
  if (!ready) removefolders(made);
  closelookupfolder(back);
  return ready;
}
