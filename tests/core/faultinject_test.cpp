// Saving the settings when the system lets the save down: a failure at every file call, the
// process killed at every file call and at random moments, a really full file system and a
// read-only one. Afterwards "hwconfig.cfg" is always the old complete file or the new complete
// file, and a failed save says what failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/saving.h"
#include "faultshim.h"
#include "process.h"
#include "tempfolder.h"

namespace {

// The setup program names itself at start; these saves speak as it does.
const bool named = (nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved"), true);

void settings(int width) {
  loadconfigfrom("no such file");  // the defaults
  config.width = width;
  config.height = width * 3 / 4;
  config.fullscreen = width > 1000;
  config.textred = 0.25f;
  config.textgreen = width / 2000.0f;
  editormovemode = width;
}

std::string failuremessage(int error) {
  return std::string("vantorel-setup: cannot save hwconfig.cfg: ") + strerror(error) + "\n";
}

// The temporary files a save has left beside the settings: every name but hwconfig.cfg (and the
// file that fills a small file system).
std::vector<std::string> temporaries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name != "hwconfig.cfg" && name != "filler") names.push_back(name);
  }
  return names;
}

void removetemporaries() {
  for (const auto& name : temporaries()) std::filesystem::remove(name);
}

// Each test runs twice: with the file of no name that a save makes where the system offers one,
// and with the named temporary file of a file system without them.
class SaveFaults : public testing::TestWithParam<bool> {
 protected:
  bool unnamed() const { return GetParam(); }
  tempfolder folder;
  std::string oldfile, newfile;
  std::vector<std::string> calls;  // the file calls of one save, in order
  int renamecall = 0;              // the one that makes the new file the file

  void SetUp() override {
    refuseunnamedfiles(!unnamed());
    settings(800);
    ASSERT_EQ(saveconfig(), 1);
    oldfile = readwholefile("hwconfig.cfg");
    settings(1280);
    armfaults({});
    ASSERT_EQ(saveconfig(), 1);
    int counted = faultcalls();
    disarmfaults();
    newfile = readwholefile("hwconfig.cfg");
    ASSERT_EQ(oldfile.size(), 444u);
    ASSERT_EQ(newfile.size(), 444u);
    ASSERT_NE(oldfile, newfile);
    for (int call = 1; call <= counted; ++call) {
      calls.push_back(faultcallname(call));
      if (calls.back() == "renameat") renamecall = call;
    }
    ASSERT_GT(renamecall, 0) << "the save never renames its temporary file";
    writewholefile("hwconfig.cfg", oldfile);
  }
  void TearDown() override { refuseunnamedfiles(false); }

  std::string file() { return readwholefile("hwconfig.cfg"); }
  bool temporaryleft() { return !temporaries().empty(); }
};

// The error a call reports when it fails; the writes really meet a full device.
int errorfor(const std::string& call) {
  if (call == "fdopen" || call == "fopen") return ENOMEM;
  if (call == "fsync") return EIO;
  if (call == "renameat") return EXDEV;
  if (call == "linkat") return EMLINK;
  return ENOSPC;
}

TEST_P(SaveFaults, FailureAtEveryCallKeepsTheOldFileAndSaysWhy) {
  for (bool unbuffered : {false, true}) {
    for (int call = 1; call <= static_cast<int>(calls.size()); ++call) {
      const std::string& name = calls[call - 1];
      int error = errorfor(name);
      writewholefile("hwconfig.cfg", oldfile);
      runresult child = runchild([&] {
        settings(1280);
        armfaults({faultaction::fail, call, error, unbuffered});
        return saveconfig();
      });
      SCOPED_TRACE("call " + std::to_string(call) + " (" + name + ")" + (unbuffered ? ", unbuffered" : ""));
      if (call <= renamecall) {
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.err, failuremessage(error));
        EXPECT_EQ(file(), oldfile);
      } else {
        // Only the sync of the folder comes after the rename: the new file is in place by then.
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.err, "");
        EXPECT_EQ(file(), newfile);
      }
      EXPECT_FALSE(temporaryleft());
    }
  }
}

// The place of the first step at or after from, or steps.size().
size_t stepat(const std::vector<std::string>& steps, const std::string& step, size_t from) {
  while (from < steps.size() && steps[from] != step) ++from;
  return from;
}

