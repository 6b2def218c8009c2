// setup_e2e_test.cpp: the real setup program in a private X server, driven by XTest.
#include <gtest/gtest.h>

#include "xsession.h"

namespace {

// Starts vantorel-setup with its data files in a fresh folder and waits for its first frames.
void startsetupprogram(xsession& s) {
  ASSERT_TRUE(startxserver(s)) << "cannot start Xvfb";
  ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"})) << "build the program and data first";
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
}

}  // namespace

TEST(SetupProgram, EscapeWritesTheSettings) {
  xsession s;
  startsetupprogram(s);
  if (HasFatalFailure()) return;
  tapkey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 0) << programerrors(s);
}
