// gamefolder_test.cpp: where a program runs from: its own folder or the player's, with the data linked in.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "asuser.h"
#include "core/core.h"
#include "filenodes.h"
#include "files/files.h"
#include "tempfolder.h"

//--------------------------------------------------------------------------- the game folder
// An installed game: root/install holds the program "prog" and its data, root/home is the player's
// home. The player's side runs in a forked child, as the unprivileged user "nobody" when the test
// runs as root (root would pass every permission check), and reports its working folder and whether
// the settings could be saved there.
constexpr uid_t playeruid = unprivilegeduid;

struct playerrun {
  int status = -1;     // the child's exit status: 0 the folder was entered, 1 changetoprogramfolder failed
  std::string folder;  // its working directory afterwards
  int saved = 0;       // saveconfig's result there
  std::string errors;  // what it wrote to stderr
};

// Runs changetoprogramfolder(exe, argv0, "vantorel") as the player with exactly the environment given
// (nullptr: unset), then saveconfig.
playerrun runasplayer(const char* exe, const char* argv0, const char* home, const char* datahome) {
  runresult r = asuser([&] {
    home ? setenv("HOME", home, 1) : unsetenv("HOME");
    datahome ? setenv("XDG_DATA_HOME", datahome, 1) : unsetenv("XDG_DATA_HOME");
    setplayerfiles(isscreenshotname);  // as the programs that save screenshots say at start
    if (!changetoprogramfolder(exe, argv0, "vantorel")) return 1;
    char now[PATH_MAX];
    printf("%s\n%d", getcwd(now, sizeof now) ? now : "?", saveconfig());
    fflush(stdout);
    return 0;
  });
  playerrun run;
  run.status = r.status;
  run.errors = r.err;
  size_t newline = r.out.find('\n');
  if (newline != std::string::npos) {
    run.folder = r.out.substr(0, newline);
    run.saved = std::atoi(r.out.c_str() + newline + 1);
  }
  return run;
}

struct installedgame {
  tempfolder root;
  std::string install = root.file("install");
  std::string home = root.file("home");
  std::string exe = install + "/prog";

  // The install holds what an install puts there, plus what a root run of it left behind.
  installedgame() {
    std::filesystem::permissions(root.path, std::filesystem::perms(0755));
    for (const std::string& folder : {install, install + "/texture", install + "/texturelow", home})
      std::filesystem::create_directory(folder);
    writewholefile(exe, "#!/bin/sh\n");
    std::filesystem::permissions(exe, std::filesystem::perms(0755));
    for (const char* name : {"font.bmp", "vtl.bmp", "readme.txt", "texture/wood.tga", "scsht000.bmp", "scsht001.bmp",
                             "hwconfig.cfg", "hwconfig.cfg.tmp", ".hwconfig.cfg.a1B2c3", "groupexec", "otherexec"})
      writewholefile(install + "/" + name, name);
    for (const std::string& file : {install + "/hwconfig.cfg", install + "/hwconfig.cfg.tmp"})
      std::filesystem::permissions(file, std::filesystem::perms(0644));
    // Programs too, for those who may run them; and a link an older install left, to nothing.
    std::filesystem::permissions(install + "/groupexec", std::filesystem::perms(0654));
    std::filesystem::permissions(install + "/otherexec", std::filesystem::perms(0645));
    std::filesystem::create_symlink("removed.bmp", install + "/gone.bmp");
    if (geteuid() == 0 && chown(home.c_str(), playeruid, playeruid) != 0) ADD_FAILURE() << "chown " << home;
  }
  // How the player may use the install folder: 0 read and search, 1 write too, 2 write and read but
  // not search. What its hwconfig.cfg is: 0 a file the player may not write, 1 one the player may,
  // 2 a link to a file elsewhere that the player may write, 3 a folder the player may write.
  void allow(int folder, int settings) {
    const std::string file = install + "/hwconfig.cfg", elsewhere = root.file("elsewhere.cfg");
    if (settings == 2) {
      writewholefile(elsewhere, "the settings elsewhere");
      std::filesystem::remove(file);
      std::filesystem::create_symlink(elsewhere, file);
    } else if (settings == 3) {
      std::filesystem::remove(file);
      std::filesystem::create_directory(file);
    }
    if (geteuid() == 0) {
      uid_t owner = folder ? playeruid : 0;
      for (const std::string& path : {install, install + "/hwconfig.cfg.tmp"})
        if (chown(path.c_str(), owner, owner) != 0) ADD_FAILURE() << "chown " << path;
      uid_t fileowner = settings ? playeruid : 0;
      if (chown(file.c_str(), fileowner, fileowner) != 0) ADD_FAILURE() << "chown";  // a link's target
    }
    std::filesystem::permissions(file, std::filesystem::perms(settings == 3 ? 0755 : settings ? 0644 : 0444));
    std::filesystem::permissions(install, std::filesystem::perms(folder == 2 ? 0655 : folder ? 0755 : 0555));
  }
  ~installedgame() { std::filesystem::permissions(install, std::filesystem::perms(0755)); }
  // The install's settings entry as it stands, with the bytes of the file a link there names.
  std::string settingsstate() const {
    const std::string file = install + "/hwconfig.cfg";
    return entrystate(file) + (std::filesystem::is_symlink(file) ? " holding " + readwholefile(file) : "");
  }
  std::string target(const std::string& link) const {
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
  }
};

