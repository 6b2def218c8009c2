// copies_e2e_test.cpp: one copy of the setup program at a time on one settings file. A second copy
// started on the same file, by the same player or by another one of a shared game folder, opens no
// screen: it says so in one line, brings the first one's window to the front, writes nothing and
// ends with status 1. The lock goes with the first copy however it ends; a copy on another
// settings file runs beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <string>

#include "asuser.h"
#include "filebytes.h"
#include "process.h"
#include "tempfolder.h"
#include "terminal.h"
#include "xsession.h"

namespace {

void startsetup(xsession& s) {
  ASSERT_TRUE(startstaged(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}, "vantorel-setup", "Vantorel Setup"));
  ASSERT_TRUE(waitforswaps(s, 3)) << programerrors(s);
}

// The child of the root window that holds window: what the stacking order of the screen is made of.
Window toplevelof(Display* display, Window window) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root || !parent) return window;
    window = parent;
  }
}

// 1 when a stands above b on the screen, 0 below, -1 when either is not a child of the root.
int above(Display* display, Window a, Window b) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return -1;
  int at = -1, bt = -1;
  for (unsigned i = 0; i < count; i++) {  // bottom to top
    if (children[i] == a) at = static_cast<int>(i);
    if (children[i] == b) bt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return at < 0 || bt < 0 ? -1 : at > bt;
}

// Another program's window laid over the whole screen, as a player's browser would be.
Window coverscreen(Display* display) {
  const int screen = DefaultScreen(display);
  Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                     DisplayHeight(display, screen), 0, 0, BlackPixel(display, screen));
  XMapRaised(display, cover);
  XSync(display, False);
  return cover;
}

const std::string refusal = "vantorel-setup: Vantorel Setup is already open on hwconfig.cfg in ";

// The second copy, from a terminal of its own on the first one's display, as user when nonzero.
terminalrun secondcopy(const xsession& s, uid_t user = 0) {
  return runonterminal(stagedfile(s, "vantorel-setup"), {{"DISPLAY", ":" + std::to_string(s.number)}}, user);
}

void expectrefused(const xsession& s, const terminalrun& second) {
  EXPECT_EQ(second.status, 1) << second.shown;
  EXPECT_EQ(second.shown.rfind(refusal + s.folder + "; use that window, or leave it and start again\r\n", 0), 0u)
      << second.shown;
}

void leavewith1280(xsession& s) {
  tapkey(s, XK_4);
  presskey(s, XK_Escape);
  ASSERT_TRUE(waitforexit(s));
  releasekey(s, XK_Escape);
  EXPECT_EQ(s.status, 0) << programerrors(s);
  const std::string file = readwholefile(stagedfile(s, "hwconfig.cfg"));
  ASSERT_EQ(file.size(), 444u);
  EXPECT_EQ(intat(file, 4), 1280);
}

TEST(SetupCopies, ASecondCopySaysSoRaisesTheFirstAndWritesNothing) {
  xsession s;
  startsetup(s);
  if (HasFatalFailure()) return;
  const Window first = toplevelof(s.display, s.window);
  const Window cover = coverscreen(s.display);
  ASSERT_EQ(above(s.display, cover, first), 1);
  terminalrun second = secondcopy(s);
  expectrefused(s, second);
  EXPECT_FALSE(std::filesystem::exists(stagedfile(s, "hwconfig.cfg"))) << "the second copy wrote the settings";
  XSync(s.display, False);
  EXPECT_EQ(above(s.display, first, cover), 1) << "the first copy's window was not brought to the front";
  XDestroyWindow(s.display, cover);
  XSync(s.display, False);
  // The first copy still runs as it did, and its choice is what the file holds.
  leavewith1280(s);
}

// Started from a desktop menu, the second copy has no terminal: the line goes to standard error
// (a pipe here) and into a box, which waits until the player answers it by Return.
TEST(SetupCopies, WithoutATerminalTheSecondCopySaysSoInABox) {
  xsession s;
  startsetup(s);
  if (HasFatalFailure()) return;
  auto second = std::async(std::launch::async, [&] {
    return runprocess({"env", "DISPLAY=:" + std::to_string(s.number), stagedfile(s, "vantorel-setup")}, {}, 60);
  });
  messagebox box;
  EXPECT_TRUE(answermessagebox(s, box)) << "no message box";
  const runresult r = second.get();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string line = refusal + s.folder + "; use that window, or leave it and start again";
  EXPECT_EQ(box.title, "Vantorel Setup");
  EXPECT_EQ(box.words, line);
  EXPECT_GT(box.inked, 200) << "the box shows no words";
  EXPECT_EQ(r.err, line + "\n");
  leavewith1280(s);
}

// The lock is the kernel's, held by the process: a copy killed by SIGKILL leaves none behind.
TEST(SetupCopies, AfterTheFirstIsKilledTheNextOneStarts) {
  xsession s;
  startsetup(s);
  if (HasFatalFailure()) return;
  kill(s.programpid, SIGKILL);
  ASSERT_TRUE(waitforexit(s));
  EXPECT_EQ(s.status, 128 + SIGKILL);
  ASSERT_TRUE(startprogram(s, "vantorel-setup"));
  ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
  ASSERT_TRUE(waitforswaps(s, 3)) << programerrors(s);
  EXPECT_EQ(programerrors(s), "");
  leavewith1280(s);
}

// Another game folder is another settings file: both copies open their screens.
TEST(SetupCopies, ACopyOnAnotherSettingsFileIsNotAffected) {
  xsession one, other;
  startsetup(one);
  if (HasFatalFailure()) return;
  startsetup(other);
  if (HasFatalFailure()) return;
  EXPECT_EQ(programerrors(other), "");
  leavewith1280(other);
  leavewith1280(one);
}

// A shared game folder, writable by its players: the second player's copy sees the first one's
// lock, though the settings file stays the first player's own (mode 0600).
TEST(SetupCopies, AnotherUserOfASharedGameFolderIsRefusedToo) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to start the second copy as another user";
  xsession s;
  startsetup(s);
  if (HasFatalFailure()) return;
  ASSERT_EQ(chmod(s.folder.c_str(), 0777), 0);
  writewholefile(stagedfile(s, "hwconfig.cfg"), std::string("\x01\x00\x00\x00", 4) + std::string(28, '\0'));
  ASSERT_EQ(chmod(stagedfile(s, "hwconfig.cfg").c_str(), 0600), 0);
  struct stat before {};
  ASSERT_EQ(stat(stagedfile(s, "hwconfig.cfg").c_str(), &before), 0);
  terminalrun second = secondcopy(s, unprivilegeduid);
  expectrefused(s, second);
  struct stat after {};
  ASSERT_EQ(stat(stagedfile(s, "hwconfig.cfg").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the second copy replaced the file";
  ASSERT_EQ(chmod(s.folder.c_str(), 0755), 0);
  leavewith1280(s);
}

}  // namespace
