// config_test.cpp: the element readers and writers and "hwconfig.cfg" in every version, on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "filebytes.h"
#include "tempfolder.h"

namespace {

// The table as the program starts with it, taken before any test runs.
const std::array<float, 96> initialtable = [] {
  // Runs while the program's globals are set up, ahead of main(), and copies sizeof materialcolor
  // bytes, so that table may not grow past 96 floats.
  std::array<float, 96> copy{};
  std::memcpy(copy.data(), materialcolor, sizeof materialcolor);
  return copy;
}();

// substr() throws when offset lies past the end, so callers assert the file's size first.
std::string bytesat(const std::string& file, size_t offset, size_t count) {
  return file.substr(offset, count);
}

// Version number and the seven fields every version starts with.
std::string firstfields(int version, int width) {
  // Makes 32 bytes: the version and seven fields. The values after width (600, 32, 1, 0, 0, 0)
  // differ from the defaults (480, 16, 0, 1, 1, 1), so a test can tell a field read from one left
  // alone.
  std::string s = le32(version);
  for (int v : {width, 600, 32, 1, 0, 0, 0}) s += le32(v);
  return s;
}
std::string floattable(float base, bool bigendian) {
  std::string s;
  // Gives 384 bytes, entry i holding base + i. The bases used, 0.5 and 200, keep the sums exact in
  // a float, so the tests can compare with ==.
  for (int i = 0; i < 96; i++) s += bigendian ? be32(base + i) : le32(base + i);
  return s;
}

// Every test starts from the program's initial state, whatever an earlier load left behind.
class ConfigFile : public ::testing::Test {
 protected:
  // Tests name its files both through folder.file() and bare, so it has to be the working
  // directory as well.
  tempfolder folder;
  void SetUp() override {
    std::memcpy(materialcolor, initialtable.data(), sizeof materialcolor);
    editormovemode = 0;
    // Numbers that neither the defaults nor the test files hold, so a field the loader skips is
    // noticed. The last one, lowtexturedetail, starts at 0; tests that ask whether a load touches
    // it set it to 1 first.
    config = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5f, 0.5f, 0.5f, 0};
  }
  // Returns the version the loader read from the file, even one it does not know; 0 is also its
  // answer for a missing file.
  int load(const std::string& bytes) {
    writewholefile(folder.file("hwconfig.cfg"), bytes);
    return loadconfigfrom(folder.file("hwconfig.cfg").c_str());
  }
  static void expectfirstdefaults() {
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 480);
    EXPECT_EQ(config.bits, 16);
    EXPECT_EQ(config.fullscreen, 0);
    EXPECT_EQ(config.unshownflag, 1);
    EXPECT_EQ(config.sound, 1);
    EXPECT_EQ(config.usejoystick, 1);
  }
  static void expectlaterdefaults() {
    EXPECT_EQ(config.mouseunlocked, 1);
    EXPECT_EQ(config.interface, 1);
    EXPECT_EQ(config.textred, 1.0f);
    EXPECT_EQ(config.textgreen, 1.0f);
    EXPECT_EQ(config.textblue, 1.0f);
    EXPECT_EQ(config.lowtexturedetail, 0);
  }
};

//--------------------------------------------------------------------------- elements
TEST(ConfigElements, InitialMaterialTable) {
  struct Range {
    int first, last;
    float value;
  };
  // Both ends are included and the ranges cover 0 to 29 without a gap. The table holds this
  // pattern twice, 30 apart: {24, 25, 0.99f} checks entries 24, 25, 54 and 55.
  constexpr Range ranges[] = {{0, 5, 0.0f},    {6, 8, 0.35f},  {9, 11, 0.65f},  {12, 14, 0.5f}, {15, 17, 0.25f},
                              {18, 22, 0.65f}, {23, 23, 0.0f}, {24, 25, 0.99f}, {26, 29, 0.0f}};
  for (const auto& r : ranges)
    for (int i = r.first; i <= r.last; i++) {
      EXPECT_EQ(initialtable[i], r.value) << i;
      EXPECT_EQ(initialtable[30 + i], r.value) << 30 + i;
    }
  for (int i = 60; i < 96; i++) EXPECT_EQ(initialtable[i], 0.0f) << i;
}