// A save that has returned lasts through a power cut: the file's bytes reach the disk before the
// rename makes them the settings, and the rename reaches it before the save returns.
TEST_P(SaveFaults, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt) {
  armfaults({});
  ASSERT_EQ(saveconfig(), 1);
  std::vector<std::string> steps;  // every call, with what its descriptor names where it matters
  for (int call = 1; call <= faultcalls(); ++call)
    steps.push_back(std::string(faultcallname(call)) + (*faultcalltarget(call) ? " " : "") + faultcalltarget(call));
  disarmfaults();
  size_t written = 0;  // just after the flush that writes the last bytes
  for (size_t at = 0; at < steps.size(); ++at)
    if (steps[at] == "fflush") written = at + 1;
  const size_t renamed = stepat(steps, "renameat", 0);
  ASSERT_GT(written, 0u) << "the save never flushes its stream";
  ASSERT_LT(renamed, steps.size()) << "the save never renames";
  EXPECT_LT(stepat(steps, "fsync a regular file", written), renamed)
      << "the file is not synced between its last write and the rename";
  EXPECT_LT(stepat(steps, "fsync a folder", renamed), steps.size()) << "the folder is not synced after the rename";
}

TEST_P(SaveFaults, KilledAtEveryCallLeavesOneWholeFile) {
  int kills = 0, partial = 0;
  for (bool unbuffered : {false, true}) {
    int writes = 0;
    for (int call = 1; call <= static_cast<int>(calls.size()) + 1; ++call) {
      const bool killed = call <= static_cast<int>(calls.size());
      const std::string name = killed ? calls[call - 1] : "none";
      // The temporary files of earlier kills stay behind, as they would after real crashes.
      writewholefile("hwconfig.cfg", oldfile);
      const std::vector<std::string> before = temporaries();
      runresult child = runchild([&] {
        settings(1280);
        armfaults({faultaction::kill, call, 0, unbuffered});
        return saveconfig();
      });
      SCOPED_TRACE("call " + std::to_string(call) + " (" + name + ")" + (unbuffered ? ", unbuffered" : ""));
      if (killed) {
        ASSERT_EQ(child.status, 128 + SIGKILL);
        ++kills;
      } else {
        ASSERT_EQ(child.status, 1);
      }
      EXPECT_EQ(file(), call <= renamecall ? oldfile : newfile);
      std::vector<std::string> left;
      for (const auto& entry : temporaries())
        if (std::find(before.begin(), before.end(), entry) == before.end()) left.push_back(entry);
      EXPECT_LE(left.size(), 1u);
      for (const auto& entry : left)
        EXPECT_EQ(entry[0], '.') << entry << ": a killed save left a name that is not hidden";
      if (name == "fputc" && unnamed()) {
        EXPECT_EQ(left.size(), 0u) << "a save killed while writing a file of no name left one";
      } else if (name == "fputc") {
        ++writes;
        ASSERT_EQ(left.size(), 1u) << "a save killed while writing leaves its temporary file";
        const uintmax_t size = std::filesystem::file_size(left[0]);
        // Unbuffered, every earlier byte is on disk when the kill comes: a real half-written file.
        if (unbuffered) {
          EXPECT_EQ(size, uintmax_t(writes - 1));
        }
        partial += size > 0;
      }
    }
  }
  // The saves after all that go through and remove what the killed ones left, as no save holds
  // those files any more: each looks at a bounded number of them, so a few saves may be needed.
  const size_t leftover = temporaries().size();
  size_t saves = 0;
  for (settings(640); saves < 100 && !temporaries().empty(); saves++) ASSERT_EQ(saveconfig(), 1);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  EXPECT_LE(saves, leftover / 64 + 1) << leftover << " files left by killed saves";
  EXPECT_EQ(file().size(), 444u);
  std::cout << "[ figures  ] " << calls.size() << " file calls per save, " << kills << " runs killed, " << partial
            << " of them with a half-written temporary file\n";
}

