// otherusers_test.cpp: saves and starts where other users can reach: links and folders they own,
// access lists, files with more than one name, what killed saves leave, two first starts at once.
// Each save runs in a child process, as root or as the unprivileged user 65534; another user's
// things belong to uid 4242, which has no name.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "asuser.h"
#include "core/core.h"
#include "faultshim.h"
#include "filenodes.h"
#include "lookshim.h"
#include "platform/platform.h"
#include "process.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

// The setup program names itself at start; these loads and saves speak as it does.
const bool named = (nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved"), true);

constexpr uid_t stranger = 4242;  // neither root nor the saver

// How a refusal names the owners of the planted links: by name and number, by number alone for a
// user of no name.
std::string ownerwords(uid_t owner) {
  return owner == stranger ? "uid 4242" : "nobody (uid " + std::to_string(owner) + ")";
}

const std::string victimbytes = "the victim's own bytes\n";

enum saver { asroot, asnobody };
const char* savername(saver who) {
  return who == asroot ? "root" : "uid 65534";
}
uid_t saveruid(saver who) {
  return who == asroot ? 0 : unprivilegeduid;
}
runresult runas(saver who, const std::function<int()>& body) {
  return who == asroot ? runchild(body, 20) : asuser(body);
}

void own(const std::string& path, uid_t uid) {
  if (lchown(path.c_str(), uid, uid) != 0) ADD_FAILURE() << "lchown " << path << ": " << strerror(errno);
}
void plantlink(const std::string& target, const std::string& name, uid_t owner) {
  if (symlink(target.c_str(), name.c_str()) != 0) ADD_FAILURE() << "symlink " << name << ": " << strerror(errno);
  own(name, owner);
}

// The settings a save writes, different from every file a row starts with.
void newsettings() {
  loadconfigfrom(nullptr);
  config.width = 1024;
  config.sound = 0;
}

// A folder of the root folder for one row, owned by the saver, made the working directory.
struct rowfolder {
  std::string path;
  rowfolder(const tempfolder& root, const std::string& name, saver who) : path(root.file(name)) {
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    own(path, saveruid(who));
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

class OtherUsers : public ::testing::Test {
 protected:
  tempfolder root;
  void SetUp() override {
    if (!canswitchuser()) GTEST_SKIP() << "needs root to own files as other users";
    ASSERT_EQ(chmod(root.path.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (chdir(root.path.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }
};

//--------------------------------------------------------------------------- links
struct LinkCase {
  const char* what;
  // Makes the row's links; victim is the path of a file of the saver's that must stay as it is.
  std::function<void(const rowfolder&, saver)> prepare;
  const char* refusedlink;  // the link the one line names, or nullptr: saved through
  uid_t owner;              // of the refused link
  const char* written;      // saved through: the file that holds the new settings
};

// A save follows only links of the saver or of root: another user's link could point the save at
// any file the saver may write. A refused save writes nothing anywhere.
TEST_F(OtherUsers, LinksOfAnotherUserAreNeverSavedThrough) {
  const LinkCase cases[] = {
      {"another user's link to the saver's file",
       [](const rowfolder& row, saver) { plantlink(row.file("victim"), "hwconfig.cfg", stranger); }, "hwconfig.cfg",
       stranger, nullptr},
      {"another user's link to a file not made yet",
       [](const rowfolder& row, saver) { plantlink(row.file("made"), "hwconfig.cfg", stranger); }, "hwconfig.cfg",
       stranger, nullptr},
      {"the saver's link to another user's link",
       [](const rowfolder&, saver who) {
         plantlink("hop", "hwconfig.cfg", saveruid(who));
         plantlink("victim", "hop", stranger);
       },
       "hop", stranger, nullptr},
      {"a link of the user nobody, saved by another",
       [](const rowfolder& row, saver) { plantlink(row.file("victim"), "hwconfig.cfg", unprivilegeduid); },
       "hwconfig.cfg", unprivilegeduid, nullptr},
      {"the saver's own link",
       [](const rowfolder&, saver who) { plantlink("mine.cfg", "hwconfig.cfg", saveruid(who)); }, nullptr, 0,
       "mine.cfg"},
      {"the saver's own link to a file not made yet",
       [](const rowfolder&, saver who) { plantlink("new.cfg", "hwconfig.cfg", saveruid(who)); }, nullptr, 0, "new.cfg"},
      {"root's link", [](const rowfolder&, saver) { plantlink("mine.cfg", "hwconfig.cfg", 0); }, nullptr, 0,
       "mine.cfg"},
  };
  newsettings();
  ASSERT_EQ(saveconfigto(root.file("want.cfg").c_str(), "test"), 1);
  const std::string want = readwholefile(root.file("want.cfg"));
  int rows = 0;
  for (saver who : {asroot, asnobody}) {
    for (const auto& c : cases) {
      if (c.refusedlink && c.owner == saveruid(who)) continue;  // the saver's own link
      SCOPED_TRACE(std::string(c.what) + ", saved by " + savername(who));
      rowfolder row(root, "row" + std::to_string(++rows), who);
      writewholefile("victim", victimbytes);
      own("victim", saveruid(who));
      writewholefile("mine.cfg", victimbytes);
      own("mine.cfg", saveruid(who));
      c.prepare(row, who);
      const std::string before = folderstate(row.path);
      runresult r = runas(who, [] {
        newsettings();
        return saveconfigto("hwconfig.cfg", "vantorel-setup");
      });
      ASSERT_NE(r.status, cannotswitchuser);
      if (c.refusedlink) {
        EXPECT_EQ(r.status, 0) << "the save went through";
        const std::string why = std::string("the symbolic link ") + c.refusedlink + " belongs to " +
                                ownerwords(c.owner) + ", not to you or root\n";
        EXPECT_EQ(r.err, "vantorel-setup: cannot save hwconfig.cfg: " + why);
        // The setup program's own read at its start says so too, and takes the defaults.
        runresult loaded = runas(who, [] {
          config.width = 1;
          loadconfig();
          return config.width == 640 ? 0 : 1;
        });
        EXPECT_EQ(loaded.status, 0) << "the program read the file";
        EXPECT_EQ(loaded.err, "vantorel-setup: cannot read hwconfig.cfg: " + why);
        EXPECT_EQ(folderstate(row.path), before);
        EXPECT_EQ(readwholefile("victim"), victimbytes);
      } else {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readwholefile(c.written), want);
        EXPECT_TRUE(fs::is_symlink("hwconfig.cfg"));
      }
    }
  }
}

// The command-line tool run by root on a player's file that is a link to a root-only file (as
// `sudo vantorel-config set` would): status 1, the root-only file as it was.
TEST_F(OtherUsers, TheToolRefusesAPlayersLinkForRoot) {
  rowfolder row(root, "player", asnobody);
  writewholefile("secret", victimbytes);
  ASSERT_EQ(chmod("secret", 0600), 0);
  plantlink(row.file("secret"), "hwconfig.cfg", unprivilegeduid);
  runresult r = runprocess({builddir() + "/vantorel-config", "set", "sound=0", row.file("hwconfig.cfg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vantorel-config: cannot read " + row.file("hwconfig.cfg") + ": the symbolic link " +
                       row.file("hwconfig.cfg") + " belongs to nobody (uid 65534), not to you or root\n");
  EXPECT_EQ(readwholefile("secret"), victimbytes);
  EXPECT_EQ(dotnames(row.path), std::vector<std::string>{});
}

//--------------------------------------------------------------------------- every folder of a path
// A row's world: root's vault (a root-only folder holding root's settings, a backup and a file
// named as a save's temporary), a player's home, and a folder of uid 4242.
struct world {
  std::string top, vault, home, theirs;
  explicit world(const std::string& at) : top(at) {
    vault = top + "/vault";
    home = top + "/home";
    theirs = top + "/theirs";
    EXPECT_EQ(mkdir(top.c_str(), 0755), 0) << top;
    EXPECT_EQ(mkdir(vault.c_str(), 0700), 0);
    for (const char* name : {"/hwconfig.cfg", "/.hwconfig.backup", "/.hwconfig.cfg.vantorel-save-Abcdefgh"}) {
      writewholefile(vault + name, victimbytes);
      chmod((vault + name).c_str(), 0600);
    }
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};  // long abandoned
    utimensat(AT_FDCWD, (vault + "/.hwconfig.cfg.vantorel-save-Abcdefgh").c_str(), old, 0);
    for (const std::string& folder : {home, home + "/.local", home + "/.local/share", home + "/mine"}) {
      EXPECT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
      own(folder, unprivilegeduid);
    }
    EXPECT_EQ(mkdir(theirs.c_str(), 0755), 0);
    own(theirs, stranger);
  }
};

// A folder of root's that the group sharedgid (or everyone) may write.
void sharedfolder(const std::string& path, mode_t mode) {
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  EXPECT_EQ(chown(path.c_str(), 0, sharedgid), 0) << path;
  EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
}

struct PathCase {
  const char* what;
  saver who;
  std::function<void(const world&)> prepare;
  const char* path;     // below the row's folder
  const char* refused;  // the end of the one line, with @ for the row's folder; nullptr: saved and read
};

std::string expanded(std::string text, const std::string& top) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, top);
  return text;
}

// Root (or a player) saving or reading through a path of which some folder, or the link or file
// at its end, another user could have put there: refused in one line, status 1 for the tool,
// nothing of the file shown, and nothing written or removed anywhere. The player's own links, and
// root's in root's folders, keep working.
TEST_F(OtherUsers, NoFolderOfAPathIsAnotherUsersToSteer) {
  const PathCase cases[] = {
      {"the player's game folder made a link to root's folder", asroot,
       [](const world& w) { plantlink(w.vault, w.home + "/.local/share/vantorel", unprivilegeduid); },
       "home/.local/share/vantorel/hwconfig.cfg",
       "the symbolic link @/home/.local/share/vantorel belongs to nobody (uid 65534), not to you or root"},
      {"a folder higher up made a link", asroot,
       [](const world& w) {
         fs::create_directories(w.top + "/fake/share/vantorel");
         plantlink(w.vault, w.top + "/fake/share/vantorel/x", 0);
         fs::remove_all(w.home + "/.local");
         plantlink(w.top + "/fake", w.home + "/.local", unprivilegeduid);
       },
       "home/.local/share/vantorel/x/hwconfig.cfg",
       "the symbolic link @/home/.local belongs to nobody (uid 65534), not to you or root"},
      {"a link to root's file, the player's, in the player's folder", asroot,
       [](const world& w) { plantlink(w.vault + "/hwconfig.cfg", w.home + "/mine/hwconfig.cfg", unprivilegeduid); },
       "home/mine/hwconfig.cfg",
       "the symbolic link @/home/mine/hwconfig.cfg belongs to nobody (uid 65534), not to you or root"},
      {"root's link hard-linked into the player's folder", asroot,
       [](const world& w) {
         plantlink(w.vault + "/hwconfig.cfg", w.top + "/rootslink", 0);
         EXPECT_EQ(
             linkat(AT_FDCWD, (w.top + "/rootslink").c_str(), AT_FDCWD, (w.home + "/mine/hwconfig.cfg").c_str(), 0), 0);
       },
       "home/mine/hwconfig.cfg",
       "the symbolic link @/home/mine/hwconfig.cfg of root (uid 0) has 2 names (hard links), so another user may "
       "have put it there"},
      {"root's link alone in the player's folder", asroot,
       [](const world& w) { plantlink(w.vault + "/hwconfig.cfg", w.home + "/mine/hwconfig.cfg", 0); },
       "home/mine/hwconfig.cfg",
       "the symbolic link @/home/mine/hwconfig.cfg of root (uid 0) lies in a folder of nobody (uid 65534), who may "
       "have put it there"},
      {"root's file hard-linked into the player's folder", asroot,
       [](const world& w) {
         EXPECT_EQ(link((w.vault + "/hwconfig.cfg").c_str(), (w.home + "/mine/hwconfig.cfg").c_str()), 0);
       },
       "home/mine/hwconfig.cfg",
       "the file @/home/mine/hwconfig.cfg of root (uid 0) has 2 names (hard links), so another user may have put it "
       "there"},
      {"root's link moved into a group-writable folder of root's", asroot,
       [](const world& w) {
         sharedfolder(w.top + "/shared", 0775);
         plantlink(w.vault + "/hwconfig.cfg", w.top + "/shared/hwconfig.cfg", 0);
       },
       "shared/hwconfig.cfg",
       "the symbolic link @/shared/hwconfig.cfg of root (uid 0) lies in a folder that others may write, so one of "
       "them may have put it there"},
      {"another user's folder in a group-writable folder of root's", asroot,
       [](const world& w) {
         sharedfolder(w.top + "/shared", 0775);
         fs::create_directory(w.top + "/shared/theirs");
         own(w.top + "/shared/theirs", stranger);
       },
       "shared/theirs/hwconfig.cfg",
       "the folder @/shared/theirs of uid 4242 lies in a folder that others may write, so one of them may have put it "
       "there"},
      {"root's link in a sticky folder of root's that others may write", asroot,
       [](const world& w) {
         sharedfolder(w.top + "/sticky", 01777);
         fs::create_directory(w.top + "/rootdir");
         plantlink(w.top + "/rootdir/hwconfig.cfg", w.top + "/sticky/hwconfig.cfg", 0);
       },
       "sticky/hwconfig.cfg", nullptr},
      {"the player's folder in a folder of another user", asnobody,
       [](const world& w) {
         fs::create_directory(w.theirs + "/vantorel");
         own(w.theirs + "/vantorel", unprivilegeduid);
         writewholefile(w.theirs + "/vantorel/hwconfig.cfg", victimbytes);
         own(w.theirs + "/vantorel/hwconfig.cfg", unprivilegeduid);
       },
       "theirs/vantorel/hwconfig.cfg",
       "the folder @/theirs/vantorel of nobody (uid 65534) lies in a folder of uid 4242, who may have put it there"},
      {"another user's link above the player's folder", asnobody,
       [](const world& w) { plantlink(w.home + "/mine", w.theirs + "/data", stranger); }, "theirs/data/hwconfig.cfg",
       "the symbolic link @/theirs/data belongs to uid 4242, not to you or root"},
      {"the player's own links, for the player", asnobody,
       [](const world& w) {
         plantlink(w.home + "/mine", w.home + "/.local/share/vantorel", unprivilegeduid);
         plantlink("settings.cfg", w.home + "/mine/hwconfig.cfg", unprivilegeduid);
       },
       "home/.local/share/vantorel/hwconfig.cfg", nullptr},
      {"root's own links in root's folders", asroot,
       [](const world& w) {
         fs::create_directory(w.top + "/rootdir");
         plantlink(w.top + "/rootdir", w.top + "/rootlink", 0);
       },
       "rootlink/hwconfig.cfg", nullptr},
  };
  newsettings();
  ASSERT_EQ(saveconfigto(root.file("want.cfg").c_str(), "test"), 1);
  const std::string want = readwholefile(root.file("want.cfg"));
  int rows = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", by " + savername(c.who));
    const world w(root.file("path" + std::to_string(++rows)));
    c.prepare(w);
    ASSERT_EQ(chdir(w.top.c_str()), 0);
    const std::string path = w.top + "/" + c.path, before = folderstate(w.top);
    runresult saved = runas(c.who, [&] {
      newsettings();
      return saveconfigto(path.c_str(), "vantorel-setup");
    });
    runresult loaded = runas(c.who, [&] {
      config.width = 1;
      return loadconfigfrom(path.c_str());
    });
    std::vector<runresult> tools;
    for (const char* command : {"show", "check"})
      tools.push_back(runas(c.who, [&] {
        const std::string tool = builddir() + "/vantorel-config";
        execl(tool.c_str(), "vantorel-config", command, path.c_str(), static_cast<char*>(nullptr));
        return 127;
      }));
    ASSERT_NE(saved.status, cannotswitchuser);
    if (!c.refused) {
      EXPECT_EQ(saved.status, 1) << saved.err;
      EXPECT_EQ(saved.err, "");
      EXPECT_EQ(loaded.status, 4) << "the file saved was not read back";
      for (const auto& tool : tools) EXPECT_EQ(tool.err.find("cannot read"), std::string::npos) << tool.err;
      fileinfo info;
      EXPECT_EQ(lookupfile(path.c_str(), info), 1);
      EXPECT_EQ(readwholefile(path), want);
      continue;
    }
    const std::string why = expanded(c.refused, w.top);
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.err, "vantorel-setup: cannot save " + path + ": " + why + "\n");
    EXPECT_EQ(loaded.status, 0) << "the reader took the file";
    for (const auto& tool : tools) {
      EXPECT_EQ(tool.status, 1);
      EXPECT_EQ(tool.out, "") << "something of the file was shown";
      EXPECT_EQ(tool.err, "vantorel-config: cannot read " + path + ": " + why + "\n");
    }
    EXPECT_EQ(folderstate(w.top), before) << "something was written or removed";
  }
}

// renameat2's RENAME_EXCHANGE: two names trade places in one step.
int exchange(const std::string& a, const std::string& b) {
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */));
}

