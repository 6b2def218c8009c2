// sweep_test.cpp: what a save removes of the files killed saves left: only regular files, never
// a FIFO, folder, socket or link that carries the name a save gives its temporary file. The name
// is learnt from a save killed before it completes, so that the rows hold whatever that name is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "asuser.h"
#include "core/core.h"
#include "faultshim.h"
#include "filenodes.h"
#include "process.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesin(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The number of the call at which a save renames its new file, once the file is complete and named.
int renameofnewfile() {
  const int call = firstfaultcall("renameat", [] { saveconfigto("count.cfg", "test"); });
  unlink("count.cfg");
  return call;
}

runresult runas(uid_t who, const std::function<int()>& body) {
  return who == 0 ? runchild(body, 20) : asuser(body, 20);
}

TEST(Sweep, OnlyRegularFilesNamedLikeTemporariesAreRemoved) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to save as another user and make every kind of node";
  tempfolder root;
  ASSERT_EQ(chmod(root.path.c_str(), 0755), 0);
  int rows = 0;
  for (uid_t who : {uid_t{0}, unprivilegeduid}) {
    for (const char* kind : {"fifo", "folder", "socket", "link"}) {
      SCOPED_TRACE(std::string(kind) + ", saved by uid " + std::to_string(who));
      const std::string folder = root.file("row" + std::to_string(++rows));
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(chown(folder.c_str(), who, who), 0);
      ASSERT_EQ(chdir(folder.c_str()), 0);
      writewholefile("hwconfig.cfg", "the old settings");
      writewholefile("mine.cfg", "a file of the saver's");
      for (const char* name : {"hwconfig.cfg", "mine.cfg"}) ASSERT_EQ(chown(name, who, who), 0);
      const int call = renameofnewfile();
      ASSERT_GT(call, 0);
      const std::vector<std::string> before = namesin(folder);
      runresult killed = runas(who, [call] {
        armfaults({faultaction::kill, call});
        return saveconfigto("hwconfig.cfg", "test");
      });
      ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
      std::vector<std::string> left;
      for (const auto& name : namesin(folder))
        if (!std::binary_search(before.begin(), before.end(), name)) left.push_back(name);
      if (left.empty()) GTEST_SKIP() << "a killed save leaves no named temporary file here";
      ASSERT_EQ(left.size(), 1u);
      const std::string temporary = left[0];
      fs::remove(temporary);
      if (std::string(kind) == "link") {
        ASSERT_EQ(symlink("mine.cfg", temporary.c_str()), 0);
      } else {
        ASSERT_TRUE(makenode(kind, temporary)) << strerror(errno);
      }
      ASSERT_EQ(lchown(temporary.c_str(), who, who), 0);
      const struct timespec longago[2] = {{1000000000, 0}, {1000000000, 0}};  // abandoned by any measure
      ASSERT_EQ(utimensat(AT_FDCWD, temporary.c_str(), longago, AT_SYMLINK_NOFOLLOW), 0);
      const std::string node = entrystate(temporary), mine = entrystate("mine.cfg");
      runresult r = runas(who, [] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); });
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(readwholefile("hwconfig.cfg").size(), 444u);
      EXPECT_EQ(entrystate(temporary), node) << "the save removed or changed the " << kind;
      EXPECT_EQ(entrystate("mine.cfg"), mine);
    }
  }
}

}  // namespace
