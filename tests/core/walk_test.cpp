// walk_test.cpp: what a walked path holds, and the player's game folder made where its path says,
// alike on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "platform/walking.h"
#include "tempfolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The one line of the file "which" in the folder held; "none" when there is no such file.
std::string whichin(lookupfolder folder) {
  FILE* stream = openregularstream(folder, "which");
  if (!stream) return "none";
  char line[16] = {};
  const size_t n = fread(line, 1, sizeof line - 1, stream);
  fclose(stream);
  return std::string(line, n);
}

// A path that names a folder holds that folder itself (the name "."); one that names a file, or
// nothing yet, holds the folder the name is in. Each folder has a file "which" naming it.
TEST(Walk, HoldsTheFolderAPathNamesOrTheOneItsLastNameIsIn) {
  tempfolder here;
  for (const std::string folder : {"a", "a/b"}) {
    std::filesystem::create_directory(systempath(here.file(folder)));
    writewholefile(here.file(folder + "/which"), folder);
  }
  writewholefile(here.file("which"), ".");
  struct walkcase {
    std::string path;  // below the temporary folder
    const char* name;  // the name held
    filekindtype kind;
    const char* folder;  // what the held folder's "which" says
  };
  const walkcase cases[] = {
      {"a", ".", kindfolder, "a"},
      {"a/b", ".", kindfolder, "a/b"},
      {"a/b/", ".", kindfolder, "a/b"},
      {"a/which", "which", kindregular, "a"},
      {"a/b/which", "which", kindregular, "a/b"},
      {"a/missing", "missing", kindmissing, "a"},
  };
  for (const auto& c : cases)
    for (const bool whole : {true, false}) {
      const std::string path = whole ? here.file(c.path) : c.path;
      SCOPED_TRACE(path);
      heldname held;
      std::string why;
      ASSERT_EQ(walkpath(path.c_str(), held, why), 0) << why;
      EXPECT_EQ(held.name, c.name);
      EXPECT_EQ(held.info.kind, c.kind);
      EXPECT_EQ(whichin(held.folder), c.folder);
      releaseheld(held);
    }
}

// A game folder of which several folders are still missing, as the player's AppData\Vantorel or
// ~/.local/share/vantorel may be, is made at the place its path names, with the data in it; no
// folder is made beside it or one level up.
TEST(Walk, AMissingGameFolderIsMadeWhereItsPathSays) {
  tempfolder here;
  std::filesystem::create_directory(systempath(here.file("install")));
  writewholefile(here.file("install/font.bmp"), "font");
  std::filesystem::create_directory(systempath(here.file("home")));
  for (const std::string game : {"home/AppData/Roaming/Vantorel", "home/AppData/Roaming/Other"}) {
    SCOPED_TRACE(game);
    const std::string folder = here.file(game), roaming = here.file("home/AppData/Roaming");
    ASSERT_EQ(preparegamefolder(folder.c_str(), here.file("install").c_str(), "test"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(systempath(folder)));
    EXPECT_EQ(readwholefile(folder + "/font.bmp"), "font") << "the data is not in the game folder";
    EXPECT_FALSE(std::filesystem::exists(systempath(roaming + "/font.bmp"))) << "the data went one level up";
    EXPECT_FALSE(std::filesystem::exists(systempath(here.file("home/AppData/Vantorel"))));
    EXPECT_EQ(std::filesystem::current_path(), systempath(here.path)) << "the working directory moved";
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(systempath(here.file("home/AppData/Roaming"))))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "Vantorel"}));
}

#ifdef _WIN32
// A first start into a missing game folder whose copy of one data file fails (another program
// holds the installed file without sharing it, as a virus scanner may) takes back the copies it
// made, files and folders, and the folders it made: nothing of it is left.
TEST(Walk, AFirstStartWhoseLaterCopyFailsLeavesNothingBehind) {
  tempfolder here;
  std::filesystem::create_directories(systempath(here.file("install/fonts")));
  for (const std::string name : {"a.dat", "b.dat", "c.dat", "fonts/vtl.bmp"})
    writewholefile(here.file("install/" + name), name);
  std::filesystem::create_directory(systempath(here.file("home")));
  const std::wstring held = systempath(here.file("install/b.dat")).wstring();
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string folder = here.file("home/AppData/Vantorel");
  folderreport report;
  const int ready = entergamefolder(folder.c_str(), here.file("install").c_str(), "hwconfig.cfg", nullptr, 0, report);
  CloseHandle(file);
  EXPECT_EQ(ready, 0);
  ASSERT_EQ(report.unlinked.size(), 1u);
  EXPECT_NE(report.unlinked[0].find("b.dat"), std::string::npos) << report.unlinked[0];
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(systempath(here.file("home"))))
    left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "the failed start left these";
  EXPECT_EQ(std::filesystem::current_path(), systempath(here.path)) << "the working directory moved";
}
#endif

}  // namespace
