// signals_test.cpp: what the program's signal handling does to the calls that are waiting when a
// signal comes, and to a program that has saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "process.h"

namespace {

// A child blocked in a read of a pipe gets a hang-up, and then the byte it waits for: the read
// goes on past the hang-up and gets the byte, which a program would otherwise have to retry
// everywhere; the hang-up is noted all the same.
TEST(HangUp, AWaitingReadGoesOnPastIt) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    signal(SIGHUP, SIG_DFL);
    watchhangup();
    if (write(ready[1], "r", 1) != 1) _exit(3);
    char byte = 0;
    ssize_t got = read(ends[0], &byte, 1);
    if (got < 0 && errno == EINTR) _exit(1);
    _exit(got == 1 && byte == 'x' && hangupseen() ? 0 : 2);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  usleep(100000);  // the child is in its read by now
  EXPECT_EQ(kill(reader, SIGHUP), 0);
  usleep(100000);
  EXPECT_EQ(write(ends[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read failed with EINTR; 2: no byte or no hang-up noted";
  for (int fd : {ends[0], ends[1], ready[0], ready[1]}) close(fd);
}

// Once ignoreendingsignals has run, none of the signals that end a program changes its status.
TEST(HangUp, ASavedProgramIgnoresTheSignalsThatEndOthers) {
  runresult r = runchild([] {
    for (int number : {SIGHUP, SIGINT, SIGTERM}) signal(number, SIG_DFL);
    ignoreendingsignals();
    for (int number : {SIGHUP, SIGINT, SIGTERM}) raise(number);
    signal(SIGINT, SIG_DFL);  // as SDL's shutdown does for a moment
    raise(SIGINT);
    return 7;
  });
  EXPECT_EQ(r.status, 7);
}

}  // namespace

namespace {

// The line a second stop signal leaves names the program and what it leaves undone, or has done
// once a save noted it, as the program said them at start, and nothing of its own; names longer
// than the 63 bytes kept are cut.
TEST(StopLine, NamesTheProgramAndWhatItLeavesUndoneAsItSaidThem) {
  const std::string longname(80, 'n');
  struct {
    const char* name;
    const char* undone;
    const char* done;
    bool saved;
    int number;
    std::string line;
  } const cases[] = {
      {"vantorel-setup", "the settings were not saved", "the settings were saved", false, SIGTERM,
       "vantorel-setup: a second SIGTERM ended it at once; the settings were not saved\n"},
      {"vantorel-setup", "the settings were not saved", "the settings were saved", true, SIGINT,
       "vantorel-setup: a second Ctrl+C (SIGINT) ended it at once; the settings were saved\n"},
      {"vantorel-demo", nullptr, nullptr, false, SIGINT, "vantorel-demo: a second Ctrl+C (SIGINT) ended it at once\n"},
      {longname.c_str(), "", nullptr, true, SIGTERM, std::string(63, 'n') + ": a second SIGTERM ended it at once\n"},
  };
  for (const auto& c : cases) {
    nameprogram(c.name, c.undone, c.done);
    if (c.saved) notesettingssaved();
    char line[256];
    const size_t length = stoppedline(c.number, line, sizeof line);
    EXPECT_EQ(std::string(line, length), c.line);
    EXPECT_EQ(std::string(programname()), std::string(c.name).substr(0, 63));
  }
  nameprogram("", nullptr, nullptr);
}

}  // namespace
