// configsave_test.cpp: saving "hwconfig.cfg" safely, on real files: what a save refuses and what
// it saves past, the old file's owner, group, mode and attributes, the save in place, two saves at once.
#include "configfile.h"

namespace {

//--------------------------------------------------------------------------- saving safely
// Each case runs in a folder of its own holding the old settings file, with a record that differs
// from it in every field.
class ConfigSave : public ConfigFile {
 protected:
  std::string old;      // the file before every save
  std::string newfile;  // what a save of the record writes
  int rows = 0;
  void SetUp() override {
    ConfigFile::SetUp();
    loadconfigfrom("missing.cfg");
    ASSERT_EQ(saveconfigto(folder.file("old.cfg").c_str(), "test"), 1);
    old = readwholefile(folder.file("old.cfg"));
    config = {1024, 768, 32, 1, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0.125f, 1};
    ASSERT_EQ(saveconfigto(folder.file("new.cfg").c_str(), "test"), 1);
    newfile = readwholefile(folder.file("new.cfg"));
    ASSERT_NE(old, newfile);
  }
  // A fresh folder with the old file as hwconfig.cfg, made the working directory.
  std::string freshrow() {
    std::string row = folder.file("row" + std::to_string(++rows));
    EXPECT_TRUE(fs::create_directory(systempath(row)));
    fs::current_path(systempath(row));
    writewholefile("hwconfig.cfg", old);
    return row;
  }
  void TearDown() override {
    std::error_code error;
    fs::current_path(systempath(folder.path), error);
    if (error) ADD_FAILURE() << "chdir back";
    for (int row = 1; row <= rows; row++)
      fs::permissions(systempath(folder.file("row" + std::to_string(row))), fs::perms::owner_all, fs::perm_options::add,
                      error);
  }
};

#ifndef _WIN32  // the nodes, links, users and limits of a POSIX system; Windows has its own rows below
struct RefusedCase {
  const char* what;
  std::function<bool()> prepare;  // false: cannot be made by this user here
  const char* path;
  const char* reason;  // after "vantorel-setup: cannot save PATH: "
  bool asnobody = false;
  rlim_t sizelimit = 0;
};

// A save that cannot or must not be done says why in one line and leaves every entry as it was:
// the old file, a node or folder in its place, the links, and no temporary file.
TEST_F(ConfigSave, RefusedSavesLeaveEverythingAsItWas) {
  const RefusedCase cases[] = {
      {"a folder", [] { return makenode("folder", "dir.cfg"); }, "dir.cfg", "it is a folder, not a regular file"},
      {"a FIFO", [] { return makenode("fifo", "fifo.cfg"); }, "fifo.cfg", "it is a FIFO, not a regular file"},
      {"a character device", [] { return makenode("null device", "null.cfg"); }, "null.cfg",
       "it is a character device, not a regular file"},
      {"a block device", [] { return makenode("block device", "block.cfg"); }, "block.cfg",
       "it is a block device, not a regular file"},
      {"a socket", [] { return makenode("socket", "socket.cfg"); }, "socket.cfg", "it is a socket, not a regular file"},
      {"a link to a FIFO", [] { return makenode("fifo", "pipe") && symlinkto("pipe", "link.cfg"); }, "link.cfg",
       "it is a FIFO, not a regular file"},
      {"a link to a device in a folder",
       [] {
         return makenode("folder", "dev") && makenode("random device", "dev/random") &&
                symlinkto("dev/random", "random.cfg");
       },
       "random.cfg", "it is a character device, not a regular file"},
      {"a link loop", [] { return symlinkto("loop.b", "loop.a") && symlinkto("loop.a", "loop.b"); }, "loop.a",
       "Too many levels of symbolic links"},
      {"a missing folder", [] { return true; }, "nowhere/hwconfig.cfg", "No such file or directory"},
      {"a write that fails part way", [] { return true; }, "hwconfig.cfg", "File too large", false, 100},
      {"a read-only folder and file", [] { return chmod("hwconfig.cfg", 0644) == 0 && chmod(".", 0555) == 0; },
       "hwconfig.cfg", "Permission denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row = freshrow();
    if (!c.prepare()) {
      ASSERT_FALSE(canswitchuser()) << "cannot make " << c.what << ": " << strerror(errno);
      continue;  // devices and other users only for root
    }
    const std::string before = folderstate(row);
    runresult r;
    if (c.asnobody) {
      if (!canswitchuser()) continue;
      r = asuser([&] { return saveconfigto(c.path, "vantorel-setup"); });
      ASSERT_NE(r.status, cannotswitchuser);
    } else {
      r = runchild(
          [&] {
            if (c.sizelimit) {
              filesizelimit limit(c.sizelimit);
              return saveconfigto(c.path, "vantorel-setup");
            }
            return saveconfigto(c.path, "vantorel-setup");
          },
          10);
    }
    EXPECT_EQ(r.status, 0) << "the save reported success";
    EXPECT_EQ(r.err, std::string("vantorel-setup: cannot save ") + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(folderstate(row), before);
  }
}

struct AllowedCase {
  const char* what;
  std::function<bool()> prepare;
  const char* path;
  const char* written;            // the file that holds the new settings afterwards
  std::vector<const char*> kept;  // entries exactly as they were, links and strangers' files
  unsigned mode = 0;              // of the written file, when it matters
};

// The temporary names of saves from a fixed sequence: a save of hwconfig.cfg tries
// ".hwconfig.cfg.vantorel-save-aaaaaaaa" first, then ".hwconfig.bbbbbb", and so on.
int noisecalls = 0;
void fixednoise(unsigned char* noise, size_t count) {
  std::memset(noise, noisecalls++, count);
}
bool fixtemporarynames() {
  noisecalls = 0;
  savenoise = fixednoise;
  return true;
}

// Stale and hostile temporary names are never followed, written or waited on; links are saved
// through, to a file not made yet too, and stay links.
TEST_F(ConfigSave, SavesPastWhatLiesAroundTheFile) {
  const std::string longname = std::string(251, 'h') + ".cfg";  // the longest name a folder takes
  const AllowedCase cases[] = {
      // Another user's: a file of the saver's own under that name would be taken for one a
      // killed save left, and cleared away by the good save.
      {"someone's file under the name the save tries first",
       [] {
         writewholefile(".hwconfig.cfg.vantorel-save-aaaaaaaa", "someone's file");
         return chown(".hwconfig.cfg.vantorel-save-aaaaaaaa", 4242, 4242) == 0 && fixtemporarynames();
       },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {".hwconfig.cfg.vantorel-save-aaaaaaaa"}},
      {"a link under the name the save tries first",
       [] {
         writewholefile("victim", "not the settings");
         return fixtemporarynames() && symlinkto("victim", ".hwconfig.cfg.vantorel-save-aaaaaaaa");
       },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {"victim", ".hwconfig.cfg.vantorel-save-aaaaaaaa"}},
      {"a stale temporary file linked to another file",
       [] {
         writewholefile("other", "someone else's file");
         return link("other", "hwconfig.cfg.tmp") == 0;
       },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {"other", "hwconfig.cfg.tmp"}},
      {"a stale temporary name that is a link",
       [] {
         writewholefile("victim", "not the settings");
         return symlinkto("victim", "hwconfig.cfg.tmp") && symlinkto("victim", ".hwconfig.tmp");
       },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {"victim", "hwconfig.cfg.tmp", ".hwconfig.tmp"}},
      {"a stale temporary name that is a folder",
       [] { return makenode("folder", "hwconfig.cfg.tmp"); },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {"hwconfig.cfg.tmp"}},
      {"a stale temporary name that is a FIFO",
       [] { return makenode("fifo", "hwconfig.cfg.tmp"); },
       "hwconfig.cfg",
       "hwconfig.cfg",
       {"hwconfig.cfg.tmp"}},
      {"a link to a private file in a folder",
       [] {
         return makenode("folder", "game") && rename("hwconfig.cfg", "game/hwconfig.cfg") == 0 &&
                chmod("game/hwconfig.cfg", 0600) == 0 && symlinkto("game/hwconfig.cfg", "hwconfig.cfg");
       },
       "hwconfig.cfg",
       "game/hwconfig.cfg",
       {"hwconfig.cfg"},
       0600},
      {"a link to a file not made yet",
       [] {
         return makenode("folder", "game") && unlink("hwconfig.cfg") == 0 && symlinkto("game/new.cfg", "hwconfig.cfg");
       },
       "hwconfig.cfg",
       "game/new.cfg",
       {"hwconfig.cfg"}},
      {"a chain of relative links",
       [] {
         return makenode("folder", "sub") && rename("hwconfig.cfg", "real.cfg") == 0 &&
                symlinkto("sub/hop", "hwconfig.cfg") && symlinkto("../real.cfg", "sub/hop");
       },
       "hwconfig.cfg",
       "real.cfg",
       {"hwconfig.cfg", "sub/hop"}},
      {"a name of 255 bytes", [] { return true; }, longname.c_str(), longname.c_str(), {"hwconfig.cfg"}},
  };
  void (*const systemnoise)(unsigned char*, size_t) = savenoise;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row = freshrow();
    savenoise = systemnoise;
    EXPECT_TRUE(c.prepare()) << strerror(errno);
    std::vector<std::string> before;
    for (const char* name : c.kept) before.push_back(entrystate(name));
    const std::vector<std::string> dots = dotnames(row);
    runresult r = runchild([&] { return saveconfigto(c.path, "vantorel-setup"); }, 10);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readwholefile(c.written), newfile);
    for (size_t i = 0; i < c.kept.size(); i++) EXPECT_EQ(entrystate(c.kept[i]), before[i]);
    EXPECT_EQ(dotnames(row), dots) << "a temporary file was left";
    struct stat info;
    EXPECT_EQ(lstat(c.written, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    if (c.mode) {
      EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
  }
  savenoise = systemnoise;
}

// A relative path is walked from the working folder as the system walks it: each ".." leads to
// the real parent of the folder reached so far, however many start the path, and so does each
// ".." of a link's relative target. The save writes the file the path names, and nothing else;
// a load reads that file back.
TEST_F(ConfigSave, DotDotLeadsToTheParentsOfTheWorkingFolder) {
  struct UpCase {
    const char* what;
    const char* link;     // made in the working folder row/a/b as "up", or nullptr
    std::string path;     // saved and read from row/a/b; @ stands for the row's own name
    const char* written;  // below the row
  };
  const UpCase cases[] = {
      {"one ..", nullptr, "../hwconfig.cfg", "a/hwconfig.cfg"},
      {"two ..", nullptr, "../../hwconfig.cfg", "hwconfig.cfg"},
      {"three .. and down again", nullptr, "../../../@/a/hwconfig.cfg", "a/hwconfig.cfg"},
      {".. after a name", nullptr, "c/../../../hwconfig.cfg", "hwconfig.cfg"},
      {".. after going down again", nullptr, "../../a/b/../../hwconfig.cfg", "hwconfig.cfg"},
      {"a link two folders up", "../../hwconfig.cfg", "up", "hwconfig.cfg"},
      {"a link to the folder two up", "../..", "up/hwconfig.cfg", "hwconfig.cfg"},
      {"a link up and down", "../../a/b/c/../../hwconfig.cfg", "up", "a/hwconfig.cfg"},
  };
  const char* const files[] = {"hwconfig.cfg", "a/hwconfig.cfg", "a/b/hwconfig.cfg", "a/b/c/hwconfig.cfg"};
  const configtype record = config;
  std::array<float, 96> table;
  std::memcpy(table.data(), materialcolor, sizeof materialcolor);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string row = freshrow();
    ASSERT_TRUE(fs::create_directories("a/b/c"));
    for (const char* file : files) writewholefile(file, old);
    fs::current_path("a/b");
    if (c.link) {
      ASSERT_TRUE(symlinkto(c.link, "up"));
    }
    std::string path = c.path;
    if (const size_t at = path.find('@'); at != std::string::npos) path.replace(at, 1, fs::path(row).filename());
    runresult saved = runchild(
        [&] {
          config = record;
          std::memcpy(materialcolor, table.data(), sizeof materialcolor);
          return saveconfigto(path.c_str(), "vantorel-setup");
        },
        10);
    EXPECT_EQ(saved.status, 1) << saved.err;
    EXPECT_EQ(saved.err, "");
    for (const char* file : files) {
      const std::string now = readwholefile(row + "/" + file);
      const std::string is = now == newfile ? "new" : now == old ? "old" : "other";
      EXPECT_EQ(is, std::string(file) == c.written ? "new" : "old") << file;
    }
    writewholefile(row + "/" + c.written, newfile);
    config.width = 1;
    EXPECT_EQ(loadconfigfrom(path.c_str()), 4);
    EXPECT_EQ(config.width, 1024) << "another file was read";
  }
}

// A folder of the path put aside for a link between the walk's look at it and its open is never
// entered through that link: the name is looked at afresh, and another user's link is refused.
TEST_F(ConfigSave, AFolderSwappedForALinkAfterTheLookIsNotEnteredThroughIt) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to plant another user's link";
  freshrow();
  ASSERT_TRUE(fs::create_directory("sub"));
  ASSERT_TRUE(fs::create_directory("victim"));
  writewholefile("sub/hwconfig.cfg", old);
  writewholefile("victim/hwconfig.cfg", "the victim's own bytes");
  swapafterlook("sub", [] {
    if (rename("sub", "aside") != 0 || symlink("victim", "sub") != 0 || lchown("sub", 4242, 4242) != 0) abort();
  });
  runresult r = runchild([] { return saveconfigto("sub/hwconfig.cfg", "vantorel-setup"); }, 10);
  disarmswap();
  ASSERT_TRUE(fs::exists("aside")) << "the walk never looked at sub";
  EXPECT_EQ(r.status, 0) << "the save went through";
  EXPECT_EQ(r.err,
            "vantorel-setup: cannot save sub/hwconfig.cfg: the symbolic link sub belongs to uid 4242, not to "
            "you or root\n");
  EXPECT_EQ(readwholefile("victim/hwconfig.cfg"), "the victim's own bytes");
  EXPECT_TRUE(readwholefile("aside/hwconfig.cfg") == old);
}

// The sweep after a save removes the temporary file a killed save left only while its name still
// holds the file judged: a file put under that name since (renamed there by the player) stays.
TEST_F(ConfigSave, TheSweepRemovesOnlyTheFileItJudged) {
  freshrow();
  static constexpr const char stale[] = ".hwconfig.cfg.vantorel-save-Abcdefgh";
  writewholefile(stale, "a killed save's");
  writewholefile("mine.cfg", "the player's own");
  swapafterlook(stale, [] {
    if (rename("mine.cfg", stale) != 0) abort();
  });
  runresult r = runchild([] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); }, 10);
  disarmswap();
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_FALSE(fs::exists("mine.cfg")) << "the sweep never looked at the temporary file";
  EXPECT_EQ(readwholefile(stale), "the player's own") << "the sweep removed what it had not judged";
}

