// access_test.cpp: who may read and write the settings after a save: the owner, the group, the
// access list and the other names of the file are never given more than the old file gave them.
// Each save runs in a child process, as root or as the unprivileged user 65534; another user's
// things belong to uid 4242, which has no name.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "asuser.h"
#include "core/core.h"
#include "filenodes.h"
#include "process.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t stranger = 4242;
constexpr gid_t usersgid = 100;  // a group 65534 is not in
const std::string oldbytes = std::string("\x04\0\0\0", 4) + "the old settings";

std::string octal(unsigned mode) {
  char digits[8];
  snprintf(digits, sizeof digits, "%04o", mode & 07777);
  return digits;
}

struct filestate {
  uid_t owner = 0;
  gid_t group = 0;
  std::string mode;
};
filestate stateof(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_uid, info.st_gid, octal(info.st_mode)};
}

// Whether a process of this user and group alone could open path for reading.
bool mayread(const std::string& path, uid_t user, gid_t group) {
  runresult r = runchild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) return 2;
    int fd = open(path.c_str(), O_RDONLY);
    return fd >= 0 ? 0 : 1;
  });
  return r.status == 0;
}

// The file's access list as getfacl shows it, without the comment lines.
std::string accesslist(const std::string& path) {
  runresult r = runprocess({"getfacl", "-cp", path});
  if (r.status != 0) return "getfacl failed: " + r.err;
  while (r.out.size() >= 2 && r.out.compare(r.out.size() - 2, 2, "\n\n") == 0) r.out.pop_back();
  return r.out;
}
bool setfacl(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"setfacl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runprocess(command).status == 0;
}

enum saver { asroot, asplayer, asmemberofshared };
const char* savername(saver who) {
  return who == asroot ? "root" : who == asplayer ? "uid 65534" : "uid 65534 in group 65533";
}
uid_t saveruid(saver who) {
  return who == asroot ? 0 : unprivilegeduid;
}
runresult saveas(saver who, const std::function<int()>& body) {
  if (who == asroot) return runchild(body, 20);
  if (who == asplayer) return asuser(body, 20);
  return asmember(sharedgid, body);
}
int savehere() {
  loadconfigfrom(nullptr);
  config.width = 1024;
  return saveconfigto("hwconfig.cfg", "vantorel-setup");
}

