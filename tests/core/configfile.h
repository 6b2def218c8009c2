// configfile.h: what the settings file tests share: the headers they use, the program's initial
// material table, a fixture that starts every test from the program's initial state, and small
// file helpers.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "asuser.h"
#include "configbytes.h"
#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"
#include "platform/saving.h"
#include "process.h"
#include "tempfolder.h"
#ifdef _WIN32
#include "windowsfiles.h"
#else
#include "filenodes.h"
#include "lookshim.h"
#endif

namespace fs = std::filesystem;

// The table as the program starts with it, taken before any test runs.
inline const std::array<float, 96> initialtable = [] {
  std::array<float, 96> copy{};
  std::memcpy(copy.data(), materialcolor, sizeof materialcolor);
  return copy;
}();

inline std::string bytesat(const std::string& file, size_t offset, size_t count) {
  return file.substr(offset, count);
}

#ifndef _WIN32
inline bool symlinkto(const char* target, const char* name) {
  return symlink(target, name) == 0;
}
#endif

// Every test starts from the program's initial state, whatever an earlier load left behind.
class ConfigFile : public ::testing::Test {
 protected:
  tempfolder folder;
  void SetUp() override {
    std::memcpy(materialcolor, initialtable.data(), sizeof materialcolor);
    editormovemode = 0;
    config = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5f, 0.5f, 0.5f, 0};
  }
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