// A path through /proc/PID/root leads into the files that process sees, which the link's words do
// not say: in another mount namespace the same words name other files. Such a path is refused in
// one line by the save and by the reader, and nothing is written in either namespace.
TEST_F(ConfigSave, PathsThroughAnotherProcesssRootAreRefused) {
  const std::string row = freshrow();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  if (other == 0) {  // a process whose own view has an empty tmpfs on the row
    close(ready[0]);
    const char mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", row.c_str(), "tmpfs", 0, "mode=0755") == 0;
    if (write(ready[1], &mounted, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char mounted = 0;
  const bool told = read(ready[0], &mounted, 1) == 1;
  close(ready[0]);
  const auto stopother = [&] {
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
  };
  if (!told || !mounted) {
    stopother();
    GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace of its own here";
  }
  const std::string link = "/proc/" + std::to_string(other) + "/root";
  const std::string path = link + row + "/hwconfig.cfg";
  ASSERT_TRUE(fs::is_empty(link + row)) << "the other process sees the row's files";
  runresult saved = runchild([&] { return saveconfigto(path.c_str(), "vantorel-setup"); }, 10);
  runresult loaded = runchild([&] { return loadconfigfrom(path.c_str()); }, 10);
  EXPECT_TRUE(fs::is_empty(link + row)) << "the save wrote in the other process's view";
  stopother();
  EXPECT_EQ(saved.status, 0) << "the save went through";
  EXPECT_EQ(saved.err, "vantorel-setup: cannot save " + path + ": the symbolic link " + link +
                           " stands for what a process holds open, which its words do not name; name the file by "
                           "its own path\n");
  EXPECT_EQ(loaded.status, 0) << "the reader took a file";
  EXPECT_TRUE(readwholefile("hwconfig.cfg") == old) << "the save wrote the row's own file";
}

// A second stop signal that lands while a stopped program saves ends it at once, by that signal,
// and its line says what became of the settings: before the new file takes the old one's place
// they were not saved, and the old file stays; after it they were.
TEST_F(ConfigSave, ASecondStopSignalDuringTheSaveSaysWhatBecameOfTheSettings) {
  constexpr const char stale[] = ".hwconfig.cfg.vantorel-save-Abcdefgh";  // what the sweep after the rename looks at
  struct StopCase {
    const char* when;
    const char* looked;  // the signal comes right after the save looks at this name
    const char* words;
    bool saved;
  };
  const StopCase cases[] = {
      {"before the rename", "hwconfig.cfg", "not saved", false},
      {"after the rename", stale, "saved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    freshrow();
    writewholefile(stale, "killed save");
    runresult r = runchild(
        [&] {
          nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved");
          watchstopsignals();
          raise(SIGTERM);  // the first, which ends the frame loop and starts the save
          usleep(700000);  // longer than a burst: the next one is a second request
          swapafterlook(c.looked, [] { raise(SIGTERM); });
          saveconfigto("hwconfig.cfg", "vantorel-setup");
          return 0;
        },
        10);
    EXPECT_EQ(r.endsignal, SIGTERM) << "status " << r.status;
    EXPECT_EQ(r.err,
              std::string("vantorel-setup: a second SIGTERM ended it at once; the settings were ") + c.words + "\n");
    EXPECT_TRUE(readwholefile("hwconfig.cfg") == (c.saved ? newfile : old));
  }
}

TEST_F(ConfigSave, NewFileModeFollowsTheUmask) {
  for (mode_t mask : {022, 027, 0}) {
    freshrow();
    ASSERT_EQ(unlink("hwconfig.cfg"), 0);
    mode_t previous = umask(mask);
    int result = saveconfig();
    umask(previous);
    ASSERT_EQ(result, 1);
    struct stat info;
    ASSERT_EQ(stat("hwconfig.cfg", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << std::oct << mask;
  }
}

// A save leaves the file's owner, group and mode as they were: root's save of a player's file
// gives it back to the player, and a member of a shared file's group keeps the group, the owner
// becoming the saver (only root may give a file away). The set-group-ID bit stays too, which the
// kernel takes away from a file of another group, and from a group-executable file whose group
// changes after its mode.
std::string octal(mode_t mode) {
  char digits[16];
  snprintf(digits, sizeof digits, "0%o", static_cast<unsigned>(mode));
  return digits;
}

TEST_F(ConfigSave, KeepsTheOwnerGroupAndModeOfTheOldFile) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to own files as another user";
  struct ownercase {
    const char* who;
    uid_t owner;  // of the old file, whose group is sharedgid; the new one is unprivilegeduid's
    bool member;  // the save runs as unprivilegeduid with sharedgid among its groups, else as root
    mode_t mode;
  };
  constexpr ownercase cases[] = {
      {"root", unprivilegeduid, false, 0640},           {"root", unprivilegeduid, false, 0604},
      {"root", unprivilegeduid, false, 02664},          {"root", unprivilegeduid, false, 02770},
      {"a member of the file's group", 0, true, 0640},  {"a member of the file's group", 0, true, 0664},
      {"a member of the file's group", 0, true, 02664}, {"a member of the file's group", 0, true, 02770},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.who << ", mode " << std::oct << c.mode);
    std::string row = freshrow();
    ASSERT_EQ(chmod(row.c_str(), 0777), 0);
    ASSERT_EQ(chown("hwconfig.cfg", c.owner, sharedgid), 0);
    ASSERT_EQ(chmod("hwconfig.cfg", c.mode), 0);
    runresult r = c.member ? asmember(sharedgid, [] { return saveconfig(); }) : runchild([] { return saveconfig(); });
    ASSERT_EQ(r.status, 1) << r.err;
    struct stat info;
    ASSERT_EQ(stat("hwconfig.cfg", &info), 0);
    EXPECT_EQ(readwholefile("hwconfig.cfg"), newfile);
    EXPECT_EQ(info.st_uid, unprivilegeduid);
    EXPECT_EQ(info.st_gid, sharedgid);
    EXPECT_EQ(octal(info.st_mode & 07777), octal(c.mode));
    r = asuser([&] { return readwholefile("hwconfig.cfg") == newfile ? 0 : 1; });
    EXPECT_EQ(r.status, 0) << "its owner cannot read it any more";
  }
}

// An administrator's shared settings: a read-only game folder, a group-writable file in it, longer
// than a version-4 file. The player's save writes it where it is and cuts it to its length.
TEST_F(ConfigSave, WritesASharedFileInPlaceWhenTheFolderTakesNoNewFile) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  std::string row = freshrow();
  writewholefile("hwconfig.cfg", firstfields(3, 1280) + floattable(0.5f, false) + floattable(2.0f, true) + le32(5));
  ASSERT_EQ(chown("hwconfig.cfg", 0, unprivilegedgid), 0);
  ASSERT_EQ(chmod("hwconfig.cfg", 0664), 0);
  ASSERT_EQ(chmod(row.c_str(), 0555), 0);
  struct stat before;
  ASSERT_EQ(stat("hwconfig.cfg", &before), 0);
  runresult r = asuser([] { return saveconfig(); });
  ASSERT_NE(r.status, cannotswitchuser);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readwholefile("hwconfig.cfg"), newfile);
  struct stat after;
  ASSERT_EQ(stat("hwconfig.cfg", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
}

// What entrystate says of path, without the path.
std::string stateof(const std::string& path) {
  return entrystate(path).substr(path.size());
}

// The save in place writes only the file it looked at. A player who may not write the game folder
// may still rename it in a folder of their own, and put another in its place, holding a FIFO or
// someone else's file under the settings' name, between the save's look at the file and its open:
// the save holds the folder it looked in, so it writes the file it looked at, wherever its folder
// went, and never what was put in its place.
TEST_F(ConfigSave, InPlaceSaveWritesOnlyTheFileItLookedAt) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to make a folder the player may not write";
  for (const std::string kind : {"fifo", "regular file"}) {
    SCOPED_TRACE("a " + kind + " put in the file's place after the look");
    std::string row = freshrow();
    ASSERT_EQ(chown(row.c_str(), unprivilegeduid, unprivilegedgid), 0);
    for (const char* game : {"game", "other"}) ASSERT_EQ(mkdir(game, 0755), 0);
    ASSERT_EQ(rename("hwconfig.cfg", "game/hwconfig.cfg"), 0);
    if (kind == "fifo") {
      ASSERT_TRUE(makenode("fifo", "other/hwconfig.cfg"));
    } else {
      writewholefile("other/hwconfig.cfg", "someone else's settings");
    }
    for (const char* file : {"game/hwconfig.cfg", "other/hwconfig.cfg"}) {
      ASSERT_EQ(chown(file, 0, unprivilegedgid), 0);
      ASSERT_EQ(chmod(file, 0664), 0);
    }
    for (const char* game : {"game", "other"}) ASSERT_EQ(chmod(game, 0555), 0);
    const std::string otherstate = stateof("other/hwconfig.cfg");
    struct stat looked;
    ASSERT_EQ(stat("game/hwconfig.cfg", &looked), 0);
    runresult r = asuser(
        [] {
          swapafterlook("hwconfig.cfg", [] {
            if (rename("game", "game.old") != 0 || rename("other", "game") != 0) _exit(99);
          });
          int saved = saveconfigto("game/hwconfig.cfg", "vantorel-setup");
          return swapdone() ? saved : 98;
        },
        10);
    ASSERT_NE(r.status, cannotswitchuser);
    EXPECT_NE(r.status, 128 + SIGKILL) << "the save waited on the FIFO";
    EXPECT_EQ(r.status, 1) << "0: the save failed; 98: no look at the file; 99: no swap";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(stateof("game/hwconfig.cfg"), otherstate) << "the file put in place was touched";
    EXPECT_EQ(readwholefile("game.old/hwconfig.cfg"), newfile);
    struct stat written;
    ASSERT_EQ(stat("game.old/hwconfig.cfg", &written), 0);
    EXPECT_EQ(written.st_ino, looked.st_ino) << "not the file looked at";
  }
}

// Two programs saving at the same moment both succeed, and the file is always one of the two.
TEST_F(ConfigSave, TwoSavesAtOnceBothSucceed) {
  std::string row = freshrow();
  constexpr int saves = 300;
  pid_t children[2];
  for (int who = 0; who < 2; who++) {
    children[who] = fork();
    ASSERT_GE(children[who], 0);
    if (children[who] == 0) {
      if (who == 0) {  // the old settings; the other saves the new ones
        loadconfigfrom("missing.cfg");
        config.lowtexturedetail = 0;
      }
      int failed = 0;
      for (int n = 0; n < saves; n++) failed += saveconfig() != 1;
      _exit(failed > 100 ? 100 : failed);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed";
  }
  std::string now = readwholefile("hwconfig.cfg");
  EXPECT_TRUE(now == old || now == newfile);
  EXPECT_EQ(dotnames(row), std::vector<std::string>{});
}
#else
//--------------------------------------------------------------------------- Windows
struct RefusedCase {
  const char* what;
  std::function<bool()> prepare;
  const char* path;
  const char* reason;  // after "vantorel-setup: cannot save PATH: "
};

// A save that must not or cannot be done says why in one line and leaves every entry as it was.
TEST_F(ConfigSave, RefusedSavesLeaveEverythingAsItWas) {
  const RefusedCase cases[] = {
      {"a folder", [] { return fs::create_directory("dir.cfg"); }, "dir.cfg", "it is a folder, not a regular file"},
      {"the null device", [] { return true; }, "NUL", "it is a character device, not a regular file"},
      {"the console", [] { return true; }, "CON", "it is a character device, not a regular file"},
      {"a serial port", [] { return true; }, "COM1", "it is a character device, not a regular file"},
      {"a device name with an extension", [] { return true; }, "aux.cfg",
       "it is a character device, not a regular file"},
      {"a read-only file", [] { return setreadonly("hwconfig.cfg", true); }, "hwconfig.cfg", "Permission denied"},
      {"a missing folder", [] { return true; }, "nowhere/hwconfig.cfg", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row = freshrow();
    ASSERT_TRUE(c.prepare());
    const std::string before = folderstate(row);
    runresult r = runchild([&] { return saveconfigto(c.path, "vantorel-setup"); });
    EXPECT_EQ(r.status, 0) << "the save reported success";
    EXPECT_EQ(r.err, std::string("vantorel-setup: cannot save ") + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(folderstate(row), before);
    setreadonly("hwconfig.cfg", false);
  }
}

// The new file takes the old one's place with its attributes; nothing else is left in the folder.
TEST_F(ConfigSave, ReplacesTheFileKeepingItsAttributes) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "plain");
    std::string row = freshrow();
    ASSERT_TRUE(sethidden("hwconfig.cfg", hidden));
    ASSERT_EQ(saveconfig(), 1);
    EXPECT_EQ(readwholefile("hwconfig.cfg"), newfile);
    EXPECT_EQ(ishidden("hwconfig.cfg"), hidden);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(systempath(row))) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"hwconfig.cfg"});
  }
}