// A process that swaps two names as fast as it can until it is killed, as the given user.
pid_t swapper(uid_t uid, const std::string& a, const std::string& b) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(cannotswitchuser);
    for (;;) exchange(a, b);
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The same paths while the player swaps the link to root's folder with a folder of their own
// beside 200 saves by root, and while another user swaps a link above a player's game folder
// beside 200 first starts and saves of the player: the save lands in the player's own folder or
// is refused, never elsewhere, and nothing is left behind.
TEST_F(OtherUsers, SwappingLinksAtTheSaveChangesNothingOfOthers) {
  struct RaceCase {
    const char* what;
    saver who;
    uid_t attacker;
  };
  constexpr RaceCase races[] = {{"the player against root's saves", asroot, unprivilegeduid},
                                {"another user against the player's starts", asnobody, stranger}};
  for (const auto& race : races) {
    SCOPED_TRACE(race.what);
    const world w(root.file(race.who == asroot ? "race1" : "race2"));
    std::string game, a, b, install = w.top + "/install";
    ASSERT_EQ(mkdir(install.c_str(), 0755), 0);
    writewholefile(install + "/font.bmp", "font");
    if (race.who == asroot) {  // the player's folder and a link to root's, trading places
      game = w.home + "/.local/share/vantorel";
      a = game;
      b = w.home + "/.local/share/evil";
      ASSERT_EQ(mkdir(game.c_str(), 0700), 0);
      own(game, unprivilegeduid);
      plantlink(w.vault, b, unprivilegeduid);
    } else {  // the player's data folder behind a link of another user's, trading places with one to theirs
      game = w.theirs + "/data/vantorel";
      a = w.theirs + "/data";
      b = w.theirs + "/evil";
      fs::create_directory(w.theirs + "/open");
      own(w.theirs + "/open", stranger);
      chmod((w.theirs + "/open").c_str(), 0777);
      plantlink(w.home + "/mine", a, stranger);
      plantlink(w.theirs + "/open", b, stranger);
    }
    const std::string vault = folderstate(w.vault), open = race.who == asnobody ? folderstate(w.theirs + "/open") : "";
    pid_t attacker = swapper(race.attacker, a, b);
    int saved = 0, refused = 0;
    for (int round = 0; round < 200; round++) {
      runresult r = runas(race.who, [&] {
        newsettings();
        if (race.who == asnobody && !preparegamefolder(game.c_str(), install.c_str(), "prog")) return 2;
        return saveconfigto((game + "/hwconfig.cfg").c_str(), "vantorel-setup");
      });
      ASSERT_NE(r.status, cannotswitchuser);
      saved += r.status == 1;
      refused += r.status != 1;
    }
    stop(attacker);
    std::cout << "[ figures  ] " << race.what << ": " << saved << " of 200 saved, " << refused << " refused\n";
    EXPECT_EQ(folderstate(w.vault), vault) << "root's folder changed";
    if (race.who == asnobody) {
      EXPECT_EQ(folderstate(w.theirs + "/open"), open) << "the player's files went into the other user's folder";
      EXPECT_EQ(saved, 0) << "a folder behind another user's link was used";
    } else {
      EXPECT_GT(saved, 0) << "the attacker never let a save through; the race proved little";
      const std::string mine = fs::is_symlink(a) ? b : a;
      EXPECT_EQ(dotnames(mine), std::vector<std::string>{}) << "a temporary file was left";
      struct stat made;
      ASSERT_EQ(lstat((mine + "/hwconfig.cfg").c_str(), &made), 0);
      EXPECT_EQ(made.st_uid, unprivilegeduid) << "root's new file in the player's folder is not the player's";
    }
  }
}

