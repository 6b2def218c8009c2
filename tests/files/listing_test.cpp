// listing_test.cpp: wildcard matching, sort order and listings of real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "asuser.h"
#include "tempfolder.h"
#include "vantorel.h"

namespace {

struct matchcase {
  const char* pattern;
  const char* name;
  int want;
};
constexpr matchcase kMatchCases[] = {
    {"*.tga", "wood.tga", 1},
    {"*.tga", "wood.bmp", 0},      // 'b' fails against 't'
    {"*.tga", "wood", 1},          // the name runs out first
    {"*.tga", "a.b.tga", 0},       // the star stops at the first '.'
    {"wood", "woodland.tga", 1},   // the pattern runs out first
    {"*a", "bab", 1},              // the star takes the first 'b'
    {"TREE*", "tree.tga", 0},      // case matters
    {"", "anything", 1},           // the pattern runs out at once
    {"*", "anything", 1},          // the star takes every character
    {"*ab", "aab", 0},             // no backtracking: the star ends at the first 'a'
    {"a*c", "a*c", 1},             // a star in the name is matched literally first
    {"a*c", "a*x", 0},             // ... so the pattern's star is used up on it
    {"map*.lvl", "map01.lvl", 1},  //
    {"map*.lvl", "map01.txt", 0},  //
    {"x", "", 1},                  // an empty name runs out at once
};

TEST(FilePattern, MatchesTable) {
  for (const auto& c : kMatchCases)
    EXPECT_EQ(checkfilespec(c.pattern, c.name), c.want) << '"' << c.pattern << "\" \"" << c.name << '"';
}

TEST(FilePattern, SortOrderIsByteValue) {
  struct {
    const char *a, *b;
    int sign;
  } cases[] = {{"A.tga", "b.tga", -1}, {"Zebra", "apple", -1},  {"wood", "wood", 0},
               {"wood", "wood2", -1},  {"\xE9t\xE9", "zoo", 1}, {"b", "B", 1}};
  for (const auto& c : cases) {
    char a[32] = {}, b[32] = {};
    std::strcpy(a, c.a);
    std::strcpy(b, c.b);
    const int got = comparestrings(a, b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

//--------------------------------------------------------------------------- real folders

using entrytable = std::vector<std::array<char, 32>>;

// A table whose every entry starts as "untouched", to see what a listing writes and what it leaves.
entrytable freshtable(size_t entries = 16) {
  entrytable table(entries);
  for (auto& entry : table) std::strcpy(entry.data(), "untouched");
  return table;
}

// The names in the table up to its end marker; the count listfiles returns must say as many.
std::vector<std::string> namesin(const entrytable& table, int count) {
  std::vector<std::string> names;
  for (const auto& entry : table) {
    if (entry[0] == '\0') {
      EXPECT_EQ(count, static_cast<int>(names.size())) << "the count is not the names in the table";
      return names;
    }
    names.emplace_back(entry.data());
  }
  ADD_FAILURE() << "no end marker";
  return names;
}

std::vector<std::string> listed(entrytable& table, const char* pattern, int directories) {
  auto* entries = reinterpret_cast<char(*)[32]>(table.data());
  return namesin(table, listfiles(pattern, entries, static_cast<int>(table.size()), directories));
}

class Listing : public ::testing::Test {
 protected:
  tempfolder folder;
  void file(const std::string& name) { writewholefile(folder.file(name), "x"); }
  void subfolder(const std::string& name) { std::filesystem::create_directory(systempath(folder.file(name))); }
};

TEST_F(Listing, FilesAndSubfoldersSorted) {
  for (const char* name : {"b.tga", "A.tga", "c.txt"}) file(name);
  subfolder("maps");
  subfolder("zones.tga");

  entrytable table = freshtable();
  EXPECT_EQ(listed(table, "*.tga", 0), (std::vector<std::string>{"A.tga", "b.tga"}));
  EXPECT_STREQ(table[3].data(), "untouched") << "entries after the end marker are left alone";

  table = freshtable();
  EXPECT_EQ(listed(table, "*", 1), (std::vector<std::string>{"maps", "zones.tga"}));
  EXPECT_EQ(table[2][0], '\0');
  EXPECT_STREQ(table[3].data(), "untouched");

  table = freshtable();
  EXPECT_EQ(listed(table, "*", 0), (std::vector<std::string>{"A.tga", "b.tga", "c.txt"}));
  table = freshtable();
  EXPECT_EQ(listed(table, "q*", 0), std::vector<std::string>{});
}

// Names with a special first character, and names too long for an entry.
TEST_F(Listing, WhichNamesAreLeftOut) {
  const std::string longest(31, 'k');  // fits an entry with its NUL
  const std::string toolong(32, 'l');
  const std::string fartoolong(200, 'm');
#ifdef _WIN32  // Windows takes no '<' in a name
  for (const std::string& name : {std::string(".hidden"), longest, toolong, fartoolong}) file(name);
  for (const std::string& name : {std::string(".git"), "d" + toolong, "d" + longest.substr(1)}) subfolder(name);
#else
  for (const std::string& name : {std::string("<menu.tga"), std::string(".hidden"), longest, toolong, fartoolong})
    file(name);
  for (const std::string& name : {std::string("<system"), std::string(".git"), "d" + toolong, "d" + longest.substr(1)})
    subfolder(name);
#endif

  entrytable table = freshtable();
  EXPECT_EQ(listed(table, "*", 0), (std::vector<std::string>{".hidden", longest}));
  table = freshtable();
  EXPECT_EQ(listed(table, "*", 1), (std::vector<std::string>{"d" + longest.substr(1)}));
  table = freshtable();
  EXPECT_EQ(listed(table, "<", 0), std::vector<std::string>{}) << "'<' names stay out whatever the pattern";
}

// Names in UTF-8 come back as their bytes, sorted by byte value, whatever the system stores.
TEST_F(Listing, NamesInAnyScript) {
  for (const char* name : {"\xe5\xb1\xb1\xe7\x94\xb0.tga", "J\xc3\xbcrgen.tga", "Zoo.tga", "\xc3\xa9t\xc3\xa9.tga"})
    file(name);
  subfolder(
      "\xc3\x9c"
      "ber");
  entrytable table = freshtable();
  EXPECT_EQ(listed(table, "*.tga", 0),
            (std::vector<std::string>{"J\xc3\xbcrgen.tga", "Zoo.tga", "\xc3\xa9t\xc3\xa9.tga",
                                      "\xe5\xb1\xb1\xe7\x94\xb0.tga"}));
  table = freshtable();
  EXPECT_EQ(listed(table, "*", 1), std::vector<std::string>{"\xc3\x9c"
                                                            "ber"});
}

#ifndef _WIN32  // symbolic links need a privilege on Windows (and wine makes none)
// Links count as what they point to; a link to nothing is neither a file nor a folder.
TEST_F(Listing, SymbolicLinks) {
  file("real.tga");
  subfolder("realmaps");
  std::filesystem::create_symlink("real.tga", folder.file("linked.tga"));
  std::filesystem::create_directory_symlink("realmaps", folder.file("linkedmaps"));
  std::filesystem::create_symlink("nowhere.tga", folder.file("broken.tga"));
  std::filesystem::create_symlink("linkloop", folder.file("linkloop"));

  entrytable table = freshtable();
  EXPECT_EQ(listed(table, "*", 0), (std::vector<std::string>{"linked.tga", "real.tga"}));
  table = freshtable();
  EXPECT_EQ(listed(table, "*", 1), (std::vector<std::string>{"linkedmaps", "realmaps"}));
}
#endif

// Many names in an order the folder does not give sorted.
TEST_F(Listing, ManyNames) {
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) {
    std::string name = std::to_string((i * 7919) % 1000) + (i % 2 ? "x.tga" : "X.tga");
    file(name);
    want.push_back(name);
  }
  std::sort(want.begin(), want.end());
  entrytable table = freshtable(301);
  EXPECT_EQ(listed(table, "*.tga", 0), want);
}

// A table too small for every name holds the first ones in order and its end marker, and never
// an entry more than it has; one of no room is not written at all.
TEST_F(Listing, TableOfKnownCapacity) {
  for (const char* name : {"e.tga", "b.tga", "d.tga", "a.tga", "c.tga", "f.txt"}) file(name);
  struct capacitycase {
    int capacity;
    std::vector<std::string> want;
  };
  const capacitycase cases[] = {
      {1, {}},
      {2, {"a.tga"}},
      {4, {"a.tga", "b.tga", "c.tga"}},
      {6, {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga"}},
      {9, {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity);
    entrytable table = freshtable(12);
    auto* entries = reinterpret_cast<char(*)[32]>(table.data());
    const int count = listfiles("*.tga", entries, c.capacity, 0);
    EXPECT_EQ(namesin(table, count), c.want);
    EXPECT_STREQ(table[static_cast<size_t>(c.capacity)].data(), "untouched") << "written past the capacity";
  }
  entrytable table = freshtable(2);
  EXPECT_EQ(listfiles("*", reinterpret_cast<char(*)[32]>(table.data()), 0, 0), 0);
  EXPECT_STREQ(table[0].data(), "untouched");
}

// Another folder than the working directory, by its path: its subfolders are told apart from its
// files there, not in the working directory.
TEST_F(Listing, AFolderByItsPath) {
  subfolder("texture");
  for (const char* name : {"texture/wood.tga", "texture/stone.tga", "texture/notes.txt", "here.tga"}) file(name);
  subfolder("texture/maps.tga");
  const auto listedin = [](const std::string& path, const char* pattern, int directories) {
    entrytable table = freshtable();
    auto* entries = reinterpret_cast<char(*)[32]>(table.data());
    return namesin(table, listfolder(path.c_str(), pattern, entries, static_cast<int>(table.size()), directories));
  };
  EXPECT_EQ(listedin("texture", "*.tga", 0), (std::vector<std::string>{"stone.tga", "wood.tga"}));
  EXPECT_EQ(listedin(folder.file("texture"), "*", 1), std::vector<std::string>{"maps.tga"});
  EXPECT_EQ(listedin("missing", "*", 0), std::vector<std::string>{});
}

// A working directory that cannot be read, as an unprivileged user, gives an empty list.
TEST_F(Listing, UnreadableFolderGivesAnEmptyList) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  subfolder("closed");
  file("closed/a.tga");
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder.file("closed").c_str(), 0311), 0);  // may be entered, not read
  ASSERT_EQ(chdir("closed"), 0);
  runresult child = asuser([] {
    entrytable table = freshtable();
    listfiles("*", reinterpret_cast<char(*)[32]>(table.data()), static_cast<int>(table.size()), 0);
    return table[0][0] == '\0' && std::strcmp(table[1].data(), "untouched") == 0 ? 0 : 1;
  });
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  ASSERT_NE(child.status, cannotswitchuser) << "could not switch user";
  EXPECT_EQ(child.status, 0) << child.err;
}

}  // namespace
