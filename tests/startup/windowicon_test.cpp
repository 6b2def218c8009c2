// windowicon_test.cpp: the window icon is read only from a regular file; what else holds its name
// is passed over at once, never waited on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "asuser.h"
#include "core/core.h"
#include "filenodes.h"
#include "process.h"
#include "startup/startup.h"
#include "tempfolder.h"

namespace {

// SDL opening "vtl.bmp" by name would wait for ever on a FIFO without a writer, and read a
// device that never ends. Under SDL's dummy driver the start-up gets past the icon and stops at
// the OpenGL window; a child killed after 10 seconds shows a start-up that waited.
TEST(WindowIcon, WhatIsNotAFileIsPassedOver) {
  tempfolder folder;
  for (const char* kind : {"fifo", "random device", "folder"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove_all("vtl.bmp");
    if (!makenode(kind, "vtl.bmp")) {
      ASSERT_FALSE(canswitchuser()) << strerror(errno);
      continue;  // devices only for root
    }
    const std::string before = entrystate("vtl.bmp");
    runresult r = runchild(
        [] {
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          startwindow("test", "test", "vtl.bmp");
          return 0;
        },
        10);
    EXPECT_EQ(r.status, 0) << "the start-up waited or failed: " << r.err;
    EXPECT_EQ(entrystate("vtl.bmp"), before);
  }
}

}  // namespace