TEST(ConfigElements, ReadsLittleEndianIntoHostOrder) {
  tempfolder folder;
  // Read below as 2, 2 and 4 bytes: the third read finds three bytes left, and the fourth starts
  // at the end of the file.
  writewholefile("e", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  FILE* f = fopen("e", "rb");
  ASSERT_NE(f, nullptr);
  std::uint16_t half = 0;
  fread2(&half, 2, 1, f);
  EXPECT_EQ(half, 0x0201);
  std::uint8_t two[2] = {};
  fread2(two, 1, 2, f);  // size 1 copies bytes as they stand
  EXPECT_EQ(two[0], 0x03);
  EXPECT_EQ(two[1], 0x04);
  std::uint32_t word = 0;
  fread2(&word, 4, 1, f);  // three bytes left: the fourth reads as 0xFF
  EXPECT_EQ(word, 0xFF070605u);
  // Starts at 1, so that 0xFFFF can only have come from the read.
  std::uint16_t after[2] = {1, 1};
  fread2(after, 2, 2, f);  // wholly past the end
  EXPECT_EQ(after[0], 0xFFFF);
  EXPECT_EQ(after[1], 0xFFFF);
  fclose(f);
}

TEST(ConfigElements, NothingMovesForEmptyOrNegativeCounts) {
  tempfolder folder;
  writewholefile("e", "\x01\x02\x03\x04");
  FILE* f = fopen("e", "rb");
  ASSERT_NE(f, nullptr);
  struct Case {
    int size, count;
  };
  // {-1, -1} has the product 1, so both numbers must be looked at; testing size * count alone
  // would let it through.
  constexpr Case cases[] = {{0, 1}, {-4, 1}, {4, 0}, {4, -1}, {-1, -1}};
  for (const auto& c : cases) {
    std::uint32_t value = 0x11223344;
    fread2(&value, c.size, c.count, f);
    EXPECT_EQ(value, 0x11223344u) << c.size << " " << c.count;
    // The position must stay at 0, which also gives the next case the same start.
    EXPECT_EQ(ftell(f), 0) << c.size << " " << c.count;
  }
  fclose(f);
  f = fopen("w", "wb");
  ASSERT_NE(f, nullptr);
  for (const auto& c : cases) fwrite2("abcd", c.size, c.count, f);
  fclose(f);
  EXPECT_EQ(readwholefile("w"), "");
}

TEST(ConfigElements, WritesLeastSignificantByteFirst) {
  tempfolder folder;
  FILE* f = fopen("w", "wb");
  ASSERT_NE(f, nullptr);
  int four = 4, width = 640;
  float one = 1.0f;
  std::uint16_t half[2] = {0x0201, 0xA0B0};
  fwrite2(&four, 4, 1, f);
  fwrite2(&one, 4, 1, f);
  fwrite2(&width, 4, 1, f);
  fwrite2(half, 2, 2, f);
  fwrite2("xy", 1, 2, f);
  fclose(f);
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // 640 is 0x280 and so becomes 80 02 00 00; 0xA0B0 becomes B0 A0.
  EXPECT_EQ(readwholefile("w"), std::string("\x04\x00\x00\x00\x00\x00\x80\x3F\x80\x02\x00\x00\x01\x02\xB0\xA0xy", 18));
}

//--------------------------------------------------------------------------- version 4
TEST_F(ConfigFile, SavesVersion4ByteForByte) {
  // Loading a missing file fills config with the defaults, in place of the odd numbers from
  // SetUp().
  loadconfigfrom("missing.cfg");
  config.lowtexturedetail = 1;
  editormovemode = -2;
  ASSERT_EQ(saveconfig(), 1);  // into the working directory
  std::string file = readwholefile("hwconfig.cfg");
  // The version and 13 fields take 56 bytes, the 96 colours 384 and editormovemode 4.
  ASSERT_EQ(file.size(), 444u);
  struct Field {
    size_t offset;
    std::string bytes;
  };
  // Colour i lies at 56 + 4 * i. Entry 24 is still 0.99 here, since only loading a version-4 file
  // changes it. The mode -2 is FE FF FF FF in two's complement.
  const Field fields[] = {
      {0, std::string("\x04\x00\x00\x00", 4)},
      {4, std::string("\x80\x02\x00\x00", 4)},
      {8, le32(480)},
      {12, le32(16)},
      {16, le32(0)},
      {20, le32(1)},
      {36, le32(1)},
      {40, std::string("\x00\x00\x80\x3F", 4)},
      {48, le32(1.0f)},
      {52, le32(1)},
      {56 + 6 * 4, le32(0.35f)},
      {56 + 24 * 4, le32(0.99f)},
      {56 + 54 * 4, le32(0.99f)},
      {440, std::string("\xFE\xFF\xFF\xFF", 4)},
  };
  for (const auto& f : fields) EXPECT_EQ(bytesat(file, f.offset, 4), f.bytes) << "offset " << f.offset;
  EXPECT_FALSE(std::filesystem::exists("hwconfig.cfg.tmp"));
}

TEST_F(ConfigFile, RoundTripKeepsEveryFieldButTheTwoFixedColours) {
  config = {1280, 960, 32, 1, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0.125f, 1};
  // Exact in a float and different for each i, so a colour that lands in the wrong place is
  // noticed.
  for (int i = 0; i < 96; i++) materialcolor[i] = i / 128.0f;
  editormovemode = 7;
  const configtype saved = config;
  ASSERT_EQ(saveconfigto(folder.file("hwconfig.cfg").c_str(), "test"), 1);
  // Cleared so that the values compared below can only come from the file.
  config = {};
  std::memset(materialcolor, 0, sizeof materialcolor);
  editormovemode = 0;
  loadconfig();
  // Compares raw bytes, which holds only while configtype has no padding between its fields.
  EXPECT_EQ(std::memcmp(&config, &saved, sizeof config), 0);
  for (int i = 0; i < 96; i++) {
    // Loading version 4 overwrites these two: the file holds 24 / 128 = 0.1875 for the first, but
    // 0.9 comes back.
    if (i == 24 || i == 25) continue;
    EXPECT_EQ(materialcolor[i], i / 128.0f) << i;
  }
  EXPECT_EQ(materialcolor[24], 0.9f);
  EXPECT_EQ(materialcolor[25], 0.65f);
  EXPECT_EQ(editormovemode, 7);
  // The stream shared by readers and writers must be closed and cleared, or the next load or save
  // would find a stale one.
  EXPECT_EQ(fp, nullptr);
}

TEST_F(ConfigFile, ShortVersion4ReadsMissingBytesAsFF) {
  config.lowtexturedetail = 1;
  // Eleven values make 44 bytes, up to and including textred; two more bytes follow, so the file
  // ends at 46.
  std::string file = le32(4) + le32(800) + le32(600) + le32(32) + le32(1) + le32(0) + le32(0) + le32(0) + le32(0) +
                     le32(0) + le32(0.5f);
  file += le32(0.25f).substr(0, 2);  // ends inside textgreen
  EXPECT_EQ(load(file), 4);
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.textred, 0.5f);
  // 0.25f is 00 00 80 3E in the file. Its first two bytes are there and two FF follow, giving
  // FFFF0000, a NaN. NaN never equals itself, so the bits are compared.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(config.textgreen), 0xFFFF0000u);
  EXPECT_TRUE(std::isnan(config.textgreen));
  EXPECT_TRUE(std::isnan(config.textblue));
  EXPECT_EQ(config.lowtexturedetail, -1);
  EXPECT_TRUE(std::isnan(materialcolor[0]));
  EXPECT_TRUE(std::isnan(materialcolor[95]));
  EXPECT_EQ(materialcolor[24], 0.9f);  // still a current file
  EXPECT_EQ(materialcolor[25], 0.65f);
  EXPECT_EQ(editormovemode, -1);
}