mode_t modeof(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(GameFolder, EachKindOfInstallFindsAFolderThatKeepsTheSettings) {
  struct foldercase {
    const char* what;
    int folderwritable;    // the player may write the install folder (as installedgame::allow)
    int settingswritable;  // the install's hwconfig.cfg is a regular file the player may write (the same)
    const char* datahome;  // XDG_DATA_HOME: nullptr unset, "@" root/xdg, else as given
    int home;              // HOME: 0 unset, 1 root/home, 2 "home", relative to where the program starts
    const char* want;      // "install", "xdg", "home" (.local/share/vantorel under it) or "" (no folder)
    int linked = 1;        // the install's data is linked into the player's folder
  };
  const foldercase cases[] = {
      {"build tree or per-user install", 1, 1, "@", 1, "install"},
      {"read-only install, a settings file the player may write", 0, 1, nullptr, 1, "install"},
      // Its entries cannot be looked at, so nothing is linked either.
      {"install the player may write but not search", 2, 1, nullptr, 1, "home", 0},
      {"read-only install, a link to a file elsewhere that the player may write", 0, 2, nullptr, 1, "home"},
      {"read-only install, a folder the player may write", 0, 3, nullptr, 1, "home"},
      {"system install", 0, 0, nullptr, 1, "home"},
      {"system install, XDG_DATA_HOME set", 0, 0, "@", 1, "xdg"},
      {"system install, XDG_DATA_HOME relative", 0, 0, "data", 1, "home"},
      {"system install, XDG_DATA_HOME empty", 0, 0, "", 1, "home"},
      {"system install, only XDG_DATA_HOME", 0, 0, "@", 0, "xdg"},
      {"system install, no home at all", 0, 0, nullptr, 0, ""},
      {"system install, relative XDG_DATA_HOME, no HOME", 0, 0, "data", 0, ""},
      {"system install, relative HOME", 0, 0, nullptr, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    installedgame game;
    std::string xdg = game.root.file("xdg");
    if (geteuid() == 0) {
      std::filesystem::create_directory(xdg);
      if (chown(xdg.c_str(), playeruid, playeruid) != 0) ADD_FAILURE() << "chown " << xdg;
    }
    game.allow(c.folderwritable, c.settingswritable);
    const std::string before = game.settingsstate();
    const char* datahome = c.datahome && std::string(c.datahome) == "@" ? xdg.c_str() : c.datahome;
    const char* home = c.home == 2 ? "home" : c.home ? game.home.c_str() : nullptr;
    playerrun run = runasplayer(game.exe.c_str(), nullptr, home, datahome);
    std::string want = std::string(c.want) == "install" ? game.install
                       : std::string(c.want) == "xdg"   ? xdg + "/vantorel"
                       : std::string(c.want) == "home"  ? game.home + "/.local/share/vantorel"
                                                        : "";
    if (want.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors.rfind("prog: cannot find a folder for the settings: ", 0), 0u) << run.errors;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
      EXPECT_TRUE(std::filesystem::is_empty(game.home)) << "something was written without a home";
      EXPECT_FALSE(std::filesystem::exists(game.root.file("data")));
      EXPECT_EQ(game.settingsstate(), before);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.folder, want);
    EXPECT_EQ(run.saved, 1) << "the settings cannot be kept in " << want << ": " << run.errors;
    EXPECT_EQ(readwholefile(want + "/hwconfig.cfg").size(), 444u);
    if (want == game.install) {
      EXPECT_FALSE(std::filesystem::exists(game.home + "/.local")) << "a player's folder was made needlessly";
      continue;
    }
    EXPECT_EQ(game.settingsstate(), before) << "the installed settings were touched";
    EXPECT_EQ(modeof(want), 0700u);
    if (want.rfind(game.home, 0) == 0) {
      for (const char* parent : {"/.local", "/.local/share"}) EXPECT_EQ(modeof(game.home + parent), 0700u) << parent;
    }
    // The data is linked in; the settings, screenshots, programs and dangling entries are not.
    for (const char* name : {"font.bmp", "vtl.bmp", "readme.txt", "texture", "texturelow"})
      EXPECT_EQ(game.target(want + "/" + name), c.linked ? game.install + "/" + name : "") << name;
    if (c.linked) {
      EXPECT_EQ(readwholefile(want + "/texture/wood.tga"), "texture/wood.tga");
    }
    for (const char* name : {"prog", "scsht000.bmp", "scsht001.bmp", "hwconfig.cfg.tmp", ".hwconfig.cfg.a1B2c3",
                             "groupexec", "otherexec", "gone.bmp"})
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(want + "/" + name))) << name;
    EXPECT_FALSE(std::filesystem::is_symlink(want + "/hwconfig.cfg"));
  }
}

