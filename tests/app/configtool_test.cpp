// configtool_test.cpp: vantorel-config run as a process on real files of every kind.
#include "app/configtool/configtool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "asuser.h"
#include "configbytes.h"
#include "filenodes.h"
#include "process.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the configuration tool as a separate process and judges it by what a user would see: exit
// status, both output streams and the bytes left on disk. The fixture starts a test with a file
// that the tool's own reset wrote, keeps those 444 bytes as the reference, and the tests cut or
// patch them at fixed offsets to make damaged or older files. Expected results are built from the
// same byte helpers, so the file layout is checked independently of the tool's output. Tests that
// need another user or a broken stdout prepare a child process and then exec the tool in it. The
// last group drops the fixture and copies or installs the tool, because there its own location
// decides which file is used.
std::string toolpath() {
  return builddir() + "/vantorel-config";
}

// The arguments are taken by value so that the program path can be put in front without touching
// the caller's list. A test whose tool might block passes its own timeout.
runresult tool(std::vector<std::string> args, int timeoutseconds = 0) {
  args.insert(args.begin(), toolpath());
  return runprocess(args, {}, timeoutseconds);
}

// Evaluates a Python expression over the JSON document d that `show --json` printed; fails on invalid JSON.
std::string jsonvalue(const std::string& document, const std::string& expression) {
  // The document goes through a file in the working directory, which Python opens by the same
  // relative name, so both processes must share that directory.
  writewholefile("show.json", document);
  // Python's json module accepts NaN and Infinity by default. The parse_constant hook divides by
  // zero on them, so such output ends in a non-zero status here. The added parentheses turn a
  // comma-separated expression into one tuple, which is why expected values look like "(1, None,
  // -1)".
  runresult r = runprocess({"python3", "-c",
                            "import json,sys\nd=json.load(open('show.json'), parse_constant=lambda c: 1/0)\n"
                            "print((" +
                                expression + "))"});
  EXPECT_EQ(r.status, 0) << r.err;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  // With the trailing newlines gone, the result compares directly with the printed form of a
  // Python value; strings inside a tuple keep their quotes.
  return r.out;
}

// Gives a test its own folder with a freshly reset file in it. A test that needs a missing or
// damaged file has to remove or overwrite cfg itself.
class ConfigTool : public ::testing::Test {
 protected:
  tempfolder folder;
  std::string cfg;
  std::string defaults;  // a version-4 file of the defaults, as reset writes it
  void SetUp() override {
    cfg = folder.file("hwconfig.cfg");
    // The reference comes from the tool, so the other tests rest on reset working. A failed ASSERT
    // in SetUp makes GoogleTest skip the test body, so none runs on a wrong reference.
    // ResetWritesTheDefaultsAsTheProgramReadsThem checks these bytes against values spelled out by
    // hand.
    runresult r = tool({"reset", cfg});
    ASSERT_EQ(r.status, 0) << r.err;
    defaults = readwholefile(cfg);
    // 444 is 14 four-byte words (56 bytes), 96 material colours (384 bytes) and the closing
    // editormovemode word. The offsets used in the tests below follow from this.
    ASSERT_EQ(defaults.size(), 444u);
  }
};

//--------------------------------------------------------------------------- show
struct ShowCase {
  // Names the case in failure traces; it has no effect on the run.
  const char* what;
  std::string bytes;  // written to hwconfig.cfg unless missing
  bool missing;
  // The expected words include where the value came from: "default" when the file did not supply
  // it, "fixed" when loading overrode it, "0xFF" when the bytes were cut off, and nothing extra
  // when it was read whole.
  std::vector<std::pair<const char*, const char*>> fields;  // field name, words shown after it
  const char* state;                                        // in the text and as the JSON "state"
  const char* jsonstate;
};