//--------------------------------------------------------------------------- the player's folder
// An installed game in root/install, a player's home in root/home owned by uid 65534, and the
// player's game folder root/home/.local/share/vantorel.
struct GameCase {
  const char* what;
  saver who;
  std::function<void(const std::string& home, const std::string& game)> prepare;
  const char* error;  // the one line after "prog: ", with @HOME and @GAME for the paths; "" ready
  mode_t mask = 022;  // the umask of the start
};

class PlayerFolder : public OtherUsers {
 protected:
  std::string install, home, game;
  void SetUp() override {
    OtherUsers::SetUp();
    if (IsSkipped()) return;
    install = root.file("install");
    home = root.file("home");
    game = home + "/.local/share/vantorel";
    ASSERT_EQ(mkdir(install.c_str(), 0755), 0);
    writewholefile(install + "/font.bmp", "font");
    ASSERT_EQ(chmod(install.c_str(), 0555), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    own(home, unprivilegeduid);
  }
  void TearDown() override {
    chmod(install.c_str(), 0755);
    OtherUsers::TearDown();
  }
  // Makes the player's folders down to path, all the player's, mode 0700.
  void makeasplayer(const std::string& path) {
    fs::create_directories(path);
    for (std::string at = path; at != home; at = fs::path(at).parent_path().string()) {
      own(at, unprivilegeduid);
      chmod(at.c_str(), 0700);
    }
  }
  std::string expand(std::string text) const {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"@GAME", game}, {"@HOME", home}})
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
  }
};

