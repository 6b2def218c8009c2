// stop_test.cpp: Ctrl+C on a Windows console, sent twice by the system's own call, as a player's
// two presses on the console reach every program on it: the first is noted and ends nothing, the
// second, once the first has had its half second, ends the program at once with one line and the
// status of a death by SIGINT (128 + 2). The run time sets a handler back to the default before it
// calls it: a handler that did not set itself again would leave the second to the default, which
// ends the program as Windows does (STATUS_CONTROL_C_EXIT), without the line.
//
// Each case runs in a child, this program started again with --child=CASE, on a console of its
// own; its standard error comes back through a pipe.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

bool waitforstop() {
  for (int i = 0; i < 250 && !stopseen(); i++) Sleep(20);
  return stopseen();
}

// The child: a console of its own with Ctrl+C taken (a parent may have started it ignoring it),
// then Ctrl+C twice, the second a second after the first (case "apart") or at once ("together").
int runchild(const char* which) {
  FreeConsole();
  AllocConsole();
  SetConsoleCtrlHandler(nullptr, FALSE);
  nameprogram("stoptest", "the settings were not saved", "the settings were saved");
  watchstopsignals();
  const bool raised = strcmp(which, "raised") == 0;
  if (raised)
    raise(SIGINT);
  else
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  if (!waitforstop()) return 3;  // the first never reached the handler
  if (strcmp(which, "together") != 0) Sleep(1000);
  if (raised)
    raise(SIGINT);
  else
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Sleep(strcmp(which, "together") != 0 ? 5000 : 1000);
  return strcmp(which, "together") != 0 ? 4 : 0;  // 4: the second ended nothing
}

struct childresult {
  DWORD status;
  std::string err;
};

childresult startchild(const char* which) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --child=";
  for (const char* c = which; *c; ++c) command += static_cast<wchar_t>(*c);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return {255, "no pipe"};
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = write;
  start.hStdError = write;
  PROCESS_INFORMATION child = {};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                      nullptr, &start, &child);
  CloseHandle(write);
  if (!started) return CloseHandle(read), childresult{255, "not started"};
  std::string err;
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
    for (DWORD i = 0; i < got; i++)
      if (buffer[i] != '\r') err += buffer[i];  // lines end in CR LF on Windows
  CloseHandle(read);
  WaitForSingleObject(child.hProcess, 30000);
  DWORD status = 255;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return {status, err};
}

TEST(StopSignals, TheFirstCtrlCIsNotedTheSecondEndsTheProgramWithItsLine) {
  const childresult r = startchild("apart");
  EXPECT_EQ(r.status, 128u + SIGINT) << "3: the first Ctrl+C was not seen; 4: the second ended nothing; " << r.err;
  EXPECT_EQ(r.err, "stoptest: a second Ctrl+C (SIGINT) ended it at once; the settings were not saved\n");
}

TEST(StopSignals, ASecondRaisedSigintEndsTheProgramWithItsLine) {
  const childresult r = startchild("raised");
  EXPECT_EQ(r.status, 128u + SIGINT) << "3: the first SIGINT was not seen; " << r.err;
  EXPECT_EQ(r.err, "stoptest: a second Ctrl+C (SIGINT) ended it at once; the settings were not saved\n");
}

// Presses that come within the half second are part of the first: the program goes on to end
// the way closing its window does.
TEST(StopSignals, CtrlCPressedTwiceAtOnceCountsAsOne) {
  const childresult r = startchild("together");
  EXPECT_EQ(r.status, 0u) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strncmp(argv[1], "--child=", 8) == 0) return runchild(argv[1] + 8);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