class Access : public ::testing::Test {
 protected:
  tempfolder root;
  int rows = 0;
  void SetUp() override {
    if (!canswitchuser()) GTEST_SKIP() << "needs root to own files as other users";
    ASSERT_EQ(chmod(root.path.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (chdir(root.path.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }
  // A folder of the saver's for one row, made the working directory, holding hwconfig.cfg as given.
  std::string row(saver who, uid_t owner, gid_t group, mode_t mode) {
    const std::string folder = root.file("row" + std::to_string(++rows));
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(chown(folder.c_str(), saveruid(who), saveruid(who)), 0);
    EXPECT_EQ(chdir(folder.c_str()), 0);
    writewholefile("hwconfig.cfg", oldbytes);
    EXPECT_EQ(chown("hwconfig.cfg", owner, group), 0);
    EXPECT_EQ(chmod("hwconfig.cfg", mode), 0);
    return folder;
  }
};

//--------------------------------------------------------------------------- owner and group
// The new file has the old one's owner and group where the saver may give them; a group the saver
// may not give leaves the new file in the saver's own group without the group's bits, said in one
// line, for that group was never the one the bits were meant for.
TEST_F(Access, TheGroupIsKeptOrItsBitsAreDropped) {
  struct groupcase {
    const char* what;
    saver who;
    uid_t owner;
    gid_t group;
    mode_t mode;
    filestate want;
    const char* line;  // after "vantorel-setup: saved hwconfig.cfg: "; "" none
  };
  const std::string users =
      "you are not in its group " +
      std::string(getgrgid(usersgid) ? std::string(getgrgid(usersgid)->gr_name) + " (gid 100)" : "gid 100") +
      ", so the new file is in your own group and the group's access is dropped";
  const groupcase cases[] = {
      {"root's own file of another group", asroot, 0, stranger, 0660, {0, stranger, "0660"}, ""},
      {"another user's file", asroot, stranger, stranger, 0640, {stranger, stranger, "0640"}, ""},
      {"a member's own file of the shared group",
       asmemberofshared,
       unprivilegeduid,
       sharedgid,
       0660,
       {unprivilegeduid, sharedgid, "0660"},
       ""},
      {"a member's own set-group-ID file",
       asmemberofshared,
       unprivilegeduid,
       sharedgid,
       02770,
       {unprivilegeduid, sharedgid, "2770"},
       ""},
      {"the player's file of a group they are not in",
       asplayer,
       unprivilegeduid,
       usersgid,
       0660,
       {unprivilegeduid, unprivilegedgid, "0600"},
       users.c_str()},
      {"the same, set-group-ID",
       asplayer,
       unprivilegeduid,
       usersgid,
       02750,
       {unprivilegeduid, unprivilegedgid, "0700"},
       users.c_str()},
      {"the same with no group bits to lose",
       asplayer,
       unprivilegeduid,
       usersgid,
       0604,
       {unprivilegeduid, unprivilegedgid, "0604"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", saved by " + savername(c.who));
    row(c.who, c.owner, c.group, c.mode);
    runresult r = saveas(c.who, savehere);
    ASSERT_NE(r.status, cannotswitchuser);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, *c.line ? "vantorel-setup: saved hwconfig.cfg: " + std::string(c.line) + "\n" : "");
    EXPECT_EQ(readwholefile("hwconfig.cfg").size(), 444u);
    const filestate now = stateof("hwconfig.cfg");
    EXPECT_EQ(now.owner, c.want.owner);
    EXPECT_EQ(now.group, c.want.group);
    EXPECT_EQ(now.mode, c.want.mode);
    if (c.group == usersgid) {
      EXPECT_FALSE(mayread("hwconfig.cfg", 1234, now.group)) << "the new group may read it";
    }
  }
}

//--------------------------------------------------------------------------- access lists
// The new file has exactly the old one's access list, or none when it had none, whatever default
// list the folder gives new files; a list that cannot be copied leaves it to its owner alone.
TEST_F(Access, TheAccessListIsTheOldFilesOrNone) {
  row(asroot, 0, 0, 0640);
  if (!setfacl({"-m", "u:4242:r", "hwconfig.cfg"}))
    GTEST_SKIP() << "no setfacl, or no access lists on this file system";
  for (saver who : {asroot, asplayer}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    const uid_t owner = saveruid(who);
    // A folder whose default list gives user 4242 read and write on every new file.
    const std::string folder = row(who, owner, owner, 0640);
    ASSERT_TRUE(setfacl({"-d", "-m", "u:4242:rw", folder}));
    ASSERT_EQ(accesslist("hwconfig.cfg"), "user::rw-\ngroup::r--\nother::---\n");
    runresult r = saveas(who, savehere);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(accesslist("hwconfig.cfg"), "user::rw-\ngroup::r--\nother::---\n") << "the folder's list came in";
    EXPECT_EQ(stateof("hwconfig.cfg").mode, "0640");
    EXPECT_FALSE(mayread("hwconfig.cfg", stranger, stranger)) << "user 4242 may read it";
    // A file with its own list, in the same folder: that list, and none of the folder's.
    writewholefile("own.cfg", oldbytes);
    ASSERT_EQ(chown("own.cfg", owner, owner), 0);
    ASSERT_TRUE(setfacl({"-b", "own.cfg"}));
    ASSERT_EQ(chmod("own.cfg", 0600), 0);
    ASSERT_TRUE(setfacl({"-m", "u:4243:r", "own.cfg"}));
    const std::string before = accesslist("own.cfg");
    r = saveas(who, [] { return saveconfigto("own.cfg", "vantorel-setup"); });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(accesslist("own.cfg"), before);
    EXPECT_FALSE(mayread("own.cfg", stranger, stranger)) << "user 4242 may read it";
  }
}

// Without /proc mounted (a chroot, a container) the list is still read on the old file itself: the
// new file has exactly the old one's list, never the mode's bits alone (which would give the group
// what only the list's mask allowed, and take their access from the users the list names), nor the
// folder's default list. Each save runs in a mount namespace of its own, where /proc is unmounted.
TEST_F(Access, WithoutProcTheAccessListIsStillTheOldFiles) {
  row(asroot, 0, 0, 0600);
  if (!setfacl({"-m", "u:4242:r", "hwconfig.cfg"}))
    GTEST_SKIP() << "no setfacl, or no access lists on this file system";
  for (saver who : {asroot, asplayer}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    const uid_t owner = saveruid(who);
    const std::string folder = row(who, owner, owner, 0600);
    ASSERT_TRUE(setfacl({"-m", "u:4242:r", "hwconfig.cfg"}));
    ASSERT_TRUE(setfacl({"-d", "-m", "u:4243:rw", folder}));
    const std::string before = accesslist("hwconfig.cfg");
    std::string unmounted;
    runresult r = runchild(
        [&] {
          if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              umount2("/proc", MNT_DETACH) != 0) {
            fprintf(stderr, "%s", strerror(errno));
            return cannotswitchuser;
          }
          if (access("/proc/self", F_OK) == 0) return fprintf(stderr, "/proc is still there"), cannotswitchuser;
          if (who != asroot && (setgroups(0, nullptr) != 0 || setgid(owner) != 0 || setuid(owner) != 0))
            return cannotswitchuser;
          return savehere();
        },
        20);
    if (r.status == cannotswitchuser) GTEST_SKIP() << "cannot unmount /proc in a mount namespace of its own: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(accesslist("hwconfig.cfg"), before);
    EXPECT_EQ(stateof("hwconfig.cfg").mode, octal(0640)) << "the mode is the list's mask";
    EXPECT_TRUE(mayread("hwconfig.cfg", stranger, stranger)) << "user 4242 lost its access";
    EXPECT_FALSE(mayread("hwconfig.cfg", stranger + 1, stranger + 1)) << "the folder's default list came in";
    EXPECT_FALSE(mayread("hwconfig.cfg", 4244, owner)) << "the group gained access";
  }
}

// 701 entries do not fit in what a save copies: the new file is its owner's alone, and stays so
// to the end of the save, said in one line.
TEST_F(Access, AListTooLongToCopyLeavesTheFileToItsOwner) {
  const std::string small = root.file("lists");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs for long access lists here: " << strerror(errno);
  struct unmount {
    std::string path;
    ~unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmounted{small};
  for (saver who : {asroot, asplayer}) {
    SCOPED_TRACE(std::string("saved by ") + savername(who));
    const uid_t owner = saveruid(who);
    const std::string folder = small + "/" + savername(who);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    writewholefile("hwconfig.cfg", oldbytes);
    ASSERT_EQ(chown("hwconfig.cfg", owner, sharedgid), 0);
    ASSERT_EQ(chmod("hwconfig.cfg", 0640), 0);
    std::string entries = "g::r";
    for (int user = 0; user < 700; user++) entries += ",u:" + std::to_string(20000 + user) + ":r";
    if (!setfacl({"-m", entries, "hwconfig.cfg"})) GTEST_SKIP() << "no setfacl, or this tmpfs takes no long lists";
    runresult r = who == asroot ? runchild([] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); })
                                : asuser([] { return saveconfigto("hwconfig.cfg", "vantorel-setup"); });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              "vantorel-setup: saved hwconfig.cfg: its access list could not be copied, so the new file is its owner's "
              "alone\n");
    EXPECT_EQ(accesslist("hwconfig.cfg"), "user::rw-\ngroup::---\nother::---\n");
    EXPECT_EQ(stateof("hwconfig.cfg").mode, "0600");
    EXPECT_FALSE(mayread("hwconfig.cfg", 1234, sharedgid)) << "the group may read it";
    EXPECT_FALSE(mayread("hwconfig.cfg", 20000, 1234)) << "a user of the list may read it";
  }
}

//--------------------------------------------------------------------------- other names
// Written in place (the folder takes no new file), a file of several names changes under all of
// them, and the save says so.
TEST_F(Access, WrittenInPlaceTheOtherNamesChangeToo) {
  const std::string folder = row(asroot, 0, unprivilegedgid, 0664);
  ASSERT_EQ(link("hwconfig.cfg", "other.cfg"), 0);
  ASSERT_EQ(link("hwconfig.cfg", "third.cfg"), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  runresult r = asuser(savehere);
  ASSERT_NE(r.status, cannotswitchuser);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err,
            "vantorel-setup: wrote hwconfig.cfg in place, as its folder takes no new file; its 2 other names (hard "
            "links) change too\n");
  EXPECT_EQ(readwholefile("other.cfg"), readwholefile("hwconfig.cfg"));
  EXPECT_EQ(readwholefile("third.cfg").size(), 444u);
  const filestate now = stateof("hwconfig.cfg");
  EXPECT_EQ(now.owner, 0u);
  EXPECT_EQ(now.group, unprivilegedgid);
  EXPECT_EQ(now.mode, "0664");
}

}  // namespace