mode_t modeof(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// The game folder is the player's, or it is not used, and no start makes folders in a home it
// does not own: the player's folder, or a folder above it, of another user or writable by others
// is refused in one line that says what to do, and nothing is made or changed.
TEST_F(PlayerFolder, OnlyAFolderOfThePlayersOwnIsUsedOrMade) {
  const GameCase cases[] = {
      {"a fresh home", asnobody, [](const std::string&, const std::string&) {}, ""},
      {"a fresh home and a umask of 0777", asnobody, [](const std::string&, const std::string&) {}, "", 0777},
      {"root with the player's home and no folder yet", asroot, [](const std::string&, const std::string&) {},
       "cannot make the game folder @GAME: the folder @HOME above it belongs to nobody (uid 65534), not to you; run "
       "the "
       "program as that user, or set XDG_DATA_HOME to a folder of yours"},
      {"root with the player's home and folder", asroot,
       [this](const std::string&, const std::string& folder) { makeasplayer(folder); },
       "cannot use the game folder @GAME: it belongs to nobody (uid 65534) with mode 0700; it must be yours and "
       "writable by no one else: run the program as that user, or set XDG_DATA_HOME to a folder of yours"},
      {"root with the player's folder open to all", asroot,
       [this](const std::string&, const std::string& folder) {
         makeasplayer(folder);
         chmod(folder.c_str(), 0777);
       },
       "cannot use the game folder @GAME: it belongs to nobody (uid 65534) with mode 0777; it must be yours and "
       "writable by no one else: run the program as that user, or set XDG_DATA_HOME to a folder of yours"},
      {"root with another user's folder in its own data home", asroot,
       [this](const std::string&, const std::string& folder) {
         makeasplayer(folder);
         for (fs::path at = fs::path(folder).parent_path(); at.filename() != "home"; at = at.parent_path())
           own(at.string(), 0);  // root's own data home, down to the folder
         own(fs::path(folder).parent_path().parent_path().parent_path().string(), 0);
         own(folder, stranger);
       },
       "cannot use the game folder @GAME: it belongs to uid 4242 with mode 0700; it must be yours and writable by no "
       "one else: move it away, and a new one is made on the next start"},
      {"another user's folder open to all", asnobody,
       [this](const std::string&, const std::string& folder) {
         makeasplayer(folder);
         own(folder, stranger);
         chmod(folder.c_str(), 0777);
       },
       "cannot use the game folder @GAME: it belongs to uid 4242 with mode 0777; it must be yours and writable by no "
       "one else: move it away, and a new one is made on the next start"},
      {"the player's folder, writable by the group", asnobody,
       [this](const std::string&, const std::string& folder) {
         makeasplayer(folder);
         chmod(folder.c_str(), 0770);
       },
       "cannot use the game folder @GAME: it belongs to nobody (uid 65534) with mode 0770; it must be yours and "
       "writable by no one else: make it yours alone with chmod go-w @GAME"},
      {"a link to another user's folder", asnobody,
       [this](const std::string& player, const std::string& folder) {
         makeasplayer(fs::path(folder).parent_path().string());
         const std::string theirs = player + "/../theirs";
         mkdir(theirs.c_str(), 0755);
         own(theirs, stranger);
         plantlink(theirs, folder, unprivilegeduid);
       },
       "cannot use the game folder @GAME: it belongs to uid 4242 with mode 0755; it must be yours and writable by no "
       "one else: move it away, and a new one is made on the next start"},
      {"a link to a folder of the player's elsewhere", asnobody,
       [this](const std::string& player, const std::string& folder) {
         makeasplayer(fs::path(folder).parent_path().string());
         makeasplayer(player + "/elsewhere");
         plantlink(player + "/elsewhere", folder, unprivilegeduid);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", started by " + savername(c.who));
    fs::remove_all(home);
    fs::remove_all(root.file("theirs"));
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    own(home, unprivilegeduid);
    c.prepare(home, game);
    const std::string before = folderstate(root.path);
    runresult r = runas(c.who, [&] {
      umask(c.mask);
      return preparegamefolder(game.c_str(), install.c_str(), "prog");
    });
    ASSERT_NE(r.status, cannotswitchuser);
    if (*c.error) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "prog: " + expand(c.error) + "\n");
      EXPECT_EQ(folderstate(root.path), before) << "something was made or changed";
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readwholefile(game + "/font.bmp"), "font");
    for (const std::string& made : {home + "/.local", home + "/.local/share", game}) {
      struct stat info;
      ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
      EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
      EXPECT_EQ(info.st_uid, unprivilegeduid) << made;
    }
  }
}