TEST(GameFolder, ThePlayersOwnFilesStayAndLinksOfAnOlderInstallArePointedHere) {
  installedgame game;
  game.allow(0, 0);
  std::string folder = game.home + "/.local/share/vantorel";
  std::filesystem::create_directories(folder);
  writewholefile(folder + "/font.bmp", "the player's font");                            // a file of their own
  std::filesystem::create_directory(folder + "/texture");                               // a folder of their own
  std::filesystem::create_symlink("/nowhere/old/vtl.bmp", folder + "/vtl.bmp");         // an older install's
  std::filesystem::create_symlink(game.root.file("mine.txt"), folder + "/readme.txt");  // their own link
  writewholefile(game.root.file("mine.txt"), "mine");
  writewholefile(folder + "/scsht000.bmp", "an old screenshot");
  if (geteuid() == 0)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.home))
      if (lchown(entry.path().c_str(), playeruid, playeruid) != 0) ADD_FAILURE() << "chown " << entry.path();
  playerrun run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), nullptr);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.folder, folder);
  EXPECT_EQ(readwholefile(folder + "/font.bmp"), "the player's font");
  EXPECT_FALSE(std::filesystem::is_symlink(folder + "/texture"));
  EXPECT_EQ(game.target(folder + "/vtl.bmp"), game.install + "/vtl.bmp");
  EXPECT_EQ(game.target(folder + "/readme.txt"), game.root.file("mine.txt"));
  EXPECT_EQ(game.target(folder + "/texturelow"), game.install + "/texturelow");
  EXPECT_EQ(readwholefile(folder + "/scsht000.bmp"), "an old screenshot");
  // A second start finds everything in place and changes nothing.
  auto listing = [&] {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names += entry.path().filename().string() + " -> " + game.target(entry.path()) + "\n";
    return names;
  };
  std::string first = listing();
  run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), nullptr);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(listing(), first);
}

TEST(GameFolder, AFileWhereThePlayersFolderBelongsIsReportedAndLeftAlone) {
  installedgame game;
  game.allow(0, 0);
  std::filesystem::create_directories(game.home + "/.local/share");
  writewholefile(game.home + "/.local/share/vantorel", "not a folder");
  if (geteuid() == 0)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.home))
      if (lchown(entry.path().c_str(), playeruid, playeruid) != 0) ADD_FAILURE() << "chown " << entry.path();
  playerrun run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), nullptr);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "prog: cannot make the game folder " + game.home + "/.local/share/vantorel: Not a directory\n");
  EXPECT_EQ(readwholefile(game.home + "/.local/share/vantorel"), "not a folder");
}

// Where /proc does not say which file runs, argv[0] does when it names a folder; a bare name
// leaves the program where it was started.
TEST(GameFolder, WithoutProcTheStartedPathNamesTheFolder) {
  installedgame game;
  game.allow(1, 1);
  struct startcase {
    std::string argv0;
    std::string want;
  };
  const startcase cases[] = {
      {game.exe, game.install},
      {"install/prog", game.install},  // relative to where it was started
      {"install/../install/./prog", game.install},
      {"prog", game.root.path},  // found on PATH: no folder in the name
      {"", game.root.path},
      {"/nowhere/prog", game.root.path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    ASSERT_EQ(chdir(game.root.path.c_str()), 0);
    EXPECT_EQ(changetoprogramfolder(nullptr, c.argv0.c_str(), "vantorel"), 1);
    char now[PATH_MAX];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), c.want);
  }
  ASSERT_EQ(chdir(game.root.path.c_str()), 0);
  EXPECT_EQ(changetoprogramfolder(nullptr, nullptr, "vantorel"), 1);
  char now[PATH_MAX];
  ASSERT_TRUE(getcwd(now, sizeof now));
  EXPECT_EQ(std::string(now), game.root.path);
}