TEST_P(SaveFaults, KilledAtRandomMomentsLeavesOneWholeFile) {
  // A child saves two different settings in turn as fast as it can; it is killed after a random
  // wait, over and over. Whatever the moment, the file is one of the two complete files.
  settings(1280);
  ASSERT_EQ(saveconfig(), 1);
  ASSERT_EQ(file(), newfile);
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> wait(0, 4000);
  constexpr int runs = 200;
  int insidesave = 0;
  for (int run = 0; run < runs; ++run) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0;; ++n) {
        settings(n % 2 ? 800 : 1280);
        saveconfig();
      }
    }
    usleep(static_cast<useconds_t>(wait(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::string now = file();
    ASSERT_TRUE(now == oldfile || now == newfile) << "run " << run << ": " << now.size() << " bytes";
    insidesave += temporaryleft();
    removetemporaries();
  }
  std::cout << "[ figures  ] " << runs << " runs killed at random, " << insidesave
            << " of them in the middle of a save\n";
  // A file of no name is left by no kill but one between its naming and its rename.
  if (!unnamed()) {
    EXPECT_GT(insidesave, 0) << "no kill landed inside a save; the test proved nothing";
  }
}

// Noise that gives the n-th temporary name of a save the letters of n: "aaaaaaaa", "bbbbbbbb", ...
int noisecalls = 0;
void countednoise(unsigned char* noise, size_t count) {
  std::memset(noise, noisecalls++, count);
}

// An entry already under the first temporary name a save picks (a link, or a file a killed save of
// someone else's left) is passed over for the next name: the save goes through and leaves it as
// it was.
TEST_P(SaveFaults, AnEntryUnderTheFirstTemporaryNameIsPassedOver) {
  const std::string first = ".hwconfig.cfg.vantorel-save-aaaaaaaa";
  writewholefile("victim", "not the settings");
  const std::vector<std::function<void()>> plants = {
      [&] { ASSERT_EQ(symlink("victim", first.c_str()), 0); },
      [&] { writewholefile(first, std::string(1000, 'x')); },  // larger than any the sweep removes
  };
  void (*const systemnoise)(unsigned char*, size_t) = savenoise;
  for (const auto& plant : plants) {
    std::filesystem::remove(first);
    plant();
    const std::string before = readwholefile(first);
    runresult child = runchild([] {
      noisecalls = 0;
      savenoise = countednoise;
      settings(1280);
      return saveconfig();
    });
    EXPECT_EQ(child.status, 1) << child.err;
    EXPECT_EQ(child.err, "");
    EXPECT_TRUE(file() == newfile) << "the new settings were not saved";
    EXPECT_EQ(readwholefile(first), before);
    std::vector<std::string> left = temporaries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{first, "victim"})) << "a temporary file was left";
    EXPECT_EQ(readwholefile("victim"), "not the settings");
  }
  savenoise = systemnoise;
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveFaults, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Unnamed" : "Named"; });

// A file system of its own, a few pages large, for the failures root cannot write past.
class SmallFileSystem : public testing::Test {
 protected:
  tempfolder folder;
  std::string mountpoint;
  bool mounted = false;
  void SetUp() override {
    mountpoint = folder.file("small");
    ASSERT_EQ(mkdir(mountpoint.c_str(), 0755), 0);
    if (mount("tmpfs", mountpoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno)
                   << "); the injected ENOSPC and kill tests cover the same paths";
    }
    mounted = true;
    ASSERT_EQ(chdir(mountpoint.c_str()), 0);
    settings(800);
    ASSERT_EQ(saveconfig(), 1);
  }
  void TearDown() override {
    if (chdir(folder.path.c_str()) != 0) ADD_FAILURE() << "chdir back";
    if (mounted) umount2(mountpoint.c_str(), MNT_DETACH);
  }
};

// Fills every block that is left.
void fillup() {
  int filler = open("filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(filler, 0);
  char block[4096] = {};
  while (write(filler, block, sizeof block) > 0) {
  }
  ASSERT_EQ(errno, ENOSPC);
  while (write(filler, block, 1) > 0) {
  }
  close(filler);
}

struct FileSystemCase {
  const char* what;
  void (*block)(const std::string& mountpoint);
  int error;
  void (*unblock)(const std::string& mountpoint);
};

// A really full and a really read-only file system: the old file stays and the reason is told;
// once there is room again, the next save goes through.
TEST_F(SmallFileSystem, FullOrReadOnlyKeepsTheOldFileAndSaysSo) {
  const FileSystemCase cases[] = {
      {"full", [](const std::string&) { fillup(); }, ENOSPC,
       [](const std::string&) { std::filesystem::remove("filler"); }},
      {"read-only",
       [](const std::string& at) {
         ASSERT_EQ(mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
       },
       EROFS,
       [](const std::string& at) {
         ASSERT_EQ(mount(nullptr, at.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << strerror(errno);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string old = readwholefile("hwconfig.cfg");
    c.block(mountpoint);
    runresult child = runchild([] {
      settings(1280);
      return saveconfig();
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.err, failuremessage(c.error));
    EXPECT_EQ(readwholefile("hwconfig.cfg"), old);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    c.unblock(mountpoint);
    settings(1280);
    EXPECT_EQ(saveconfig(), 1);
    EXPECT_EQ(readwholefile("hwconfig.cfg").size(), 444u);
    settings(800);
  }
}

}  // namespace