// The program and the tool both refuse such a folder and end with status 1, also for show.
TEST_F(PlayerFolder, TheToolRefusesAFolderOpenToOthers) {
  makeasplayer(game);
  ASSERT_EQ(chmod(game.c_str(), 0777), 0);
  const std::string before = folderstate(root.path);
  for (const char* command : {"show", "reset"}) {
    SCOPED_TRACE(command);
    runresult r = asuser([&] {
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      const std::string tool = builddir() + "/vantorel-config";
      execl(tool.c_str(), "vantorel-config", command, static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("cannot use the game folder " + game + ": it belongs to nobody (uid 65534) with mode 0777"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(folderstate(root.path), before);
  }
}

// A start that cannot make every folder removes those it made: here the file system runs out of
// inodes after the first.
TEST_F(PlayerFolder, AFailedStartLeavesNoFolderBehind) {
  const std::string small = root.file("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
  own(small, unprivilegeduid);
  const std::string folder = small + "/data/vantorel";
  runresult r = asuser([&] {
    umask(0777);
    return preparegamefolder(folder.c_str(), install.c_str(), "prog");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "prog: cannot make the game folder " + folder + ": No space left on device\n");
  EXPECT_TRUE(fs::is_empty(small)) << "a folder of the failed start was left";
  umount2(small.c_str(), MNT_DETACH);
}

// A folder on the way to the game folder that another user makes at the moment the start is about
// to make it (here in a home folder they may write into) is not gone on into: the start refuses it
// in one line and makes nothing in it, so that nothing is ever removed by a path through it.
TEST_F(PlayerFolder, AFolderAnotherUserMakesOnTheWayIsNotGoneInto) {
  const std::string theirs = home + "/pending", local = home + "/.local";
  ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
  own(theirs, stranger);
  ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
  swapafterlook("home", [&] {
    if (rename(theirs.c_str(), local.c_str()) != 0) abort();
  });
  runresult r = asuser([&] { return preparegamefolder(game.c_str(), install.c_str(), "prog"); });
  disarmswap();
  ASSERT_TRUE(fs::exists(local)) << "the start never looked at the home folder";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "prog: cannot make the game folder " + game + ": the folder " + local +
                       " above it belongs to uid 4242, not to you; run the program as that user, or set "
                       "XDG_DATA_HOME to a folder of yours\n");
  EXPECT_TRUE(fs::is_empty(local)) << "the start left folders in another user's folder";
}

// A first start whose data cannot all be linked (the file system runs out of room at the third
// link) takes away the links it made and the folders, and says which link failed.
TEST_F(PlayerFolder, AFirstStartWhoseLaterLinkFailsLeavesNothingBehind) {
  ASSERT_EQ(chmod(install.c_str(), 0755), 0);
  for (const char* name : {"vtl.bmp", "a.dat", "b.dat"}) writewholefile(install + "/" + name, name);
  const std::string small = root.file("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  // Room for the tmpfs's root, the two folders and two links.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=5") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
  own(small, unprivilegeduid);
  const std::string folder = small + "/data/vantorel";
  runresult r = asuser([&] { return preparegamefolder(folder.c_str(), install.c_str(), "prog"); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("prog: cannot link " + folder + "/", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": No space left on device\n"), std::string::npos) << r.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(small)) left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "the failed start left these";
  umount2(small.c_str(), MNT_DETACH);
}

//--------------------------------------------------------------------------- who may read the file
// The file's access list, got the way getfacl shows it.
std::string accesslist(const std::string& path) {
  runresult r = runprocess({"getfacl", "-cp", path});
  return r.status == 0 ? r.out : "getfacl failed: " + r.err;
}

// A save keeps the file's access list, so that it never widens who may read it: a 0600 file with
// an entry for another user shows 0640 (the list's mask), which as a plain mode would let the
// group read it.
TEST_F(OtherUsers, SavingKeepsTheAccessListAndWidensNothing) {
  rowfolder probe(root, "probe", asroot);
  writewholefile("probe", "x");
  runresult tried = runprocess({"setfacl", "-m", "u:4242:r", "probe"});
  if (tried.status != 0) GTEST_SKIP() << "the test folder's file system takes no access lists: " << tried.err;
  int rows = 0;
  for (saver who : {asroot, asnobody}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    rowfolder row(root, "row" + std::to_string(++rows), who);
    writewholefile("hwconfig.cfg", victimbytes);
    own("hwconfig.cfg", saveruid(who));
    ASSERT_EQ(chmod("hwconfig.cfg", 0600), 0);
    ASSERT_EQ(runprocess({"setfacl", "-m", "u:4242:r", "hwconfig.cfg"}).status, 0);
    const std::string before = accesslist("hwconfig.cfg");
    ASSERT_NE(before.find("user:4242:r--"), std::string::npos) << before;
    const mode_t mode = modeof("hwconfig.cfg");
    runresult r = runas(who, [] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); });
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(readwholefile("hwconfig.cfg").size(), 444u);
    EXPECT_EQ(accesslist("hwconfig.cfg"), before);
    EXPECT_EQ(modeof("hwconfig.cfg"), mode);
    // A user of the file's group, named in no entry, may not read it.
    runresult group = runchild([who] {
      return setgroups(0, nullptr) == 0 && setgid(saveruid(who)) == 0 && setuid(1234) == 0 &&
                     open("hwconfig.cfg", O_RDONLY) < 0
                 ? 0
                 : 1;
    });
    EXPECT_EQ(group.status, 0) << "the file's group may read it";
  }
}

// A file of two names: the save gives this name a new file and says that the other keeps the old
// settings.
TEST_F(OtherUsers, AFileOfTwoNamesSaysTheOtherKeepsTheOldSettings) {
  int rows = 0;
  for (saver who : {asroot, asnobody}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    rowfolder row(root, "row" + std::to_string(++rows), who);
    writewholefile("hwconfig.cfg", victimbytes);
    own("hwconfig.cfg", saveruid(who));
    ASSERT_EQ(::link("hwconfig.cfg", "other.cfg"), 0);
    runresult r = runas(who, [] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "vantorel-setup: saved hwconfig.cfg as a new file; its 1 other name (hard link) keeps the old settings\n");
    EXPECT_EQ(readwholefile("hwconfig.cfg").size(), 444u);
    EXPECT_EQ(readwholefile("other.cfg"), victimbytes);
  }
}

//--------------------------------------------------------------------------- what killed saves leave
// The number of the file call at which a save renames its temporary file.
int renamecall() {
  const int call = firstfaultcall("renameat", [] { saveconfigto("count.cfg", "test"); });
  unlink("count.cfg");
  return call;
}

// A save killed just before its rename, which leaves its temporary file complete.
void killedsave(saver who, const char* name, int call) {
  runresult r = runas(who, [&] {
    armfaults({faultaction::kill, call});
    return saveconfigto(name, "test");
  });
  EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
}

// A name of the exact pattern of a save's temporary files, for the rows.
std::string temporaryof(const std::string& file, const std::string& letters) {
  return "." + file + ".vantorel-save-" + letters;
}

void abandon(const std::string& path) {
  const struct timespec longago[2] = {{1000000000, 0}, {1000000000, 0}};  // abandoned by any measure
  utimensat(AT_FDCWD, path.c_str(), longago, AT_SYMLINK_NOFOLLOW);
}

// Twenty saves killed just before their rename, then good saves: what the killed saves left goes,
// and only that. The player's own copies (whatever their names), another user's file, a file held
// by a save still writing, one larger than a settings file, one of two names, a FIFO, and the
// temporaries of another file's saves all stay, though most of them share the start of the name.
TEST_F(OtherUsers, TheSweepRemovesOnlyWhatASaveMade) {
  int rows = 0;
  for (saver who : {asroot, asnobody}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    rowfolder row(root, "row" + std::to_string(++rows), who);
    const int call = renamecall();
    ASSERT_GT(call, 0);
    writewholefile("hwconfig.cfg", victimbytes);
    own("hwconfig.cfg", saveruid(who));
    for (int kill = 0; kill < 20; kill++) killedsave(who, "hwconfig.cfg", call);
    ASSERT_EQ(dotnames(row.path).size(), 20u);
    const std::string running = temporaryof("hwconfig.cfg", "Runnin12"),
                      twonames = temporaryof("hwconfig.cfg", "Twonames");
    const std::vector<std::string> kept = {".hwconfig.backup",
                                           ".hwconfig.090101",
                                           ".hwconfig.zzzzzz",
                                           ".hwconfig.cfg.tmp",
                                           running,
                                           temporaryof("hwconfig.cfg", "Strange1"),
                                           temporaryof("hwconfig.cfg", "Largefil"),
                                           twonames,
                                           temporaryof("hwconfig.cfg", "FifoFifo"),
                                           temporaryof("hwconfig.cfg", "short"),
                                           temporaryof("hwconfig.cfg", "Abcdefg!"),
                                           temporaryof("hwconfig.cfg", "Abcdefgh.cfg"),
                                           "twonames.cfg"};
    const std::string others = temporaryof("hwconfig.old", "Abcdefgh");  // another file's, until it is saved
    writewholefile(others, others);
    own(others, saveruid(who));
    abandon(others);
    for (const auto& name : kept) {
      if (name == temporaryof("hwconfig.cfg", "FifoFifo")) {
        ASSERT_TRUE(makenode("fifo", name));
      } else if (name == "twonames.cfg") {
        ASSERT_EQ(link(twonames.c_str(), name.c_str()), 0);
      } else {
        writewholefile(name, name == temporaryof("hwconfig.cfg", "Largefil") ? std::string(445, 'x') : name);
      }
      own(name, name == temporaryof("hwconfig.cfg", "Strange1") ? stranger : saveruid(who));
      abandon(name);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {  // a save still writing holds its file
      int fd = open(running.c_str(), O_RDONLY);
      flock(fd, LOCK_EX);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::vector<std::string> before;
    for (const auto& name : kept) before.push_back(entrystate(name));
    runresult r = runas(who, [] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); });
    EXPECT_EQ(r.status, 1) << r.err;
    // A save of another file leaves this file's temporaries alone.
    for (int kill = 0; kill < 3; kill++) killedsave(who, "hwconfig.cfg", call);
    const std::vector<std::string> leftover = dotnames(row.path);
    runresult other = runas(who, [] { return saveconfigto("hwconfig.old", "vantorel-setup"); });
    EXPECT_EQ(other.status, 1) << other.err;
    stop(holder);
    close(ready[0]);
    close(ready[1]);
    std::vector<std::string> after;
    for (const auto& name : kept) after.push_back(entrystate(name));
    EXPECT_EQ(after, before);
    EXPECT_EQ(leftover.size(), kept.size() - 1 + 1 + 3) << "the save of hwconfig.cfg left more, or less, than kept";
    std::vector<std::string> left = dotnames(row.path);
    EXPECT_EQ(left.size(), leftover.size() - 1) << "the save of hwconfig.old removed more than its own temporary";
    EXPECT_FALSE(fs::exists(others)) << "hwconfig.old's own temporary stayed";
  }
}

// Files named exactly like abandoned temporaries, 300 of them: each save looks at a bounded number
// of names, so that a folder filled with them costs a save a bounded time, and a few saves clear
// them all.
TEST_F(OtherUsers, TheSweepLooksAtABoundedNumberOfNamesPerSave) {
  rowfolder row(root, "many", asroot);
  writewholefile("hwconfig.cfg", victimbytes);
  constexpr int files = 300;
  for (int i = 0; i < files; i++) {
    char letters[9];
    snprintf(letters, sizeof letters, "Many%04d", i);
    const std::string name = temporaryof("hwconfig.cfg", letters);
    writewholefile(name, "x");
    abandon(name);
  }
  std::vector<size_t> left = {dotnames(row.path).size()};
  while (left.back() > 0 && left.size() < 20) {
    ASSERT_EQ(saveconfigto("hwconfig.cfg", "vantorel-setup"), 1);
    left.push_back(dotnames(row.path).size());
  }
  ASSERT_GT(left.size(), 2u) << "one save removed all " << files;
  EXPECT_EQ(left.back(), 0u) << "the saves never cleared them";
  for (size_t i = 1; i < left.size(); i++) {
    EXPECT_LT(left[i], left[i - 1]) << "save " << i << " removed nothing";
    EXPECT_LE(left[i - 1] - left[i], 64u) << "save " << i << " looked at too many names";
  }
}

// A player who may read the fresh temporary of root's save of their file locks it at once, beside
// 100 saves with files of no name and 100 with named ones: no save leaves a file behind.
TEST_F(OtherUsers, ALockOnAFreshTemporaryLeavesNothingBehind) {
  rowfolder row(root, "locked", asnobody);
  writewholefile("hwconfig.cfg", victimbytes);
  own("hwconfig.cfg", unprivilegeduid);
  ASSERT_EQ(chmod("hwconfig.cfg", 0644), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t locker = fork();
  ASSERT_GE(locker, 0);
  if (locker == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(unprivilegedgid) != 0 || setuid(unprivilegeduid) != 0)
      _exit(cannotswitchuser);
    int watch = inotify_init1(0);
    if (watch < 0 || inotify_add_watch(watch, ".", IN_CREATE | IN_MOVED_TO) < 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len && event->name[0] == '.') {
          int fd = open(event->name, O_RDONLY | O_NONBLOCK);
          if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);  // and kept open
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  int failed = 0;
  for (bool unnamed : {true, false}) {
    refuseunnamedfiles(!unnamed);
    for (int save = 0; save < 100; save++) {
      newsettings();
      failed += saveconfigto("hwconfig.cfg", "vantorel-setup") != 1;
    }
  }
  refuseunnamedfiles(false);
  stop(locker);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(dotnames(row.path), std::vector<std::string>{}) << "a locked temporary file was left behind";
}

// The temporary file's name is ".", the file's whole name, ".vantorel-save-" and eight letters; a
// name too long for that is cut at the start of a UTF-8 character and ends in a hash of the whole.
TEST_F(OtherUsers, TheTemporaryNameCarriesTheWholeNameAndNeverCutsACharacter) {
  const std::string e200(200, 'e'), euro = "\xe2\x82\xac";
  std::string euros;
  for (int i = 0; i < 80; i++) euros += euro;  // 240 bytes
  struct NameCase {
    std::string name;
    std::string stem;  // the temporary name without its 8 letters; "#" where the hash goes
  };
  const NameCase cases[] = {
      {"hwconfig.cfg", ".hwconfig.cfg.vantorel-save-"},
      {"hwconfig.old", ".hwconfig.old.vantorel-save-"},
      {"\xc3\xa9\xc3\xa9.cfg", ".\xc3\xa9\xc3\xa9.cfg.vantorel-save-"},
      {e200 + ".cfg", "." + e200 + ".cfg.vantorel-save-"},  // 231 bytes fit whole
      {e200 + "e.cfgx" + std::string(30, 'x'), "." + e200 + "e.cfgx" + std::string(16, 'x') + "#.vantorel-save-"},
      {"a" + euros, ".a" + euros.substr(0, 219) + "#.vantorel-save-"},  // cut back to a whole character
  };
  rowfolder row(root, "names", asroot);
  const int call = renamecall();
  ASSERT_GT(call, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(printablename(c.name));
    killedsave(asroot, c.name.c_str(), call);
    const std::vector<std::string> left = dotnames(row.path);
    ASSERT_EQ(left.size(), 1u);
    std::string stem = left[0].substr(0, left[0].size() - 8);
    const size_t hash = c.stem.find('#');
    if (hash != std::string::npos && stem.size() == c.stem.size() + 8) stem.erase(hash + 1, 8);
    EXPECT_EQ(stem, c.stem) << printablename(left[0]);
    EXPECT_LE(left[0].size(), 255u);
    EXPECT_EQ(printablename(left[0]), left[0]) << "not valid UTF-8";
    fs::remove(left[0]);
    fs::remove(c.name);
  }
}

//--------------------------------------------------------------------------- first starts
// Two programs that make the player's folder at the same moment both succeed without a word, and
// every data file is linked once.
TEST_F(PlayerFolder, TwoFirstStartsAtOnceBothSucceedSilently) {
  ASSERT_EQ(chmod(install.c_str(), 0755), 0);
  for (const char* name : {"vtl.bmp", "a.dat", "b.dat", "c.dat", "d.dat"}) writewholefile(install + "/" + name, name);
  for (const char* name : {"texture", "texturelow"}) fs::create_directory(install + "/" + name);
  ASSERT_EQ(chmod(install.c_str(), 0555), 0);
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(home + "/.local");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    runresult results[2];
    pid_t starters[2];
    int outputs[2][2];
    for (int who = 0; who < 2; who++) {
      ASSERT_EQ(pipe(outputs[who]), 0);
      starters[who] = fork();
      ASSERT_GE(starters[who], 0);
      if (starters[who] == 0) {
        close(go[1]);
        dup2(outputs[who][1], 2);
        if (setgroups(0, nullptr) != 0 || setgid(unprivilegedgid) != 0 || setuid(unprivilegeduid) != 0)
          _exit(cannotswitchuser);
        char byte;
        if (read(go[0], &byte, 1) != 0) _exit(100);  // both start when the pipe closes
        _exit(preparegamefolder(game.c_str(), install.c_str(), "prog"));
      }
      close(outputs[who][1]);
    }
    close(go[0]);
    close(go[1]);
    for (int who = 0; who < 2; who++) {
      int status = 0;
      ASSERT_EQ(waitpid(starters[who], &status, 0), starters[who]);
      char text[512];
      ssize_t got = read(outputs[who][0], text, sizeof text);
      close(outputs[who][0]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "start " << who;
      EXPECT_LE(got, 0) << std::string(text, got > 0 ? static_cast<size_t>(got) : 0);
    }
    for (const char* name : {"font.bmp", "vtl.bmp", "a.dat", "b.dat", "c.dat", "d.dat", "texture", "texturelow"})
      EXPECT_EQ(fs::read_symlink(game + "/" + name).string(), install + "/" + name) << name;
  }
}

// Links into the installed folder for data an update took away are removed on start; the player's
// other links and files, dangling or not, stay.
TEST_F(PlayerFolder, LinksToInstalledDataThatIsGoneAreRemoved) {
  makeasplayer(game);
  plantlink(install + "/old.tga", game + "/old.tga", unprivilegeduid);          // installed data, gone
  plantlink(install + "/texturehigh", game + "/texturehigh", unprivilegeduid);  // an installed folder, gone
  plantlink("/nowhere/mine.tga", game + "/mine.tga", unprivilegeduid);          // the player's, dangling
  plantlink(install + "/gone.tga", game + "/renamed.tga", unprivilegeduid);     // another name: the player's
  plantlink(install + "/font.bmp", game + "/font.bmp", unprivilegeduid);        // in place
  writewholefile(game + "/notes.txt", "notes");
  own(game + "/notes.txt", unprivilegeduid);
  std::vector<std::string> before;
  for (const char* name : {"mine.tga", "renamed.tga", "font.bmp", "notes.txt"})
    before.push_back(entrystate(game + "/" + name));
  runresult r = asuser([&] { return preparegamefolder(game.c_str(), install.c_str(), "prog"); });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(game + "/old.tga")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(game + "/texturehigh")));
  std::vector<std::string> after;
  for (const char* name : {"mine.tga", "renamed.tga", "font.bmp", "notes.txt"})
    after.push_back(entrystate(game + "/" + name));
  EXPECT_EQ(after, before);
}

}  // namespace