//--------------------------------------------------------------------------- older versions
TEST_F(ConfigFile, Version1LeavesTheLaterFieldsAtTheirDefaults) {
  EXPECT_EQ(load(firstfields(1, 800) + "trailing bytes are ignored"), 1);
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.height, 600);
  EXPECT_EQ(config.bits, 32);
  EXPECT_EQ(config.fullscreen, 1);
  EXPECT_EQ(config.unshownflag, 0);
  EXPECT_EQ(config.sound, 0);
  EXPECT_EQ(config.usejoystick, 0);
  expectlaterdefaults();
  EXPECT_EQ(std::memcmp(materialcolor, initialtable.data(), sizeof materialcolor), 0);
  EXPECT_EQ(editormovemode, 0);
}

TEST_F(ConfigFile, Version2ReadsTheTableWithoutAdjustingIt) {
  // Entry 24 must come back as 24.5: the fixed colours belong to version 4 alone.
  EXPECT_EQ(load(firstfields(2, 1024) + floattable(0.5f, false) + le32(99)), 2);
  EXPECT_EQ(config.width, 1024);
  expectlaterdefaults();
  for (int i = 0; i < 96; i++) EXPECT_EQ(materialcolor[i], 0.5f + i) << i;
  EXPECT_EQ(editormovemode, 0);  // bytes after the table are not a field of version 2
}