TEST(GameFolder, TheRunningTestFindsItsOwnWritableFolder) {
  char self[PATH_MAX];
  ASSERT_TRUE(realpath("/proc/self/exe", self));
  std::string want = std::filesystem::path(self).parent_path().string();
  for (const char* argv0 : {static_cast<const char*>(nullptr), "screen", "/nowhere/startup_test"}) {
    tempfolder elsewhere;
    EXPECT_EQ(changetoexefolder(argv0, "vantorel"), 1);
    char now[PATH_MAX];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), want) << (argv0 ? argv0 : "no argv[0]");
  }
}

// A data home whose path leaves no room for the names the game folder holds (near the system's
// 4 kB limit) is refused in one line before a folder is made: a start that fails part way leaves
// nothing behind.
TEST(GameFolder, APathTooLongForTheFolderMakesNothing) {
  installedgame game;
  game.allow(0, 0);
  writewholefile(game.install + "/a-data-file-of-a-longer-name.dat", "data");
  const size_t limit = PATH_MAX - 1;  // the longest path the system takes
  const std::string inside = "/vantorel/";
  for (size_t room : {size_t{0}, size_t{5}, std::string("hwconfig.cfg").size() - 1, std::string("hwconfig.cfg").size(),
                      std::string("a-data-file-of-a-longer-name.dat").size() - 1}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes of a name");
    std::string datahome = game.home;
    while (datahome.size() + inside.size() + room < limit)
      datahome += "/" + std::string(std::min<size_t>(200, limit - inside.size() - room - datahome.size() - 1), 'd');
    ASSERT_EQ(datahome.size() + inside.size() + room, limit);
    playerrun run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), datahome.c_str());
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(
        run.errors.rfind("prog: cannot use the game folder " + datahome + "/vantorel: File name too long (for ", 0), 0u)
        << run.errors.substr(run.errors.size() > 200 ? run.errors.size() - 200 : 0);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
    EXPECT_TRUE(std::filesystem::is_empty(game.home)) << "the start left folders behind";
  }
}

// A data home of hostile names: every line that names the folder shows it escaped, and not one
// terminal code reaches stderr. The folder is the player's but read-only, so no data can be linked.
TEST(GameFolder, HostileFolderNamesReachTheTerminalEscaped) {
  installedgame game;
  game.allow(0, 0);
  const std::string hostile = "/x\033]0;owned\a\xe2\x80\xae";
  const std::string datahome = game.home + hostile, folder = datahome + "/vantorel";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms(0500));
  if (geteuid() == 0)
    for (const std::string& path : {datahome, folder})
      if (chown(path.c_str(), playeruid, playeruid) != 0) ADD_FAILURE() << "chown " << path;
  playerrun run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), datahome.c_str());
  std::filesystem::permissions(folder, std::filesystem::perms(0700));
  EXPECT_NE(
      run.errors.find("prog: cannot link " + game.home + "/x\\033]0;owned\\a\\342\\200\\256/vantorel/font.bmp to " +
                      game.install + "/font.bmp: Permission denied\n"),
      std::string::npos)
      << printablename(run.errors);
  EXPECT_EQ(run.errors.find_first_of("\033\a"), std::string::npos) << printablename(run.errors);
  EXPECT_EQ(run.errors.find("\xe2\x80\xae"), std::string::npos) << printablename(run.errors);
}

// A start whose folders were made but whose data cannot be linked into them (a file system out of
// inodes after the two folders) ends there and takes away what it made.
TEST(GameFolder, AStartThatCannotLinkItsDataRemovesTheFoldersItMade) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  installedgame game;
  game.allow(0, 0);
  const std::string small = game.root.file("small");
  std::filesystem::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=3") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
  struct unmount {
    std::string path;
    ~unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmounted{small};
  ASSERT_EQ(chown(small.c_str(), playeruid, playeruid), 0);
  playerrun run = runasplayer(game.exe.c_str(), nullptr, game.home.c_str(), (small + "/data").c_str());
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("prog: cannot link " + small + "/data/vantorel/font.bmp to " + game.install +
                            "/font.bmp: No space left on device\n"),
            std::string::npos)
      << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(small)) << "the start left its folders";
}