TEST_F(ConfigTool, ShowDescribesEveryKindOfFile) {
  // A version 3 file holds two colour tables: the first at offset 32, the second, big-endian, at
  // 32 + 384 = 416, then the mode at 800. The tables start at 0.5 and 100 so that a shown value
  // tells which one was used: entry 95 of the second is 100 + 95 * 0.25 = 123.75.
  const std::string version3 =
      firstfields(3) + floattable(0.5f, false, 0.25f) + floattable(100.0f, true, 0.25f) + le32(5);
  // Cut files show how missing bytes are filled with 0xFF. At 46 bytes, textgreen (offset 44)
  // keeps two zero bytes of 1.0f and gains two of 0xFF, giving bits FFFF0000, a NaN, while a
  // wholly missing integer reads as -1. In the cut version 3 file, ten big-endian colours are
  // whole, so entry 9 is 102.25, but entry 10 falls back to the first table: 0.5 + 10 * 0.25 = 3.
  const ShowCase cases[] = {
      {"version 1",
       firstfields(1) + "ignored",
       false,
       {{"width", "800"},
        {"fullscreen", "1"},
        {"mouseunlocked", "1 default"},
        {"textred", "1 default"},
        {"materialcolor[24]", "0.99 default"},
        {"editormovemode", "0 default"}},
       "older version 1",
       "older-version"},
      {"version 2",
       firstfields(2) + floattable(0.5f, false, 0.25f),
       false,
       {{"bits", "32"}, {"materialcolor[3]", "1.25"}, {"materialcolor[24]", "6.5"}, {"editormovemode", "0 default"}},
       "older version 2",
       "older-version"},
      {"version 3",
       version3,
       false,
       {{"materialcolor[0]", "100"}, {"materialcolor[95]", "123.75"}, {"editormovemode", "5"}},
       "older version 3",
       "older-version"},
      {"version 3 cut in its big-endian table",
       version3.substr(0, 416 + 10 * 4 + 2),
       false,
       {{"materialcolor[9]", "102.25"}, {"materialcolor[10]", "3"}, {"editormovemode", "-1 0xFF"}},
       "short",
       "short"},
      {"version 4 cut inside textgreen",
       defaults.substr(0, 46),
       false,
       {{"width", "640"},
        {"textred", "1"},
        {"textgreen", "nan (bits FFFF0000) 0xFF"},
        {"lowtexturedetail", "-1 0xFF"},
        {"materialcolor[24]", "0.9 fixed"},
        {"materialcolor[60]", "nan (bits FFFFFFFF) 0xFF"}},
       "short: version 4 needs 444 bytes, the file has 46",
       "short"},
      {"empty",
       "",
       false,
       {{"width", "640 default"}, {"sound", "1 default"}},
       "unknown version -1 (fewer than 4 bytes",
       "unknown-version"},
      {"unknown version",
       patched(defaults, 0, le32(7)),
       false,
       {{"bits", "16 default"}},
       "unknown version 7",
       "unknown-version"},
      {"missing",
       "",
       true,
       {{"width", "640 default"}, {"materialcolor[24]", "0.99 default"}},
       "no such file",
       "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the previous case's file first is what makes the missing case truly missing.
    fs::remove(cfg);
    if (!c.missing) writewholefile(cfg, c.bytes);
    runresult r = tool({"show", cfg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.state), std::string::npos) << r.out;
    for (const auto& [name, value] : c.fields) EXPECT_EQ(shown(r.out, name), value) << name;
    runresult j = tool({"show", "--json", cfg});
    EXPECT_EQ(j.status, 0) << j.err;
    // The 110 origins are the 111 four-byte words of a full file less the version word. Both
    // lengths must hold for short, empty and missing files too, so a reader of the JSON finds the
    // same shape whatever the input.
    EXPECT_EQ(jsonvalue(j.out, "d['state'], len(d['materialcolor']), len(d['from'])"),
              "('" + std::string(c.jsonstate) + "', 96, 110)");
    if (!c.missing) {
      EXPECT_EQ(readwholefile(cfg), c.bytes) << "show must not write";
    }
  }
  // This relies on the missing case being last in the table: its file was removed at the top of
  // the loop and both forms of show ran after that. A case added behind it would leave a file
  // here.
  EXPECT_FALSE(fs::exists(cfg));  // nor create a missing file
}

TEST_F(ConfigTool, JsonMarksValuesThatAreNotNumbers) {
  // The cut at 46 bytes leaves textred (offset 40) whole and textgreen half read, so one file
  // gives a good number, NaNs and integers filled with 0xFF.
  writewholefile(cfg, defaults.substr(0, 46));
  runresult r = tool({"show", "--json", cfg});
  ASSERT_EQ(r.status, 0) << r.err;
  // JSON has no NaN, so such a value becomes null, which Python prints as None. An integer of four
  // 0xFF bytes is still a number, -1, and stays one.
  EXPECT_EQ(jsonvalue(r.out, "d['config']['textred'], d['config']['textgreen'], d['config']['lowtexturedetail']"),
            "(1, None, -1)");
  // The count is textgreen, textblue and 94 of the 96 material colours.
  EXPECT_EQ(jsonvalue(r.out, "d['notanumber'][:3], len(d['notanumber'])"),
            "(['textgreen', 'textblue', 'materialcolor[0]'], 96)");  // 24 and 25 are fixed on loading
  EXPECT_EQ(jsonvalue(r.out, "d['from']['textred'], d['from']['textgreen'], d['from']['materialcolor[25]']"),
            "('file', '0xFF', 'fixed')");
  EXPECT_EQ(jsonvalue(r.out, "d['size'], d['version'], d['exists']"), "(46, 4, True)");
}

// What is not a regular file is named for what it is by every command, never waited on, read as
// "version 0" or replaced; as root, `reset` on a device node used to replace it with a file.
TEST_F(ConfigTool, WhatIsNotAFileIsNamedAndLeftAlone) {
  struct KindCase {
    const char* kind;
    const char* node;
  };
  // The node names select what makenode creates, and the kinds are the words expected in the
  // message. The FIFO is the one that could block a plain open for reading.
  constexpr KindCase kinds[] = {{"a folder", "folder"}, {"a FIFO", "fifo"}, {"a character device", "null device"}};
  for (const auto& k : kinds) {
    const std::string node = folder.file("node.cfg");
    // remove_all is needed because the name is reused and an earlier round may have left a folder
    // there.
    fs::remove_all(node);
    if (!makenode(k.node, node)) {
      // Failing to make a node is accepted just for a user without root's rights; with them it
      // fails the test instead of silently dropping the case.
      ASSERT_FALSE(canswitchuser()) << k.kind << ": " << strerror(errno);
      continue;  // devices only for root
    }
    struct stat before;
    ASSERT_EQ(lstat(node.c_str(), &before), 0);
    for (const char* command : {"show", "check", "set", "reset"}) {
      SCOPED_TRACE(std::string(command) + " on " + k.kind);
      std::vector<std::string> args = {command, node};
      // The assignment goes between command and path, giving "set sound=0 node.cfg", as FILE comes
      // last.
      if (std::string(command) == "set") args.insert(args.begin() + 1, "sound=0");
      // The limit of ten seconds is there for a tool that would wait on the FIFO, so that it fails
      // this case instead of holding up the whole run.
      runresult r = tool(args, 10);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      // set has to load the file before it changes a field, so it fails with "read" like show and
      // check. reset needs nothing from the old file and meets the node when it saves.
      const char* verb = std::string(command) == "reset" ? "save" : "read";
      EXPECT_EQ(r.err, std::string("vantorel-config: cannot ") + verb + " " + node + ": it is " + k.kind +
                           ", not a regular file\n");
      struct stat after;
      ASSERT_EQ(lstat(node.c_str(), &after), 0);
      // A node replaced by rename could keep its name and look untouched; the inode number gives
      // that away. Mode and device number catch a change of type or target.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
  }
  // No dot-named temporary file may remain from the refused saves.
  EXPECT_EQ(dotnames(folder.path), std::vector<std::string>{});
}

// `show` and `check` whose output is lost fail: a full device, a pipe whose reader has gone.
TEST_F(ConfigTool, LostOutputIsAFailure) {
  const std::string full = folder.file("full");
  // As above, lacking this device is tolerated without root's rights; the pipe half of the test
  // then still runs.
  const bool havefull = makenode("full device", full);
  if (!havefull) {
    ASSERT_FALSE(canswitchuser()) << strerror(errno);
  }
  for (const char* command : {"show", "check"}) {
    for (const char* into : {"full device", "closed pipe"}) {
      SCOPED_TRACE(std::string(command) + " into a " + into);
      const bool pipe = std::string(into) == "closed pipe";
      if (!pipe && !havefull) continue;
      runresult r = runchild(
          [&] {
            int out[2] = {-1, -1};
            if (pipe) {
              // An ignored signal stays ignored across exec, so the tool inherits this setting and
              // its write returns EPIPE.
              signal(SIGPIPE, SIG_IGN);  // the writer meets EPIPE instead of dying
              // The leading :: is needed because the local bool named pipe hides the system call.
              if (::pipe(out) != 0) return 100;
              // With its read end closed, the pipe has no reader left, and the first write to it
              // fails.
              close(out[0]);
            } else {
              out[1] = open(full.c_str(), O_WRONLY);
            }
            // Setup failures return 100 or 101 and a failed exec returns 127, so none of them can
            // pass for the status 1 expected from the tool.
            if (out[1] < 0 || dup2(out[1], 1) < 0) return 101;
            execl(toolpath().c_str(), "vantorel-config", command, cfg.c_str(), static_cast<char*>(nullptr));
            return 127;
          },
          10);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                std::string("vantorel-config: cannot write the output: ") + strerror(pipe ? EPIPE : ENOSPC) + "\n");
    }
  }
}

// Hex keeps control characters and broken UTF-8 out of the test's own messages and lets names be
// compared as plain ASCII. The bytes are taken as unsigned so that the shift cannot give a
// negative index: 0xE9 becomes index 14, then 9, hence "e9".
std::string hexof(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  return hex;
}

// Any bytes in a file name give valid JSON: UTF-8 stays, each byte outside it becomes U+FFFD, and
// what a terminal would obey (controls of C0 and C1, DEL, bidirectional controls) is escaped.
TEST_F(ConfigTool, JsonHoldsAnyFileName) {
  struct NameCase {
    std::string name;
    std::string decoded;  // the name as a JSON reader gets it, in UTF-8
  };
  // These three bytes are U+FFFD in UTF-8.
  const std::string replacement = "\xef\xbf\xbd";
  // Replacement goes byte by byte, not by sequence: E2 82 without its third byte gives two U+FFFD,
  // and the encoded surrogate ED A0 80 gives three. F4 90 80 80 would be U+110000, just past the
  // last code point, so its four bytes give four. Valid characters, control characters included,
  // must come back unchanged after decoding.
  const NameCase cases[] = {
      {"plain.cfg", "plain.cfg"},
      {"caf\xc3\xa9 \"quoted\"\\.cfg", "caf\xc3\xa9 \"quoted\"\\.cfg"},
      {"tab\tand\x7f.cfg", "tab\tand\x7f.cfg"},
      {"four\xf0\x9f\x98\x80.cfg", "four\xf0\x9f\x98\x80.cfg"},
      {"latin\xe9.cfg", "latin" + replacement + ".cfg"},
      {"bad\xff\xc0\xaf.cfg", "bad" + replacement + replacement + replacement + ".cfg"},  // an overlong slash
      {"half\xe2\x82.cfg", "half" + replacement + replacement + ".cfg"},                  // a sequence cut short
      {"cut\xf0\x9f\x98.cfg", "cut" + replacement + replacement + replacement + ".cfg"},  // four bytes cut at three
      {"unit\x1f.cfg", "unit\x1f.cfg"},                                                   // the last control character
      {"surrogate\xed\xa0\x80.cfg", "surrogate" + replacement + replacement + replacement + ".cfg"},
      {"beyond\xf4\x90\x80\x80.cfg", "beyond" + replacement + replacement + replacement + replacement + ".cfg"},
      {"right\xe2\x80\xae-to-left.cfg", "right\xe2\x80\xae-to-left.cfg"},  // U+202E
      {"csi\xc2\x9b-2J.cfg", "csi\xc2\x9b-2J.cfg"},                        // U+009B
      {"line\xe2\x80\xa8-break.cfg", "line\xe2\x80\xa8-break.cfg"},        // U+2028
  };
  // These must not appear raw anywhere in the output, not just in the name, so the JSON layout may
  // not use tabs for indenting either.
  const std::string obeyed[] = {"\t", "\x7f", "\x1f", "\xe2\x80\xae", "\xc2\x9b", "\xe2\x80\xa8"};
  for (const auto& c : cases) {
    SCOPED_TRACE(hexof(c.name));
    const std::string path = folder.file(c.name);
    writewholefile(path, defaults);
    runresult r = tool({"show", "--json", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // rsplit drops the folder and leaves the bare name. Encoding to UTF-8 raises an error on a
    // lone surrogate, so one that slipped into the JSON fails here as well.
    EXPECT_EQ(jsonvalue(r.out, "d['file'].rsplit('/', 1)[1].encode('utf-8').hex()"), hexof(c.decoded));
    for (const auto& control : obeyed)
      EXPECT_EQ(r.out.find(control), std::string::npos) << "written raw: " << hexof(control);
  }
}

// A reader that goes away with the signal left as a shell leaves it (show | head -0): status 1
// and the one line, not a death by SIGPIPE.
TEST_F(ConfigTool, AClosedPipeIsAFailureNotADeath) {
  for (const char* command : {"show", "check"}) {
    SCOPED_TRACE(command);
    runresult r = runchild(
        [&] {
          // The default action survives exec and would kill the tool on its first write unless the
          // tool deals with the signal itself. This sets the case apart from LostOutputIsAFailure,
          // where the signal arrives already ignored.
          signal(SIGPIPE, SIG_DFL);
          int out[2];
          if (pipe(out) != 0) return 100;
          close(out[0]);
          if (dup2(out[1], 1) < 0) return 101;
          execl(toolpath().c_str(), "vantorel-config", command, cfg.c_str(), static_cast<char*>(nullptr));
          return 127;
        },
        10);
    EXPECT_EQ(r.status, 1) << "128 + " << SIGPIPE << " is a death by SIGPIPE";
    EXPECT_EQ(r.err, std::string("vantorel-config: cannot write the output: ") + strerror(EPIPE) + "\n");
  }
}

// A file name reaches the terminal with its control characters, DEL and bytes that are not UTF-8
// escaped, so that it cannot retitle or clear the terminal or forge a line; UTF-8 text stays.
TEST_F(ConfigTool, NamesReachTheTerminalEscaped) {
  struct EscapeCase {
    std::string name;
    std::string shown;
  };
  // Bytes without a letter escape become three octal digits: 0xE9 is 3 * 64 + 5 * 8 + 1, so \351.
  // The backslash itself is doubled, or a name holding the text "\351" would look the same as one
  // holding the byte. The last name is split into two literals because a 2 right after \x9b would
  // be read as part of the hex escape.
  const EscapeCase cases[] = {
      {"plain caf\xc3\xa9.cfg", "plain caf\xc3\xa9.cfg"},
      {"\x1b]0;owned\x07.cfg", "\\033]0;owned\\a.cfg"},                           // a terminal title
      {"\x1b[2J.cfg", "\\033[2J.cfg"},                                            // clear the screen
      {"two\nlines: sound version-4 file", "two\\nlines: sound version-4 file"},  // a forged line
      {"tab\tcr\rdel\x7f.cfg", "tab\\tcr\\rdel\\177.cfg"},
      {"back\\slash.cfg", "back\\\\slash.cfg"},
      {"latin\xe9.cfg", "latin\\351.cfg"},  // not UTF-8
      {"c1\xc2\x9b"
       "2J.cfg",
       "c1\\302\\2332J.cfg"},  // the one-byte CSI, as UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexof(c.name));
    const std::string path = folder.file(c.name);
    writewholefile(path, defaults);
    // Just the name part is given in escaped form, so the temporary folder's path must itself need
    // no escaping.
    const std::string shownpath = folder.path + "/" + c.shown;
    runresult show = tool({"show", path});
    EXPECT_EQ(show.status, 0) << show.err;
    // Comparing the first line up to its newline also shows that a newline in the name did not
    // split it.
    EXPECT_EQ(show.out.substr(0, show.out.find('\n')), "file                 " + shownpath);
    runresult check = tool({"check", path});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, shownpath + ": sound version-4 file\n");
    // Using a regular file as a folder fails with ENOTDIR whoever runs the test, which brings a
    // hostile name into an error message without any change of permissions.
    runresult below = tool({"show", path + "/x"});  // below a file: an error that names it
    EXPECT_EQ(below.err, "vantorel-config: cannot read " + shownpath + "/x: Not a directory\n");
    fs::remove(path);
  }
}

//--------------------------------------------------------------------------- set and reset
TEST_F(ConfigTool, SetWritesVersion4WithTheChosenValues) {
  std::string want = defaults;  // nothing readable to keep: the file starts as reset writes it
  // The offsets are those of the 444-byte layout: width at 4, textred at 40, lowtexturedetail at
  // 52 and editormovemode at 56 + 96 * 4 = 440. Height is patched although the command does not
  // mention it, because width=1024 brings 768 with it.
  for (auto [offset, bytes] : std::vector<std::pair<size_t, std::string>>{{4, le32(1024)},
                                                                          {8, le32(768)},  // follows the width
                                                                          {12, le32(32)},
                                                                          {16, le32(1)},
                                                                          {28, le32(0)},
                                                                          {40, le32(0.25f)},
                                                                          {52, le32(1)},
                                                                          {440, le32(-3)}})
    want = patched(want, offset, bytes);
  // None of the three starts holds usable settings: no file, fewer than the four bytes of a
  // version, and a version 9 that is not known. All must therefore end in identical bytes.
  for (const char* start : {"missing", "empty", "unknown version"}) {
    fs::remove(cfg);
    if (start != std::string("missing")) writewholefile(cfg, start == std::string("empty") ? "" : firstfields(9));
    runresult r = tool({"set", "width=1024", "fullscreen=1", "textred=0.25", "bits=32", "usejoystick=0",
                        "editormovemode=-3", "lowtexturedetail=1", cfg});
    ASSERT_EQ(r.status, 0) << start << "\n" << r.err;
    EXPECT_EQ(r.err, "") << start;
    EXPECT_EQ(readwholefile(cfg), want) << start;
    EXPECT_EQ(dotnames(folder.path), std::vector<std::string>{}) << start;
  }
}

TEST_F(ConfigTool, MinusZeroIsWrittenAsZero) {
  ASSERT_EQ(tool({"set", "textred=-0", "textgreen=-0.0", "editormovemode=-0", cfg}).status, 0);
  const std::string file = readwholefile(cfg);
  // Comparing bytes is essential here: as floats, -0.0 equals 0.0, but its sign bit would leave
  // 0x80 in the fourth byte. The eight bytes are textred and textgreen.
  EXPECT_EQ(file.substr(40, 8), le32(0) + le32(0));
  EXPECT_EQ(file.substr(440, 4), le32(0));
}

TEST_F(ConfigTool, SetKeepsWhatItIsNotTold) {
  // An older file keeps its own values and gains the later fields at their defaults.
  writewholefile(cfg, firstfields(1));
  // The 32 bytes of version 1 end with usejoystick, so what follows offset 32 has to come from the
  // defaults.
  ASSERT_EQ(tool({"set", "sound=1", cfg}).status, 0);
  std::string file = readwholefile(cfg);
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(file.substr(0, 4), le32(4));
  // Bytes 4 to 23 are the file's own fields; the word at 24 is sound, the one field given on the
  // command line.
  EXPECT_EQ(file.substr(4, 24), firstfields(1).substr(4, 20) + le32(1));
  EXPECT_EQ(file.substr(28, 4), le32(0));  // usejoystick from the file
  // Colours 24 and 25 start at 152 in the file, which is 24 * 4 + 24 = 120 within this part that
  // begins at 32. They are 0.99 here because an older file gets the unadjusted defaults, whereas
  // the reference from reset holds 0.9 and 0.65.
  EXPECT_EQ(file.substr(32, 412), defaults.substr(32, 412).replace(24 * 4 + 24, 8, le32(0.99f) + le32(0.99f)));

  // A current file keeps its material colours and mode; 24 and 25 come back as the program loads them.
  std::string custom = defaults.substr(0, 56) + floattable(0.0f, false, 0.25f) + le32(9);
  writewholefile(cfg, custom);
  ASSERT_EQ(tool({"set", "textblue=0", "--", cfg}).status, 0);
  std::string want = patched(custom, 48, le32(0.0f));
  // Colour 24 was 24 * 0.25 = 6 and colour 25 was 6.25; loading a version 4 file overrides both,
  // so the save writes 0.9 and 0.65.
  want = patched(want, 56 + 24 * 4, le32(0.9f));
  want = patched(want, 56 + 25 * 4, le32(0.65f));
  EXPECT_EQ(readwholefile(cfg), want);
}

TEST_F(ConfigTool, ResetWritesTheDefaultsAsTheProgramReadsThem) {
  // A width other than the default makes it visible if reset kept anything of the old file.
  writewholefile(cfg, patched(defaults, 4, le32(1280)));
  ASSERT_EQ(tool({"reset", cfg}).status, 0);
  std::string file = readwholefile(cfg);
  ASSERT_EQ(file.size(), 444u);
  // These are the first 14 words written out by hand, so a wrong default cannot hide behind the
  // fixture's reference, which the tool made itself.
  EXPECT_EQ(file.substr(0, 56), le32(4) + le32(640) + le32(480) + le32(16) + le32(0) + le32(1) + le32(1) + le32(1) +
                                    le32(1) + le32(1) + le32(1.0f) + le32(1.0f) + le32(1.0f) + le32(0));
  std::string table = initialmaterialbytes();
  table.replace(24 * 4, 8, le32(0.9f) + le32(0.65f));  // the second copy, 54 and 55, is not adjusted
  EXPECT_EQ(file.substr(56, 384), table);
  EXPECT_EQ(file.substr(440), le32(0));
  EXPECT_EQ(tool({"check", cfg}).status, 0);
}

TEST_F(ConfigTool, StaleTemporaryFilesNeverStopASave) {
  writewholefile(cfg, firstfields(1));
  // Folders stand on two likely temporary names. A save that insisted on either name could not
  // open it as a file and would fail.
  fs::create_directory(cfg + ".tmp");
  fs::create_directory(folder.file(".hwconfig.tmp"));
  for (const char* command : {"set", "reset"}) {
    runresult r = std::string(command) == "set" ? tool({"set", "width=640", cfg}) : tool({"reset", cfg});
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(readwholefile(cfg).size(), 444u) << command;
  }
  EXPECT_TRUE(fs::is_directory(cfg + ".tmp"));
  // The folder made above is the one dot name left, so the saves removed or renamed their own
  // temporary files and left this one alone.
  EXPECT_EQ(dotnames(folder.path), std::vector<std::string>{".hwconfig.tmp"});
}

// A file the user may not read is refused by every command that reads it, and never replaced by
// set's save of what could not be read. Root reads any file, so the tool runs as nobody then.
TEST_F(ConfigTool, AFileThatCannotBeReadIsRefusedAndKept) {
  // The copy lies in the test's folder, which is opened up below, so the unprivileged user can
  // start it without needing access to the build tree.
  fs::copy_file(toolpath(), folder.file("vantorel-config"));
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  // Mode 0000 denies the owner too, so the refusal holds after the chown below as well as for an
  // ordinary user running the tests.
  ASSERT_EQ(chmod(cfg.c_str(), 0000), 0);
  if (canswitchuser()) {  // the user's own file in the user's own folder, as a player has it
    ASSERT_EQ(chown(folder.path.c_str(), unprivilegeduid, unprivilegedgid), 0);
    ASSERT_EQ(chown(cfg.c_str(), unprivilegeduid, unprivilegedgid), 0);
  }
  for (const char* command : {"show", "check", "set"}) {
    SCOPED_TRACE(command);
    runresult r = asuser([&] {
      const std::string tool = folder.file("vantorel-config");
      if (std::string(command) == "set")
        execl(tool.c_str(), "vantorel-config", "set", "width=800", cfg.c_str(), static_cast<char*>(nullptr));
      else
        execl(tool.c_str(), "vantorel-config", command, cfg.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    // A failed change of user has its own status, so it is not mistaken for a result of the tool.
    ASSERT_NE(r.status, cannotswitchuser);
    EXPECT_EQ(r.status, 1) << r.err;
    // For set too the message says "read": it gives up at loading and does not go on to save
    // defaults over settings it could not see.
    EXPECT_EQ(r.err, "vantorel-config: cannot read " + cfg + ": Permission denied\n");
  }
  // Access has to come back before the comparison, because an ordinary user could not read the
  // file at mode 0000 either.
  ASSERT_EQ(chmod(cfg.c_str(), 0600), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0700), 0);
  EXPECT_EQ(readwholefile(cfg), defaults);
}

TEST_F(ConfigTool, ReadOnlyFolderForAnUnprivilegedUser) {
  // Root writes anywhere; the tool runs as nobody on a folder it may read but not write.
  if (!canswitchuser()) GTEST_SKIP() << "needs root to start the tool as another user";
  fs::copy_file(toolpath(), folder.file("vantorel-config"));
  // The folder may be listed and entered but not written, and the file stays readable, so set
  // loads it without trouble and fails at the save.
  chmod(folder.path.c_str(), 0555);
  chmod(cfg.c_str(), 0644);
  runresult r = asuser([&] {
    execl(folder.file("vantorel-config").c_str(), "vantorel-config", "set", "fullscreen=1", cfg.c_str(),
          static_cast<char*>(nullptr));
    return 127;
  });
  // Done before the assertions, because a failed ASSERT returns at once and would leave the folder
  // read-only.
  chmod(folder.path.c_str(), 0700);
  ASSERT_NE(r.status, cannotswitchuser);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "vantorel-config: cannot save " + cfg + ": Permission denied\n");
  EXPECT_EQ(readwholefile(cfg), defaults);
}

//--------------------------------------------------------------------------- bad values and usage
struct UsageCase {
  std::vector<std::string> args;  // "FILE" stands for the settings file
  int status;
  const char* message;  // part of stderr
};

TEST_F(ConfigTool, BadValuesAndUsageChangeNothing) {
  // Several rows put a valid assignment before the bad one, such as width=800 before sound=2: all
  // arguments must be judged before anything is saved. A repeated field is refused even when both
  // values agree. The empty FILE rows keep an unset shell variable from silently meaning the
  // default file.
  const UsageCase cases[] = {
      {{"set", "width=1000", "FILE"}, 2, "bad value for width: '1000'; a width is 640, 800, 1024 or 1280"},
      {{"set", "width=800x", "FILE"}, 2, "a width is 640, 800, 1024 or 1280"},
      {{"set", "width=800", "sound=2", "FILE"}, 2, "bad value for sound: '2'; a flag is 0 or 1"},
      {{"set", "fullscreen=", "FILE"}, 2, "a flag is 0 or 1"},
      {{"set", "textred=1.5", "FILE"}, 2, "a colour component is a number from 0 to 1"},
      {{"set", "textgreen=-0.1", "FILE"}, 2, "a colour component is a number from 0 to 1"},
      {{"set", "textblue=nan", "FILE"}, 2, "a colour component is a number from 0 to 1"},
      {{"set", "bits=12", "FILE"}, 2, "bits is 8, 15, 16, 24 or 32"},
      {{"set", "editormovemode=99999999999", "FILE"}, 2, "it is a whole number"},
      {{"set", "height=600", "FILE"}, 2, "height follows width; set width instead"},
      {{"set", "unshownflag=0", "FILE"}, 2, "'unshownflag' is carried through the file and cannot be set"},
      {{"set", "colour=1", "FILE"}, 2, "unknown field 'colour'"},
      {{"set", "FILE"}, 2, "set needs at least one FIELD=VALUE"},
      {{"set", "sound=0", "FILE", "other.cfg"}, 2, "more than one FILE"},
      {{"show", ""}, 2, "FILE is empty; leave it out for the default file"},  // an unset variable
      {{"check", "--", ""}, 2, "FILE is empty"},
      {{"set", "sound=0", ""}, 2, "FILE is empty"},
      {{"reset", ""}, 2, "for the default file\nTry 'vantorel-config reset --help'."},
      {{"set", "width=800", "sound=0", "width=1024", "FILE"}, 2, "width is given twice; give each field once"},
      {{"set", "sound=0", "sound=0", "FILE"}, 2, "sound is given twice"},
      // Spaces around a number are refused the same on either side.
      {{"set", "width= 800", "FILE"}, 2, "bad value for width: ' 800'"},
      {{"set", "width=800 ", "FILE"}, 2, "bad value for width: '800 '"},
      {{"set", "textred=\t0.5", "FILE"}, 2, "a colour component is a number from 0 to 1"},
      {{"set", "textred=0.5\n", "FILE"}, 2, "a colour component is a number from 0 to 1"},
      {{"set", "editormovemode= -5", "FILE"}, 2, "it is a whole number"},
      {{"set", "editormovemode=-5 ", "FILE"}, 2, "it is a whole number"},
      {{"show", "--yaml", "FILE"}, 2, "unknown option '--yaml'\nTry 'vantorel-config show --help'."},
      {{"check", "--json", "FILE"}, 2, "unknown option '--json'"},
      {{"frobnicate", "FILE"}, 2, "unknown command 'frobnicate'\nTry 'vantorel-config --help'."},
      {{}, 2, "no command given"},
      {{"help", "frobnicate"}, 2, "help takes one command"},
  };
  // Width 1280 is not a default, so a reset that ran despite its bad argument would change the
  // bytes and be noticed.
  std::string before = patched(defaults, 4, le32(1280));
  for (const auto& c : cases) {
    std::vector<std::string> args;
    std::string line;
    for (const auto& a : c.args) {
      args.push_back(a == "FILE" ? cfg : a);
      line += a + " ";
    }
    writewholefile(cfg, before);
    runresult r = tool(args);
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
    // rfind with position 0 tests for a prefix: the message must open with the program name,
    // whatever follows.
    EXPECT_EQ(r.err.rfind("vantorel-config: ", 0), 0u) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_EQ(readwholefile(cfg), before) << line;
  }
  EXPECT_FALSE(fs::exists("other.cfg"));
}

TEST_F(ConfigTool, HelpForTheToolAndEachCommand) {
  struct HelpCase {
    std::vector<std::string> args;
    const char* says;
  };
  const HelpCase cases[] = {
      {{"--help"}, "Exit status: 0 success, 1 a file problem, 2 bad usage."},
      {{"help"}, "set FIELD=VALUE... [FILE]"},
      {{"help", "check"}, "Usage: vantorel-config check [FILE]"},
      {{"show", "--help"}, "--json"},
      {{"set", "-h"}, "also sets height"},
      {{"reset", "--help"}, "Usage: vantorel-config reset [FILE]"},
      {{"check", "--help", "FILE"}, "sound version-4 file"},
  };
  // Help is asked for through the command as well as the option, and it must win over the action:
  // with "check --help FILE" the tool prints help and leaves the file unexamined.
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a == "FILE") a = cfg;
    runresult r = tool(args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args[0] << "\n" << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(readwholefile(cfg), defaults);
}

// The numbers of one line of a help text, from its start up to stop (or its end).
std::vector<int> numbersin(const std::string& text, const std::string& start, const std::string& stop) {
  std::vector<int> numbers;
  size_t from = text.find(start);
  // A missing start text gives an empty list, which then fails the comparison with the table, so
  // reworded help is noticed.
  if (from == std::string::npos) return numbers;
  from += start.size();
  // npos is the largest size_t, so min picks whichever end exists, and gives npos when neither
  // does; the next line then takes the rest of the text.
  size_t to = std::min(text.find(stop, from), text.find('\n', from));
  std::string line = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  for (size_t i = 0; i < line.size();) {
    if (!isdigit(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // stoi reports how many characters it consumed, and the index jumps past them. From "640, 800"
    // it takes 640 with used = 3, skips the comma and space, then takes 800. A minus sign would be
    // skipped as well, so this suits unsigned numbers.
    size_t used = 0;
    numbers.push_back(std::stoi(line.substr(i), &used));
    i += used;
  }
  return numbers;
}

// The help names exactly what the tables allow, so it cannot fall behind them.
TEST_F(ConfigTool, HelpNamesTheValuesOfTheTables) {
  std::vector<int> widths, heights;
  // Comparing whole vectors checks order as well as content, so the help must list the values in
  // table order.
  for (const auto& r : resolutions) widths.push_back(r.width), heights.push_back(r.height);
  const std::vector<int> bits(bitdepths.begin(), bitdepths.end());
  const std::string set = tool({"help", "set"}).out, check = tool({"help", "check"}).out;
  EXPECT_EQ(numbersin(set, "  width ", ";"), widths) << set;
  EXPECT_EQ(numbersin(set, "also sets height (", ")"), heights) << set;
  EXPECT_EQ(numbersin(set, "bits per pixel: ", "\n"), bits) << set;
  EXPECT_EQ(numbersin(check, "width of ", " with"), widths) << check;
  EXPECT_EQ(numbersin(check, ", bits ", ", every"), bits) << check;
  // With the current defaults this reads "640x480, 16 bits".
  const std::string named = std::to_string(configdefaults.width) + "x" + std::to_string(configdefaults.height) + ", " +
                            std::to_string(configdefaults.bits) + " bits";
  EXPECT_NE(tool({"help", "reset"}).out.find(named), std::string::npos) << named;
  // And set takes each value the help names.
  for (int width : widths) EXPECT_EQ(tool({"set", "width=" + std::to_string(width), cfg}).status, 0) << width;
  // This closes the loop: the help agrees with the tables above, and the parser must accept those
  // same values.
  for (int depth : bits) EXPECT_EQ(tool({"set", "bits=" + std::to_string(depth), cfg}).status, 0) << depth;
}

//--------------------------------------------------------------------------- check
TEST_F(ConfigTool, CheckNamesEveryReason) {
  struct CheckCase {
    const char* what;
    std::string bytes;
    bool missing;
    int status;
    // One entry stands for one line of output, so the number of entries is checked too.
    std::vector<const char*> reasons;
  };
  // The file cut at 300 bytes holds (300 - 56) / 4 = 61 whole colours, 0 to 60. The remaining 35
  // are filled with 0xFF and read as NaN, and they are reported in a single line that names the
  // first, 61. The 1280 case patches height to 960 as well, since height is checked against the
  // width.
  const CheckCase cases[] = {
      {"defaults", defaults, false, 0, {"sound version-4 file"}},
      {"every width", patched(patched(defaults, 4, le32(1280)), 8, le32(960)), false, 0, {"sound version-4 file"}},
      {"missing", "", true, 1, {"no such file"}},
      {"version 1", firstfields(1), false, 1, {"version 1, not 4", "32 bytes, a version-4 file has 444"}},
      {"one byte long", defaults + "x", false, 1, {"445 bytes, a version-4 file has 444"}},
      {"short",
       defaults.substr(0, 300),
       false,
       1,
       {"300 bytes", "35 material colours are not 0 to 1, the first materialcolor[61] is nan (bits FFFFFFFF)"}},
      {"odd width", patched(defaults, 4, le32(1000)), false, 1, {"width 1000 is not 640, 800, 1024 or 1280"}},
      {"height", patched(defaults, 8, le32(600)), false, 1, {"height 600 does not go with width 640 (480)"}},
      {"flag", patched(defaults, 36, le32(2)), false, 1, {"interface is 2, not 0 or 1"}},
      {"colour", patched(defaults, 44, le32(1.5f)), false, 1, {"textgreen is 1.5, not 0 to 1"}},
      {"material", patched(defaults, 56 + 4, le32(-1.0f)), false, 1, {"materialcolor[1] is -1, not 0 to 1"}},
      {"bits", patched(defaults, 12, le32(0)), false, 1, {"bits 0 is not 8, 15, 16, 24 or 32"}},
  };
  for (const auto& c : cases) {
    fs::remove(cfg);
    if (!c.missing) writewholefile(cfg, c.bytes);
    runresult r = tool({"check", cfg});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    for (const char* reason : c.reasons)
      EXPECT_NE(r.out.find(cfg + ": " + reason), std::string::npos) << c.what << "\n" << r.out;
    int lines = 0;
    for (char ch : r.out) lines += ch == '\n';
    // Counting the lines catches a reason that was not expected, which searching for the expected
    // ones would miss.
    EXPECT_EQ(lines, int(c.reasons.size())) << c.what << "\n" << r.out;
  }
}

//--------------------------------------------------------------------------- the default file
// The folder the tool looked in reaches the terminal escaped, whatever its name holds.
TEST(ConfigToolDefault, TheFolderItLookedInIsEscaped) {
  tempfolder folder;
  // The name holds an escape sequence, a bell and U+202E, a bidirectional control. It is a valid
  // name for a folder, and the tool prints it when it reports where it searched.
  const std::string bin = folder.file("b\033]0;owned\a\xe2\x80\xae");
  fs::create_directories(bin);
  fs::copy_file(toolpath(), bin + "/vantorel-config");
  runresult r = runprocess({bin + "/vantorel-config", "show"});
  EXPECT_EQ(r.status, 1);
  // The tool prints the resolved path, so the temporary folder is resolved too. U+202E is expected
  // as the octal of its three bytes, E2 80 AE, although it is valid UTF-8.
  const std::string shown = fs::canonical(folder.path).string() + "/b\\033]0;owned\\a\\342\\200\\256";
  EXPECT_EQ(r.err.rfind("vantorel-config: no vantorel-setup found beside " + shown + " or in " + shown + "/", 0), 0u)
      << testing::PrintToString(r.err);
  EXPECT_EQ(r.err.find_first_of("\033\a"), std::string::npos) << testing::PrintToString(r.err);

  // Found beside the setup program, in a folder the user may not write, with no folder of the
  // player's to go to instead.
  if (!canswitchuser()) GTEST_SKIP() << "needs root to run the tool as a user who may not write its folder";
  // An empty file is enough, because the tool looks for the setup program's presence and does not
  // run it here.
  writewholefile(bin + "/vantorel-setup", "");
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  // Not writable, so the folder beside the setup program is ruled out as the place for the
  // settings file.
  ASSERT_EQ(chmod(bin.c_str(), 0555), 0);
  r = asuser([&] {
    // Both variables have to go: either could supply a folder of the user's own, and the tool
    // would then have a default file to show.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    const std::string tool = bin + "/vantorel-config";
    execl(tool.c_str(), "vantorel-config", "show", static_cast<char*>(nullptr));
    return 127;
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vantorel-config: no default FILE: " + shown +
                       " is not writable and neither HOME nor XDG_DATA_HOME is an absolute path\n")
      << testing::PrintToString(r.err);
  // Write access is needed again so that the folder's contents can be deleted afterwards.
  chmod(bin.c_str(), 0755);
}

TEST(ConfigToolDefault, FollowsTheSetupProgram) {
  tempfolder folder;
  fs::create_directories(folder.file("bin"));
  // A copy is run because the search starts from the folder of the running executable; in the
  // build folder, other programs could lie beside it.
  fs::copy_file(toolpath(), folder.file("bin/vantorel-config"));
  const std::string tool = folder.file("bin/vantorel-config");

  // Nothing beside it: no default, and the message names where it looked.
  runresult r = runprocess({tool, "show"});
  EXPECT_EQ(r.status, 1);
  const std::string bin = fs::canonical(folder.file("bin")).string();
  const std::string lead = "vantorel-config: no vantorel-setup found beside " + bin + " or in " + bin + "/";
  ASSERT_EQ(r.err.rfind(lead, 0), 0u) << r.err;
  // The relative game folder is taken from the tool's own message, between the known lead and the
  // first comma, so the test follows whatever install layout was built in. This needs a path
  // without commas.
  std::string gamefolder = r.err.substr(lead.size(), r.err.find(',') - lead.size());
  ASSERT_TRUE(gamefolder.ends_with("/vantorel")) << r.err;

  // The game folder of an install, found from bin.
  fs::create_directories(folder.file("bin/" + gamefolder));
  writewholefile(folder.file("bin/" + gamefolder + "/vantorel-setup"), "");
  // Resolved because the relative part may climb out of bin, and the plain path is wanted for the
  // checks.
  std::string game = fs::canonical(folder.file("bin/" + gamefolder)).string();
  r = runprocess({tool, "reset"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readwholefile(game + "/hwconfig.cfg").size(), 444u);

  // A vantorel-setup beside the tool wins, and a link is followed to the real program's folder.
  fs::create_directories(folder.file("elsewhere"));
  writewholefile(folder.file("elsewhere/vantorel-setup"), "");
  // A relative link target is resolved from the folder holding the link, here bin, hence the
  // "../".
  fs::create_symlink("../elsewhere/vantorel-setup", folder.file("bin/vantorel-setup"));
  r = runprocess({tool, "show"});
  EXPECT_EQ(r.status, 0) << r.err;
  // show succeeds although no settings file exists there, and its first field reveals the chosen
  // path: the folder of the link's target, not bin and not the game folder, which still has a
  // setup program of its own.
  EXPECT_EQ(shown(r.out, "file"), fs::canonical(folder.file("elsewhere")).string() + "/hwconfig.cfg");
  EXPECT_FALSE(fs::exists(folder.file("bin/hwconfig.cfg")));
}

TEST(ConfigToolDefault, InstalledToolFindsTheInstalledGameFolder) {
  tempfolder folder;
  // A real install into a private prefix checks the layout that the previous test builds by hand.
  runresult r = runprocess({"cmake", "--install", builddir(), "--prefix", folder.file("prefix")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(folder.file("prefix/share/man/man1/vantorel-config.1.gz")));
  ASSERT_TRUE(fs::exists(folder.file("prefix/bin/vantorel-config")));
  r = runprocess({folder.file("prefix/bin/vantorel-config"), "reset"});
  ASSERT_EQ(r.status, 0) << r.err;
  // canonical follows links, so this is the folder of the real setup program, where the tool must
  // have put the file.
  fs::path setup = fs::canonical(folder.file("prefix/bin/vantorel-setup"));
  EXPECT_EQ(readwholefile((setup.parent_path() / "hwconfig.cfg").string()).size(), 444u);
  EXPECT_NE(setup.parent_path().string().find("/vantorel"), std::string::npos);
}

}  // namespace