TEST_F(ConfigFile, Version3BigEndianTableReplacesTheFirst) {
  // The tables run from 0.5 to 95.5 and from 200 to 295, so a value shows which one it came from.
  EXPECT_EQ(load(firstfields(3, 1280) + floattable(0.5f, false) + floattable(200.0f, true) + le32(5)), 3);
  EXPECT_EQ(config.width, 1280);
  expectlaterdefaults();
  for (int i = 0; i < 96; i++) EXPECT_EQ(materialcolor[i], 200.0f + i) << i;
  EXPECT_EQ(editormovemode, 5);
}

TEST_F(ConfigFile, Version3CutInsideTheBigEndianTable) {
  // Ten whole big-endian entries and half of the eleventh: that one and all after keep the first table's values.
  std::string file = firstfields(3, 640) + floattable(0.5f, false) + floattable(200.0f, true).substr(0, 42);
  EXPECT_EQ(load(file), 3);
  // 42 bytes are ten entries and two bytes. Entry 10 stays 10.5 from the first table instead of
  // being pieced together with FF bytes.
  for (int i = 0; i < 10; i++) EXPECT_EQ(materialcolor[i], 200.0f + i) << i;
  for (int i = 10; i < 96; i++) EXPECT_EQ(materialcolor[i], 0.5f + i) << i;
  EXPECT_EQ(editormovemode, -1);
}

TEST_F(ConfigFile, Version3CutInsideTheFirstTable) {
  // Eight bytes hold entries 0 and 1. The rest of the first table reads as FF, and no big-endian
  // entry is left to replace it.
  std::string file = firstfields(3, 640) + floattable(0.5f, false).substr(0, 8);
  EXPECT_EQ(load(file), 3);
  EXPECT_EQ(materialcolor[1], 1.5f);
  EXPECT_TRUE(std::isnan(materialcolor[2]));
  EXPECT_TRUE(std::isnan(materialcolor[95]));
  EXPECT_EQ(editormovemode, -1);
}

TEST_F(ConfigFile, UnreadableVersionsLeaveTheDefaults) {
  struct Case {
    const char* what;
    std::string bytes;
    int version;
  };
  // Missing bytes read as FF here too: the empty file gives -1, and 04 00 00 gives 0xFF000004.
  // Version 5 is 472 bytes long, so it is the number that is refused and not the length.
  const Case cases[] = {
      {"empty", "", -1},
      {"three bytes", std::string("\x04\x00\x00", 3), int(0xFF000004u)},
      {"version 0", firstfields(0, 800), 0},
      {"version 5", firstfields(5, 800) + std::string(440, '\0'), 5},
      {"negative", firstfields(-4, 800), -4},
  };
  for (const auto& c : cases) {
    // gtest calls this once per test, so the loop calls it for each case; otherwise one case would
    // start from what the last one left.
    SetUp();
    config.lowtexturedetail = 1;
    EXPECT_EQ(load(c.bytes), c.version) << c.what;
    expectfirstdefaults();
    EXPECT_EQ(config.lowtexturedetail, 1) << c.what;  // not a default that a load sets
    EXPECT_EQ(std::memcmp(materialcolor, initialtable.data(), sizeof materialcolor), 0) << c.what;
    EXPECT_EQ(editormovemode, 0) << c.what;
  }
}

TEST_F(ConfigFile, MissingFileGivesDefaults) {
  EXPECT_EQ(loadconfigfrom(folder.file("absent.cfg").c_str()), 0);
  expectfirstdefaults();
  EXPECT_EQ(fp, nullptr);
}

//--------------------------------------------------------------------------- saving safely
// The settings on disk before each failing save, and a record that differs from them in every field.
class ConfigSave : public ConfigFile {
 protected:
  std::string old;
  // The order matters: the defaults are saved and read into old first, and config changes only
  // afterwards, so a save that went through by mistake would alter the file.
  void SetUp() override {
    ConfigFile::SetUp();
    loadconfigfrom("missing.cfg");
    ASSERT_EQ(saveconfigto(folder.file("hwconfig.cfg").c_str(), "test"), 1);
    old = readwholefile(folder.file("hwconfig.cfg"));
    config = {1024, 768, 32, 1, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0.125f, 1};
  }
  // Saves and returns what went to stderr; the old file and no temporary file must be left.
  std::string failingsave(const std::string& path) {
    testing::internal::CaptureStderr();
    // Only the result, fp and the message are dealt with here; comparing the file with old is left
    // to the calling test.
    int result = saveconfigto(path.c_str(), "vantorel-setup");
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fp, nullptr);
    return message;
  }
};

