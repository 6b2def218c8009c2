// consumer.cpp: a program outside the framework's tree, built against its installed headers and
// library. It calls framework functions that need no window and exits 0 when they all behave.
// Usage: consumer FOLDER (a writable folder for the settings file round trip).
#include <sys/stat.h>
#include <vantorel/vantorel.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Calls a few framework functions through the installed header and turns the results into an exit
// status. Each check function passes its conditions to expect, which prints a failure and adds to
// this counter, so one failing check does not stop the ones after it. main returns 1 when the
// counter is above zero, and 2 when the folder argument is missing.
int failures = 0;

void expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "consumer: %s\n", what);
  failures++;
}

void checkpatterns() {
  expect(checkfilespec("*.tga", "wood.tga") == 1, "*.tga does not match wood.tga");
  // A shell wildcard would accept a.b.tga; here the star must not take in a dot.
  expect(checkfilespec("*.tga", "a.b.tga") == 0, "*.tga matches a.b.tga");
}

void checktext() {
  const textvalue values[] = {1234567, "abc"};
  const int length = expandtext("Score: /I /s", values, 2);
  expect(std::strcmp(textstring2, "Score: 1,234,567 abc") == 0, "expandtext gives the wrong text");
  expect(length == static_cast<int>(std::strlen(textstring2)), "expandtext gives the wrong length");
}

void checksettings(const std::string& folder) {
  const std::string path = folder + "/hwconfig.cfg";
  expect(loadconfigfrom((folder + "/missing.cfg").c_str()) == 0, "a missing settings file counts as read");
  config.width = 1024;
  config.height = 768;
  config.fullscreen = 1;
  expect(saveconfigto(path.c_str(), "consumer") == 1, "the settings file cannot be saved");
  struct stat status {};
  expect(stat(path.c_str(), &status) == 0 && status.st_size == configfilesize, "the settings file has the wrong size");
  // Wipes the values in memory, so the ones compared below can only come from the file.
  config = configtype{};
  expect(loadconfigfrom(path.c_str()) == configversion, "the saved settings file is not read as the current version");
  expect(config.width == 1024 && config.height == 768 && config.fullscreen == 1, "the settings do not come back");
}

void checkmenu() {
  numofmenuitems = 0;
  // 0x10000 + 320 asks for centring on 320: four cells of 16 are 64 wide, and 320 - 32 = 288.
  createmenuitem("Done", 0x10000 + 320, 4, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  expect(numofmenuitems == 1 && menuitem[0].x == 288 && menuitem[0].length == 4, "the menu item is not centred");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer FOLDER\n");
    return 2;
  }
  checkpatterns();
  checktext();
  checksettings(argv[1]);
  checkmenu();
  if (failures) return 1;
  std::printf("consumer: framework %s works\n", "installed");
  return 0;
}
