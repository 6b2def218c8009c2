// unreadable_test.cpp: a settings file that is there but cannot be read (no right to read it, a
// read error of the disk) is never replaced by the defaults: the player is told once, in one line
// that names the file, the reason and what to do, and the save at the end writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "asuser.h"
#include "configbytes.h"
#include "core/core.h"
#include "faultshim.h"
#include "process.h"
#include "tempfolder.h"

namespace {

// The setup program names itself at start; its loads speak as it does.
const bool named = (nameprogram("vantorel-setup", "the settings were not saved", "the settings were saved"), true);

// Child statuses that say which step went wrong.
enum : int { kept = 0, readanyway = 10, notdefaults = 11, noreason = 12, savedover = 13, toolread = 14 };

// What loadconfig, then the program's save, then vantorel-config's read make of the file; arm,
// when given, makes each read fail.
int loadandsave(void (*arm)()) {
  if (arm) arm();
  config.width = 1;
  loadconfig();
  if (configunreadable().empty()) return readanyway;
  if (config.width != 640 || config.height != 480) return notdefaults;
  if (saveconfig() != 0) return savedover;
  std::string why;
  if (arm) arm();
  if (loadconfigfrom("hwconfig.cfg", &why) != 0 || why.empty()) return toolread;
  return kept;
}

void failreads() {
  const int call = firstfaultcall("pread", [] { loadconfig(); });
  ASSERT_GT(call, 0) << "the settings are not read with pread";
  armfaults({faultaction::fail, call, EIO});
}

struct UnreadableCase {
  const char* what;
  mode_t mode;      // of the file
  void (*arm)();    // in the reader, before it reads
  const char* why;  // the system's words and what the player can do
};

const UnreadableCase unreadablecases[] = {
    {"no right to read it", 0000, nullptr,
     "Permission denied; give yourself the right to read it (chmod u+r), or start the program as the user it "
     "belongs to"},
    {"a read error of the disk", 0600, failreads,
     "Input/output error; copy it to another disk if it matters, or move it away to start from the defaults"},
};

// The reader runs as an unprivileged user when the tests run as root, whom no mode stops.
TEST(UnreadableSettings, AreToldOnceAndNeverReplacedByTheDefaults) {
  for (const auto& c : unreadablecases) {
    SCOPED_TRACE(c.what);
    tempfolder folder;
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    const std::string old = firstfields(1, 1024);
    writewholefile("hwconfig.cfg", old);
    ASSERT_EQ(chmod("hwconfig.cfg", c.mode), 0);
    if (canswitchuser()) {
      ASSERT_EQ(chown(folder.path.c_str(), unprivilegeduid, unprivilegedgid), 0);
      ASSERT_EQ(chown("hwconfig.cfg", unprivilegeduid, unprivilegedgid), 0);
    }
    runresult r = asuser([&] { return loadandsave(c.arm); });
    ASSERT_NE(r.status, cannotswitchuser);
    EXPECT_EQ(r.status, kept) << r.err;
    EXPECT_EQ(r.err, std::string("vantorel-setup: cannot read hwconfig.cfg: ") + c.why +
                         "; until then nothing is saved over it\n");
    chmod("hwconfig.cfg", 0600);
    EXPECT_EQ(readwholefile("hwconfig.cfg"), old) << "the player's file was written over";
  }
}

// Once the file can be read again, the next start reads it and saves as always.
TEST(UnreadableSettings, AFileReadableAgainIsReadAndSaved) {
  tempfolder folder;
  writewholefile("hwconfig.cfg", firstfields(1, 1024));
  failreads();
  testing::internal::CaptureStderr();
  loadconfig();
  disarmfaults();
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(configunreadable().empty());
  loadconfig();
  EXPECT_EQ(configunreadable(), "");
  EXPECT_EQ(config.width, 1024);
  config.sound = 0;
  EXPECT_EQ(saveconfig(), 1);
  EXPECT_EQ(loadconfigfrom("hwconfig.cfg"), 4);
  EXPECT_EQ(config.sound, 0);
}

}  // namespace
