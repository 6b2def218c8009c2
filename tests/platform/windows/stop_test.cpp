// stop_test.cpp: Ctrl+C on a Windows console, sent twice by the system's own call, as a player's
// two presses on the console reach every program on it: the first is noted and ends nothing, the
// second, once the first has had its half second, ends the program at once with one line and the
// status of a death by SIGINT (128 + 2). The run time sets a handler back to the default before it
// calls it: a handler that did not set itself again would leave the second to the default, which
// ends the program as Windows does (STATUS_CONTROL_C_EXIT), without the line.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// A console of this process's own, with Ctrl+C taken (a parent may have started it ignoring it).
void ownconsole() {
  FreeConsole();
  AllocConsole();
  SetConsoleCtrlHandler(nullptr, FALSE);
}

bool waitforstop() {
  for (int i = 0; i < 250 && !stopseen(); i++) Sleep(20);
  return stopseen();
}

TEST(StopSignals, TheFirstCtrlCIsNotedTheSecondEndsTheProgramWithItsLine) {
  EXPECT_EXIT(
      {
        ownconsole();
        watchstopsignals("stoptest");
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!waitforstop()) _exit(3);  // the first never reached the handler
        Sleep(800);                    // past the half second in which more count as the first
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(5000);
        _exit(4);  // the second ended nothing
      },
      testing::ExitedWithCode(128 + SIGINT), "stoptest: a second Ctrl");
}

// Presses that come within the half second are part of the first: the program goes on to end
// the way closing its window does.
TEST(StopSignals, CtrlCPressedTwiceAtOnceCountsAsOne) {
  EXPECT_EXIT(
      {
        ownconsole();
        watchstopsignals("stoptest");
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!waitforstop()) _exit(3);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(1000);
        _exit(stopseen() ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