// Folders named in any script: the path is UTF-8 inside and reaches the system whole.
TEST_F(ConfigSave, SavesAndLoadsThroughNamesInAnyScript) {
  freshrow();
  constexpr const char* names[] = {"J\xc3\xbcrgen", "\xe5\xb1\xb1\xe7\x94\xb0", "caf\xc3\xa9 \xf0\x9f\x8e\xae"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(makefolder(std::string(name)));  // the test helper, not the platform's makefolder
    const std::string path = std::string(name) + "/hwconfig.cfg";
    ASSERT_EQ(saveconfigto(path.c_str(), "test"), 1);
    EXPECT_EQ(readutf8file(path), newfile);
  }
  for (const char* name : names) {
    SCOPED_TRACE(name);
    config.width = 1;
    EXPECT_EQ(loadconfigfrom((std::string(name) + "/hwconfig.cfg").c_str()), 4);
    EXPECT_EQ(config.width, 1024);
  }
}
#endif

TEST_F(ConfigSave, SavesVersion4ThroughTheDefaultName) {
  freshrow();
  ASSERT_EQ(saveconfig(), 1);
  EXPECT_EQ(readwholefile("hwconfig.cfg"), newfile);
  EXPECT_EQ(bytesat(newfile, 4, 4), le32(1024));
}

}  // namespace