TEST_F(ConfigSave, TargetIsAFolder) {
  std::filesystem::create_directory("hwconfig.cfg.d");
  testing::internal::CaptureStderr();
  EXPECT_EQ(saveconfigto("hwconfig.cfg.d", "vantorel-setup"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorel-setup: cannot save hwconfig.cfg.d: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory("hwconfig.cfg.d"));
  EXPECT_FALSE(std::filesystem::exists("hwconfig.cfg.d.tmp"));
}

TEST_F(ConfigSave, TemporaryNameIsTaken) {
  // A folder cannot be opened for writing, so the save stops at its first step; the message still
  // names the settings file and not the temporary one.
  std::filesystem::create_directory("hwconfig.cfg.tmp");
  EXPECT_EQ(failingsave("hwconfig.cfg"), "vantorel-setup: cannot save hwconfig.cfg: Is a directory\n");
  EXPECT_EQ(readwholefile("hwconfig.cfg"), old);
  EXPECT_TRUE(std::filesystem::is_directory("hwconfig.cfg.tmp"));  // not ours to remove
}

TEST_F(ConfigSave, FolderIsMissing) {
  EXPECT_EQ(failingsave("nowhere/hwconfig.cfg"),
            "vantorel-setup: cannot save nowhere/hwconfig.cfg: No such file or directory\n");
}

TEST_F(ConfigSave, WriteFailsPartWay) {
  // A file size limit stops root as well: the first 100 bytes land, the rest of the write fails.
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Only the soft limit drops, so it can be raised again without privileges. It also binds the
  // file gtest captures stderr in; the message, 57 bytes, fits below 100.
  small.rlim_cur = 100;
  // By default this signal ends the process at the limit; ignored, the write fails with EFBIG
  // instead.
  auto handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message = failingsave("hwconfig.cfg");
  // Put back before the first check, so that no later file of the test run meets the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(message, "vantorel-setup: cannot save hwconfig.cfg: File too large\n");
  EXPECT_EQ(readwholefile("hwconfig.cfg"), old);
  EXPECT_FALSE(std::filesystem::exists("hwconfig.cfg.tmp"));
}

TEST_F(ConfigSave, FolderIsReadOnly) {
  // Root writes anywhere, so the save runs in a child that has dropped to an unprivileged user.
  chmod(folder.path.c_str(), 0555);
  chmod("hwconfig.cfg", 0644);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipefd[1], 2);
    // The group goes first, since after setuid() the right to change it is gone. Status 3 means
    // the switch failed, 4 that the save did not report failure. _exit() keeps gtest's and the
    // fixture's clean-up out of the child.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    _exit(saveconfigto("hwconfig.cfg", "vantorel-setup") == 0 ? 0 : 4);
  }
  // With its own write end open the parent would never see the end of the pipe, and the loop below
  // would not finish.
  close(pipefd[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Comes before the assertions, which may leave the test, so that the folder can be emptied again
  // in any case.
  chmod(folder.path.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "cannot drop to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(message, "vantorel-setup: cannot save hwconfig.cfg: Permission denied\n");
  EXPECT_EQ(readwholefile("hwconfig.cfg"), old);
  EXPECT_FALSE(std::filesystem::exists("hwconfig.cfg.tmp"));
}

TEST_F(ConfigSave, ReplacesTheFileWhereItIs) {
  // A stale temporary file from an interrupted save, a private file reached through a link.
  std::filesystem::create_directory("game");
  std::filesystem::rename("hwconfig.cfg", "game/hwconfig.cfg");
  chmod("game/hwconfig.cfg", 0600);
  std::filesystem::create_symlink("game/hwconfig.cfg", "hwconfig.cfg");
  // Longer than the 444 bytes of a settings file, so leftovers of it would show in the size below.
  writewholefile("game/hwconfig.cfg.tmp", std::string(1000, 'x'));
  ASSERT_EQ(saveconfig(), 1);
  // The save must replace the file the link leads to; renaming onto the link itself would turn it
  // into a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink("hwconfig.cfg"));
  std::string file = readwholefile("game/hwconfig.cfg");
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(bytesat(file, 4, 4), le32(1024));
  struct stat info;
  ASSERT_EQ(stat("game/hwconfig.cfg", &info), 0);
  // The new file takes over the old one's rights, so private settings stay private.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists("game/hwconfig.cfg.tmp"));
}

}  // namespace
