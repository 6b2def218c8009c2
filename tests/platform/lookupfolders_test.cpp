// lookupfolders_test.cpp: folders opened for lookups, many at once, each finding names in itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tempfolder.h"

namespace {

// The one line of the file "which" that the stream holds; "none" without a stream.
std::string whichof(FILE* stream) {
  if (!stream) return "none";
  char line[16] = {};
  const size_t n = fread(line, 1, sizeof line - 1, stream);
  fclose(stream);
  return std::string(line, n);
}

// Folders a to h each hold a file "which" that names its folder; the working directory's names
// "." . Every folder opened while the others stay open finds its own file; one the system has no
// room for stands for the working directory, and takes nobody's place.
TEST(LookupFolders, EachOpenFolderKeepsItsOwnNames) {
  tempfolder here;
  writewholefile(here.file("which"), ".");
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h"};
  std::vector<lookupfolder> open;
  for (const auto& name : names) {
    std::filesystem::create_directory(systempath(here.file(name)));
    writewholefile(here.file(name + "/which"), name);
    open.push_back(openlookupfolder(name.c_str()));
  }
  ASSERT_NE(open[0].value, lookupworkingfolder.value) << "the first folder did not open";
  for (size_t i = 0; i < names.size(); i++) {
    const std::string want = open[i].value == lookupworkingfolder.value ? "." : names[i];
    EXPECT_EQ(whichof(openregularstream(open[i], "which")), want) << "folder " << names[i];
  }
  // A folder closed makes room for the next.
  closelookupfolder(open[1]);
  const lookupfolder again = openlookupfolder("h");
  ASSERT_NE(again.value, lookupworkingfolder.value);
  EXPECT_EQ(whichof(openregularstream(again, "which")), "h");
  EXPECT_EQ(whichof(openregularstream(open[0], "which")), "a");
  closelookupfolder(again);
  for (size_t i = 0; i < open.size(); i++)
    if (i != 1) closelookupfolder(open[i]);
}

}  // namespace
