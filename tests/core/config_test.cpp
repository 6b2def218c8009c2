// config_test.cpp: the element readers and writers and "hwconfig.cfg" in every version, on real files;
// what the readers make of what is not a file. Saving is in configsave_test.cpp.
#include "configfile.h"

namespace {

//--------------------------------------------------------------------------- elements
TEST(ConfigElements, InitialMaterialTable) {
  for (int i = 0; i < 96; i++) EXPECT_EQ(initialtable[i], initialmaterialcolor[i]) << i;
  EXPECT_EQ(initialmaterialcolor[6], 0.35f);
  EXPECT_EQ(initialmaterialcolor[30 + 24], 0.99f);
  EXPECT_EQ(initialmaterialcolor[60], 0.0f);
}

// The fuzzing seeds are well-formed files of the program's own defaults: their table is this one.
#ifndef _WIN32  // the fuzzing seeds are made by Python on the build machine
TEST(ConfigElements, SeedCorpusHoldsTheInitialMaterialTable) {
  runresult r =
      runprocess({"python3", "-c",
                  "import sys\nsys.path.insert(0, sys.argv[1])\nimport makeseeds\n"
                  "seeds = makeseeds.configseeds()\nprint(seeds['v2'][32:416].hex(), seeds['v4'][56:440].hex())",
                  sourcedir() + "/fuzz"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string table = initialmaterialbytes();
  std::string hex;
  for (unsigned char c : table) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  EXPECT_EQ(r.out, hex + " " + hex + "\n");
}
#endif

TEST(ConfigElements, ReadsLittleEndianIntoHostOrder) {
  tempfolder folder;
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
  constexpr Case cases[] = {{0, 1}, {-4, 1}, {4, 0}, {4, -1}, {-1, -1}};
  for (const auto& c : cases) {
    std::uint32_t value = 0x11223344;
    fread2(&value, c.size, c.count, f);
    EXPECT_EQ(value, 0x11223344u) << c.size << " " << c.count;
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
  EXPECT_EQ(readwholefile("w"), std::string("\x04\x00\x00\x00\x00\x00\x80\x3F\x80\x02\x00\x00\x01\x02\xB0\xA0xy", 18));
}

//--------------------------------------------------------------------------- version 4
TEST_F(ConfigFile, SavesVersion4ByteForByte) {
  loadconfigfrom("missing.cfg");
  config.lowtexturedetail = 1;
  editormovemode = -2;
  ASSERT_EQ(saveconfig(), 1);  // into the working directory
  std::string file = readwholefile("hwconfig.cfg");
  ASSERT_EQ(file.size(), 444u);
  struct Field {
    size_t offset;
    std::string bytes;
  };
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
  for (int i = 0; i < 96; i++) materialcolor[i] = i / 128.0f;
  editormovemode = 7;
  const configtype saved = config;
  ASSERT_EQ(saveconfigto(folder.file("hwconfig.cfg").c_str(), "test"), 1);
  config = {};
  std::memset(materialcolor, 0, sizeof materialcolor);
  editormovemode = 0;
  loadconfig();
  EXPECT_EQ(std::memcmp(&config, &saved, sizeof config), 0);
  for (int i = 0; i < 96; i++) {
    if (i == 24 || i == 25) continue;
    EXPECT_EQ(materialcolor[i], i / 128.0f) << i;
  }
  EXPECT_EQ(materialcolor[24], 0.9f);
  EXPECT_EQ(materialcolor[25], 0.65f);
  EXPECT_EQ(editormovemode, 7);
  EXPECT_EQ(fp, nullptr);
}

TEST_F(ConfigFile, ShortVersion4ReadsMissingBytesAsFF) {
  config.lowtexturedetail = 1;
  std::string file = le32(4) + le32(800) + le32(600) + le32(32) + le32(1) + le32(0) + le32(0) + le32(0) + le32(0) +
                     le32(0) + le32(0.5f);
  file += le32(0.25f).substr(0, 2);  // ends inside textgreen
  EXPECT_EQ(load(file), 4);
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.textred, 0.5f);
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
  EXPECT_EQ(load(firstfields(2, 1024) + floattable(0.5f, false) + le32(99)), 2);
  EXPECT_EQ(config.width, 1024);
  expectlaterdefaults();
  for (int i = 0; i < 96; i++) EXPECT_EQ(materialcolor[i], 0.5f + i) << i;
  EXPECT_EQ(editormovemode, 0);  // bytes after the table are not a field of version 2
}

TEST_F(ConfigFile, Version3BigEndianTableReplacesTheFirst) {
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
  for (int i = 0; i < 10; i++) EXPECT_EQ(materialcolor[i], 200.0f + i) << i;
  for (int i = 10; i < 96; i++) EXPECT_EQ(materialcolor[i], 0.5f + i) << i;
  EXPECT_EQ(editormovemode, -1);
}

TEST_F(ConfigFile, Version3CutInsideTheFirstTable) {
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
  const Case cases[] = {
      {"empty", "", -1},
      {"three bytes", std::string("\x04\x00\x00", 3), int(0xFF000004u)},
      {"version 0", firstfields(0, 800), 0},
      {"version 5", firstfields(5, 800) + std::string(440, '\0'), 5},
      {"negative", firstfields(-4, 800), -4},
  };
  for (const auto& c : cases) {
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

// What openregularfile makes of each name: a stream that reads the 5 bytes of "plain" as an
// ordinary blocking stream, or null with the error; and null for no name at all.
struct OpenCase {
  const char* name;
  int error;  // 0: opened
};

template <size_t count>
void expectopens(const OpenCase (&cases)[count]) {
  for (const auto& c : cases) {
    errno = 0;
    FILE* stream = openregularfile(c.name);
    EXPECT_EQ(stream != nullptr, c.error == 0) << c.name;
    if (stream) {
      char bytes[8] = {};
      EXPECT_EQ(fread(bytes, 1, sizeof bytes, stream), 5u) << c.name;
      fclose(stream);
    } else {
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
  EXPECT_EQ(openregularfile(nullptr), nullptr);
}

#ifndef _WIN32  // FIFOs, sockets, devices as files and symbolic links: Windows has its own rows below
//--------------------------------------------------------------------------- reading never waits
// The readers meet a FIFO without a writer (which an ordinary open waits on for ever), a device
// that never ends and a folder (the window icon has its own test, with SDL), and a file that
// becomes a FIFO between the reader's look at it and its open. Each reads it as a missing file; a
// child killed after 10 seconds shows a reader that waits.
struct ReaderCase {
  const char* what;
  const char* name;           // the file the reader opens
  std::function<int()> read;  // 0 when the result is that of a missing file
};

TEST_F(ConfigFile, ReadersNeverWaitOnWhatIsNotAFile) {
  const ReaderCase readers[] = {
      {"settings", "hwconfig.cfg",
       [] {
         config.width = 1;
         return loadconfigfrom("hwconfig.cfg") == 0 && config.width == 640 ? 0 : 1;
       }},
      {"font", "font.bmp",
       [] {
         windowinfo.opengl = 0;
         loadfont();
         const auto* pixels = reinterpret_cast<const unsigned char*>(texture[511].pixels);
         return pixels && pixels[3] == 0 && pixels[4 * 256 * 127 + 3] == 0 ? 0 : 1;  // as with no file at all
       }},
  };
  for (const std::string kind : {"fifo", "random device", "folder", "fifo after the look"}) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(reader.what) + " from a " + kind);
      fs::remove_all(reader.name);
      if (kind == "fifo after the look") {
        writewholefile(reader.name, firstfields(1, 800));  // one the reader would take
        swapafterlook(reader.name, [&] {
          fs::remove(reader.name);
          makenode("fifo", reader.name);
        });
      } else if (!makenode(kind, reader.name)) {
        ASSERT_FALSE(canswitchuser()) << strerror(errno);
        continue;  // devices only for root
      }
      runresult r = runchild(reader.read, 10);
      disarmswap();
      EXPECT_NE(r.status, 128 + SIGKILL) << "the reader waited";
      EXPECT_EQ(r.status, 0) << r.err;
      fileinfo info;
      ASSERT_EQ(lookupname(reader.name, info), 1);
      EXPECT_STREQ(filekindwords(info), kind == "folder"          ? "a folder"
                                        : kind == "random device" ? "a character device"
                                                                  : "a FIFO");
    }
  }
}

// A file put in the place of the one a reader judged, between its look at the name and its open,
// is never read as the file judged: the path is walked afresh, so what the walk takes is read (a
// swap once is no failure) and what it would refuse stays unread.
TEST_F(ConfigFile, AFileSwappedAfterTheLookIsWalkedAfresh) {
  struct SwapCase {
    const char* what;
    bool shared;                 // in a folder of root's the group 65533 may write, else in the test's folder
    std::function<void()> swap;  // in the folder of the file
    int version;                 // what the load returns: 0 for a refusal
    int width;
  };
  const SwapCase cases[] = {
      {"the reader's own file renamed over it", false,
       [] {
         writewholefile("other.cfg", firstfields(1, 1024));
         rename("other.cfg", "hwconfig.cfg");
       },
       1, 1024},
      {"another user's link to the same file put in its place", false,
       [] {
         rename("hwconfig.cfg", "moved.cfg");
         symlinkto("moved.cfg", "hwconfig.cfg");
         lchown("hwconfig.cfg", 4242, 4242);
       },
       0, 640},
      {"another user's file of two names renamed over it in a folder others may write", true,
       [] {
         writewholefile("theirs.cfg", firstfields(1, 1024));
         chown("theirs.cfg", 4242, 4242);
         link("theirs.cfg", "kept.cfg");
         rename("theirs.cfg", "hwconfig.cfg");
       },
       0, 640},
  };
  int rows = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!canswitchuser() && (c.shared || c.version == 0)) continue;  // files of other users need root
    const std::string row = folder.file("row" + std::to_string(++rows));
    ASSERT_EQ(mkdir(row.c_str(), 0755), 0);
    if (c.shared) {
      ASSERT_EQ(chown(row.c_str(), 0, sharedgid), 0);
      ASSERT_EQ(chmod(row.c_str(), 0775), 0);
    }
    writewholefile(row + "/hwconfig.cfg", firstfields(1, 800));
    swapafterlook("hwconfig.cfg", [&] {
      if (chdir(row.c_str()) == 0) c.swap();
    });
    runresult r = runchild(
        [&] {
          const int version = loadconfigfrom((row + "/hwconfig.cfg").c_str());
          return swapdone() && version == c.version && config.width == c.width ? 0 : 1;
        },
        10);
    disarmswap();
    EXPECT_EQ(r.status, 0) << "not swapped, or the load gave another version or width";
  }
}

TEST_F(ConfigFile, OpenRegularFileTellsWhatItMet) {
  writewholefile("plain", "bytes");
  ASSERT_TRUE(makenode("socket", "socket"));  // a FIFO here would hang this test on a fault: see above
  ASSERT_TRUE(makenode("folder", "folder"));
  ASSERT_TRUE(symlinkto("plain", "link"));
  constexpr OpenCase cases[] = {{"plain", 0},       {"link", 0},        {"socket", EINVAL},
                                {"folder", EISDIR}, {"absent", ENOENT}, {"", ENOENT}};
  expectopens(cases);
}
#else
//--------------------------------------------------------------------------- Windows
// Devices go by reserved names in every folder, with any extension; opening one acts on it (CON
// is the console, COM1 a serial port), so they are refused by name, like a folder by its kind.
TEST_F(ConfigFile, OpenRegularFileTellsWhatItMet) {
  writewholefile("plain", "bytes");
  ASSERT_TRUE(fs::create_directory("folder"));
  constexpr OpenCase cases[] = {{"plain", 0},     {"folder", EISDIR},  {"absent", ENOENT},    {"", ENOENT},
                                {"NUL", EINVAL},  {"nul", EINVAL},     {"CON", EINVAL},       {"COM1", EINVAL},
                                {"lpt9", EINVAL}, {"aux.cfg", EINVAL}, {"folder/NUL", EINVAL}};
  expectopens(cases);
  EXPECT_EQ(loadconfigfrom("CON"), 0) << "a device reads as a missing file";
}

#endif

}  // namespace
