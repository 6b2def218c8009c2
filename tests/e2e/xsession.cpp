// xsession.cpp: private Xvfb, program start and end, XTest input, captures.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tempfolder.h"
#include "xserver.h"

#ifndef VANTOREL_FRAMESHIM
// A bare file name without a slash is looked up by the dynamic loader along its library search
// path; a build can define a full path instead.
#define VANTOREL_FRAMESHIM "libvantorele2eshim.so"
#endif

namespace {

using clocktype = std::chrono::steady_clock;

long long millisecondssince(clocktype::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clocktype::now() - start).count();
}

// mkdtemp overwrites the six X's in place, so the pattern is held in a writable string. An empty
// result means failure, which the callers test for.
std::string maketempfolder(const char* stem) {
  std::string templ = std::filesystem::temp_directory_path().string() + "/" + stem + "-XXXXXX";
  if (!mkdtemp(templ.data())) return {};
  return templ;
}

// Ignores X errors from windows that vanish while we look at them; the harness checks results itself.
int ignorexerror(Display*, XErrorEvent*) {
  // Xlib's default handler would end the harness. Returning is enough: the failed call then
  // reports its failure through its own result.
  return 0;
}

// Takes the pid by reference and leaves it at -1, so a second call does nothing. The guard matters
// because kill() with 0 or -1 signals a whole group or every process it may reach.
void stopprocess(pid_t& pid, int signal, int gracems) {
  if (pid <= 0) return;
  kill(pid, signal);
  auto start = clocktype::now();
  int status = 0;
  // waitpid gives 0 while the child still runs. The pid (now reaped) or -1 (no such child) both
  // end the loop.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (millisecondssince(start) > gracems) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this blocking wait is only for the kernel to
      // finish, and it leaves no zombie.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

// Prefers WM_NAME and falls back to _NET_WM_NAME when that is missing or empty. A window without
// either gives an empty string.
std::string windowname(Display* display, Window w) {
  std::string name;
  char* fetched = nullptr;
  if (XFetchName(display, w, &fetched) && fetched) {
    name = fetched;
    XFree(fetched);
  }
  if (!name.empty()) return name;
  Atom netname = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units: 1024 of them allow a title of up to 4096 bytes.
  if (XGetWindowProperty(display, w, netname, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (type == utf8 && format == 8) name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

// IsViewable means that the window and all its ancestors are mapped. A window already destroyed
// makes the query fail and counts as not viewable.
bool viewable(Display* display, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

// Depth-first search below parent for a viewable window with the title.
// A message box the program shows (class "Vantorel", name "message"), titled as its window is.
bool ismessagebox(Display* display, Window window) {
  XClassHint hint = {};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool box = hint.res_name && hint.res_class && std::string(hint.res_name) == "message" &&
                   std::string(hint.res_class) == "Vantorel";
  // Xlib allocates the two strings separately, so each is freed by itself, after the comparison
  // has used them.
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return box;
}

// Tests all children of a level before going below them, so a match nearer to parent wins within
// its subtree. With depth 3 it looks at four levels under the first parent. Message boxes are
// passed over because they carry the same title as the program's window and would otherwise be
// taken for it.
Window findtitled(Display* display, Window parent, const char* title, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (windowname(display, children[i]) == title && viewable(display, children[i]) &&
        !ismessagebox(display, children[i]))
      found = children[i];
  }
  for (unsigned int i = 0; i < count && !found && depth > 0; ++i) {
    found = findtitled(display, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Finds the program's window again when the one found before is gone (SDL replaced it) or hidden.
void refreshwindow(xsession& s) {
  // The title is empty until waitforwindow has found a window, so nothing is searched for before
  // then. A stored window that is still viewable is kept without a search.
  if (!s.display || s.title.empty() || (s.window && viewable(s.display, s.window))) return;
  // When no replacement is found the old id stays in s.window, so callers may still hold a window
  // that is hidden or gone.
  if (Window again = findtitled(s.display, DefaultRootWindow(s.display), s.title.c_str(), 3)) s.window = again;
}

// The first viewable window from w down that some client selects the events of mask on.
Window findselecting(Display* display, Window w, long mask, int depth) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) return 0;
  // all_event_masks joins the selections of all clients, so the program's own show up on this
  // connection too. The parent is tested before its children, and a window that is not viewable
  // ends the search of its branch.
  if (a.all_event_masks & mask) return w;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (depth <= 0 || !XQueryTree(display, w, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = findselecting(display, children[i], mask, depth - 1);
  if (children) XFree(children);
  return found;
}

// Gives the input focus to the window the program reads its keys from. SDL 1.2 selects them on
// its titled top-level window, SDL 2 (under sdl12-compat) on its one window; a window that SDL
// has replaced since the last key is found anew.
void focuskeys(xsession& s) {
  refreshwindow(s);
  if (!s.window) return;
  Window keys = findselecting(s.display, s.window, KeyPressMask, 3);
  // No window selects key presses yet, so the titled window itself gets the focus.
  if (!keys) keys = s.window;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.display, &focus, &revert);
  // The focus is set only when it is elsewhere, so that repeated keys cause no needless focus
  // changes in the program.
  if (focus != keys) XSetInputFocus(s.display, keys, RevertToPointerRoot, CurrentTime);
}

// Declared here because seen() needs it; the definition is in the second unnamed namespace further
// down, which is the same one within a source file.
Window findmessagebox(Display* display);

// Returns once the server has taken in what was sent and the program has drawn two frames after
// that, or has ended, or shows a message box (which it waits on, drawing no frames).
void seen(xsession& s) {
  // The sync must come before the count is read: frames swapped before the server had the event
  // must not be counted. With a count of 100 after the sync, the wait ends at 102.
  XSync(s.display, False);
  const long long from = swapcount(s);
  auto start = clocktype::now();
  // Without a mapped counter from is -1 and the wait is skipped. A program that ends also stops
  // the wait, since its count would not move again.
  while (from >= 0 && swapcount(s) < from + 2 && programrunning(s)) {
    if (findmessagebox(s.display)) return;
    // A stalled program costs the test a recorded failure after ten seconds, but the caller
    // carries on.
    if (millisecondssince(start) > 10000) {
      ADD_FAILURE() << "the program drew no frames after the input; " << swapcount(s) << " so far";
      return;
    }
    pause(1);
  }
}

// The sanitizer runtime this harness runs with, if any: a preloaded library must not come before it.
std::string sanitizerruntime() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // The path is the last field of a maps line and begins at its first slash, so the rest of the
    // line from there is the library's full path, such as /usr/lib/libasan.so.8.
    size_t at = line.find('/');
    if (at != std::string::npos && line.find("/libasan.so", at) != std::string::npos) return line.substr(at);
  }
  return {};
}

// The frame shim's swap count, heap figure, sleep asked for and hold between frames.
constexpr size_t sharedbytes = 4 * sizeof(std::uint64_t);

// A fresh file of those in the log folder, mapped here.
bool mapswapcount(xsession& s, const std::string& path) {
  constexpr size_t bytes = sharedbytes;
  // A session may start a second program: the mapping of the first is dropped, and both pointers
  // stay null if anything below fails, which swapcount reports as -1.
  if (s.swaps) munmap(const_cast<std::uint64_t*>(s.swaps), bytes);
  s.swaps = nullptr;
  s.hold = nullptr;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The file needs its full size before it is used through the mapping, as touching pages past the
  // end of a file raises SIGBUS. The zeros also start the counts afresh.
  const char zeros[bytes] = {};
  bool written = write(fd, zeros, sizeof zeros) == static_cast<ssize_t>(sizeof zeros);
  void* mapped = written ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (mapped == MAP_FAILED) return false;
  s.swaps = static_cast<const volatile std::uint64_t*>(mapped);
  // Slot 3 is the hold; slots 0, 1 and 2 are read by swapcount, heapinuse and delayrequested.
  s.hold = static_cast<volatile std::uint64_t*>(mapped) + 3;
  return true;
}

// The program's folder, its log folder and the swap counter become the user's, who runs it.
bool handover(const xsession& s, const std::string& count) {
  std::error_code error;
  for (const std::string& top : {s.folder, s.logfolder}) {
    if (chown(top.c_str(), s.user, s.user) != 0) return false;
    // The error_code forms do not throw: an error ends the loop and turns the final result false.
    // lchown changes a link itself and leaves its target alone, so a link staged by a test cannot
    // hand over a file elsewhere.
    for (auto it = std::filesystem::recursive_directory_iterator(top, error); !error && it != std::filesystem::end(it);
         it.increment(error))
      if (lchown(it->path().c_str(), s.user, s.user) != 0) return false;
  }
  return !error && chown(count.c_str(), s.user, s.user) == 0;
}

// The window's origin in root coordinates.
bool windoworigin(xsession& s, int& x, int& y) {
  Window child = 0;
  return s.display && s.window &&
         XTranslateCoordinates(s.display, s.window, DefaultRootWindow(s.display), 0, 0, &x, &y, &child);
}

// Scales one colour component to 0..255 whatever its width in the pixel. With mask 0xF800 the
// shift is 11 and bits is 31, so a component of 31 gives 255 and one of 16 gives 16 * 255 / 31 =
// 131.
int channel(unsigned long value, unsigned long mask) {
  // A zero mask has no set bit, so the search for the lowest one below would not end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long bits = mask >> shift;
  unsigned long v = (value & mask) >> shift;
  return static_cast<int>(v * 255 / bits);
}

}  // namespace

//--------------------------------------------------------------------------- captures
int xcapture::brightest(int x0, int y0, int x1, int y1) const {
  // Remains the result when the rectangle is empty or lies wholly outside the capture.
  int best = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
      const unsigned char* p = pixel(x, y);
      best = std::max({best, static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])});
    }
  }
  return best;
}

int xcapture::countabove(int x0, int y0, int x1, int y1, int level) const {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
      const unsigned char* p = pixel(x, y);
      // Strictly above: at level 128 a pixel of (128, 128, 128) is not counted, while (0, 129, 0)
      // is. A pixel counts once however many components pass.
      if (p[0] > level || p[1] > level || p[2] > level) ++count;
    }
  }
  return count;
}

bool xcapture::writeppm(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  // Closing flushes the buffer, so a write that fails only then (a full disk) still shows in the
  // result.
  out.close();
  return static_cast<bool>(out);
}

//--------------------------------------------------------------------------- session
xsession::~xsession() {
  // The order counts: the program goes first, while its server and folders still exist, then our
  // connection, then the server. The folders are removed last, when the program can no longer
  // write to them.
  stopprocess(programpid, SIGKILL, 2000);
  if (display) XCloseDisplay(display);
  display = nullptr;
  stopprivatexvfb(&serverpid);
  if (swaps) munmap(const_cast<std::uint64_t*>(swaps), sharedbytes);
  std::error_code ignored;
  // Being set is enough, even to an empty value; the folders then stay for a look at the logs.
  if (!getenv("VANTOREL_KEEP_E2E")) {
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    if (!logfolder.empty()) std::filesystem::remove_all(logfolder, ignored);
  }
}

bool startxserver(xsession& s) {
  s.number = startprivatexvfb(s.screen.c_str(), &s.serverpid, s.withoutgl);
  if (s.number < 0) return false;
  // The handler holds for the whole process, not for one display. It is in place before the first
  // window query, as those may meet windows that have just gone.
  XSetErrorHandler(ignorexerror);
  std::string name = ":" + std::to_string(s.number);
  // The connection is tried every 20 ms for up to ten seconds, since the server may not accept
  // clients at once.
  auto start = clocktype::now();
  while (!(s.display = XOpenDisplay(name.c_str())) && millisecondssince(start) < 10000) pause(20);
  if (!s.display) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  // Without the XTEST extension no input could be sent, so the start counts as failed.
  return XTestQueryExtension(s.display, &event, &error, &major, &minor);
}

bool stagefiles(xsession& s, std::initializer_list<std::string> names) {
  // The folder is made on the first call and reused, so later calls add files or overwrite those
  // of the same name. A failed copy stops the loop and leaves the earlier files in place.
  if (s.folder.empty()) s.folder = maketempfolder("vantorel-e2e");
  if (s.folder.empty()) return false;
  for (const auto& name : names) {
    std::error_code failed;
    std::filesystem::copy_file(builddir() + "/" + name, s.folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) return false;
  }
  return true;
}

std::string stagedfile(const xsession& s, const std::string& name) {
  return s.folder + "/" + name;
}

// Needs s.folder, so stagefiles must have run. True means that the fork succeeded: a child that
// fails before or at exec shows up later as exit status 125, 126 or 127.
bool startprogram(xsession& s, const std::string& program, const char* display) {
  if (s.logfolder.empty()) s.logfolder = maketempfolder("vantorel-e2e-log");
  if (s.logfolder.empty() || s.folder.empty()) return false;
  std::string path = s.folder + "/" + program;
  std::string out = s.logfolder + "/stdout.txt", err = s.logfolder + "/stderr.txt";
  // A null display means the session's own server; an empty string is a different request, to run
  // with no display at all.
  std::string screen = display ? display : ":" + std::to_string(s.number);
  std::string count = s.logfolder + "/swaps";
  // The counter file is created and mapped before the fork, so it exists when the program starts,
  // and before handover, which changes its owner.
  if (!mapswapcount(s, count)) return false;
  if (s.user && geteuid() == 0 && !handover(s, count)) return false;
  std::string preload = sanitizerruntime();
  // The loader takes the list in order: the sanitizer runtime if there is one, the frame shim,
  // then whatever the harness itself was given, joined by colons.
  preload += (preload.empty() ? "" : ":") + std::string(VANTOREL_FRAMESHIM);
  if (const char* more = getenv("LD_PRELOAD"); more && *more) preload += std::string(":") + more;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves by _exit so that the exit handlers and unflushed stdio buffers it copied
    // from the harness do not run a second time.
    if (o < 0 || e < 0 || chdir(s.logfolder.c_str()) != 0) _exit(126);
    dup2(o, 1);
    dup2(e, 2);
    if (screen.empty()) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    } else {
      setenv("DISPLAY", screen.c_str(), 1);
    }
    // A game's sound goes nowhere unless the test names a driver (disk, to count the samples).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Runs after DISPLAY and the sound driver are set, so a test can override either. LD_PRELOAD
    // and VANTOREL_SWAP_COUNT are set later and replace any entry of those names.
    for (const auto& [name, value] : s.environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    if (s.filelimit > 0) {  // EFBIG for the write past it, for root too, instead of SIGXFSZ
      // An ignored signal stays ignored across exec, so this reaches the program.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(s.filelimit), static_cast<rlim_t>(s.filelimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("VANTOREL_SWAP_COUNT", count.c_str(), 1);
    // The user is changed last: once setuid has given up root, the groups could no longer be
    // changed.
    if (s.user && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(s.user) != 0 || setuid(s.user) != 0))
      _exit(125);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // after the change of user, which clears it
    // Returns only when the program could not be executed.
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The results of an earlier run are cleared with the new pid, so waitforexit and the window
  // functions do not report on the old program.
  s.programpid = pid;
  s.status = -1;
  s.endsignal = 0;
  s.window = 0;
  return true;
}

// Stops at the first step that fails and records which one it was, so a test needs to check only
// the result. prepare also gets the session before the program starts, so it can still change
// s.environment or s.filelimit.
bool startstaged(xsession& s, std::initializer_list<std::string> files, const std::string& program, const char* title,
                 const std::function<void(xsession&)>& prepare) {
  if (!startxserver(s)) {
    ADD_FAILURE() << "cannot start Xvfb";
    return false;
  }
  if (!stagefiles(s, files)) {
    ADD_FAILURE() << "cannot stage the files from " << builddir() << ": build the programs and data first";
    return false;
  }
  if (prepare) prepare(s);
  if (!startprogram(s, program)) {
    ADD_FAILURE() << "cannot start " << program;
    return false;
  }
  if (!waitforwindow(s, title)) {
    ADD_FAILURE() << program << " shows no window \"" << title << "\": " << programerrors(s);
    return false;
  }
  return true;
}

// WNOWAIT leaves an ended child unreaped, so its exit status is still there for waitforexit. With
// WNOHANG and no ended child, si_pid stays 0, which means it is running.
bool programrunning(const xsession& s) {
  siginfo_t info{};
  return s.programpid > 0 && waitid(P_PID, static_cast<id_t>(s.programpid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The program is asked once more after the wait, so an end in the last pause still counts. It is
// not reaped here; waitforexit can follow.
bool endswithin(const xsession& s, int ms) {
  auto start = clocktype::now();
  while (programrunning(s) && millisecondssince(start) < ms) pause(10);
  return !programrunning(s);
}

long long swapcount(const xsession& s) {
  // Another process changes this number, so it is read atomically and afresh on each call.
  return s.swaps ? static_cast<long long>(__atomic_load_n(const_cast<const std::uint64_t*>(s.swaps), __ATOMIC_ACQUIRE))
                 : -1;
}

long long heapinuse(const xsession& s) {
  if (!s.swaps) return -1;
  auto bytes = static_cast<long long>(__atomic_load_n(const_cast<const std::uint64_t*>(s.swaps + 1), __ATOMIC_ACQUIRE));
  // The slot starts at zero, which therefore means that no figure has been written yet.
  return bytes > 0 ? bytes : -1;
}

long long delayrequested(const xsession& s) {
  return s.swaps
             ? static_cast<long long>(__atomic_load_n(const_cast<const std::uint64_t*>(s.swaps + 2), __ATOMIC_ACQUIRE))
             : -1;
}

// True also when the program ends early, so a caller that needs it alive must check
// programrunning. False means no counter or time up. From a count of 40, three frames are reached
// at 43.
bool waitforswaps(xsession& s, long long frames, int timeoutms) {
  const long long from = swapcount(s);
  if (from < 0) return false;
  auto start = clocktype::now();
  while (swapcount(s) < from + frames) {
    if (!programrunning(s)) return true;
    if (millisecondssince(start) > timeoutms) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::string sdllibrary(const xsession& s) {
  if (s.programpid <= 0) return {};
  std::string maps = readwholefile("/proc/" + std::to_string(s.programpid) + "/maps");
  // This test must come first: a path such as /sdl12-compat/libSDL-1.2.so.0 also contains the text
  // that the classic test looks for.
  if (maps.find("/sdl12-compat/libSDL-1.2") != std::string::npos && maps.find("libSDL2") != std::string::npos)
    return "sdl12-compat";
  return maps.find("/libSDL-1.2.so") != std::string::npos ? "classic" : "";
}

bool waitforexit(xsession& s, int timeoutms) {
  // The program was reaped by an earlier call, or was not started: true only if an exit status is
  // known.
  if (s.programpid <= 0) return s.status >= 0;
  auto start = clocktype::now();
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(s.programpid, &status, WNOHANG)) == 0 && millisecondssince(start) < timeoutms) pause(10);
  if (done == 0) {
    // Time is up: the program is killed and reaped, and the result is false although status and
    // endsignal are filled in.
    stopprocess(s.programpid, SIGKILL, 2000);
    s.status = 128 + SIGKILL;
    s.endsignal = SIGKILL;
    return false;
  }
  // A reaped pid may be given to another process, so it is dropped at once and cannot be signalled
  // by the destructor.
  s.programpid = -1;
  if (done < 0) return false;
  // Death by SIGSEGV (11) gives status 139 and endsignal 11; a plain exit(139) gives the same
  // status but endsignal 0.
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  s.endsignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

std::string programoutput(const xsession& s) {
  return readwholefile(s.logfolder + "/stdout.txt");
}
std::string programerrors(const xsession& s) {
  return readwholefile(s.logfolder + "/stderr.txt");
}

bool waitforwindow(xsession& s, const char* title, int timeoutms) {
  if (!s.display) return false;
  auto start = clocktype::now();
  while (millisecondssince(start) < timeoutms) {
    // The title must match exactly. The search is repeated from the root every 20 ms until the
    // window is viewable.
    s.window = findtitled(s.display, DefaultRootWindow(s.display), title, 3);
    if (s.window) {
      // Stored before focuskeys, as refreshwindow needs the title to find a replaced window again.
      s.title = title;
      focuskeys(s);
      XSync(s.display, False);
      // Checked only now because a program that shows its window has its SDL library mapped.
      const char* wanted = getenv("VANTOREL_E2E_SDL");
      if (wanted && *wanted && sdllibrary(s) != wanted) {
        ADD_FAILURE() << "the program runs on SDL library \"" << sdllibrary(s) << "\", not " << wanted;
        return false;
      }
      return true;
    }
    if (s.programpid > 0 && !programrunning(s)) return false;  // ended before showing a window
    pause(20);
  }
  return false;
}

std::string windowtitle(const xsession& s) {
  return s.display && s.window ? windowname(s.display, s.window) : "";
}

// SDL 1.2 names an icon pixmap in the window manager hints; SDL 2 (under sdl12-compat) puts the
// icon's pixels in _NET_WM_ICON instead.
bool windowhasicon(const xsession& s) {
  if (!s.display || !s.window) return false;
  bool icon = false;
  if (XWMHints* hints = XGetWMHints(s.display, s.window)) {
    icon = (hints->flags & IconPixmapHint) && hints->icon_pixmap;
    XFree(hints);
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Atom neticon = XInternAtom(s.display, "_NET_WM_ICON", False);
  // Four units are enough to judge the icon: its width, its height and the first pixels. The rest
  // is not fetched.
  if (XGetWindowProperty(s.display, s.window, neticon, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // width, height, then the pixels: a whole icon of at least one pixel
    const long* words = reinterpret_cast<const long*>(data);
    // Xlib hands over format 32 items as longs, even where a long has 64 bits, hence the cast
    // above.
    if (type == XA_CARDINAL && format == 32 && count >= 3 && words[0] > 0 && words[1] > 0) icon = true;
    XFree(data);
  }
  return icon;
}

//--------------------------------------------------------------------------- input
void movepointer(xsession& s, int x, int y) {
  refreshwindow(s);
  int ox = 0, oy = 0;
  if (!windoworigin(s, ox, oy)) return;
  // XTest wants root coordinates: with the window's origin at (100, 50), a move to (20, 30) goes
  // to (120, 80).
  XTestFakeMotionEvent(s.display, DefaultScreen(s.display), ox + x, oy + y, CurrentTime);
  s.lastpointerx = x;
  s.lastpointery = y;
  seen(s);
}

// The click lands wherever the pointer is, so movepointer comes first. The button stays down until
// releasebutton.
void pressbutton(xsession& s, int button) {
  XTestFakeButtonEvent(s.display, static_cast<unsigned>(button), True, CurrentTime);
  seen(s);
}

void releasebutton(xsession& s, int button) {
  XTestFakeButtonEvent(s.display, static_cast<unsigned>(button), False, CurrentTime);
  seen(s);
}

// Sends the bare key without any modifier: a keysym that needs Shift arrives as the unshifted key.
// A keysym that the keyboard lacks has code 0, and nothing is sent.
void presskey(xsession& s, KeySym key) {
  KeyCode code = XKeysymToKeycode(s.display, key);
  if (!code) return;
  focuskeys(s);
  XTestFakeKeyEvent(s.display, code, True, CurrentTime);
  seen(s);
}

void releasekey(xsession& s, KeySym key) {
  KeyCode code = XKeysymToKeycode(s.display, key);
  if (!code) return;
  // The focus is looked up again because the press may have made the program replace its window.
  focuskeys(s);
  XTestFakeKeyEvent(s.display, code, False, CurrentTime);
  seen(s);
}

// presskey waits for two frames itself, so the key is down for that long plus holdms.
void tapkey(xsession& s, KeySym key, int holdms) {
  presskey(s, key);
  if (holdms > 0) pause(holdms);
  releasekey(s, key);
}

void betweenframes(xsession& s, const std::function<void()>& send) {
  auto* hold = const_cast<std::uint64_t*>(s.hold);
  if (!hold) {
    ADD_FAILURE() << "no frame shim to hold the program between frames";
    return;
  }
  // The hold is a small handshake: 1 asks for a stop, 2 is the answer that the program is stopped,
  // and 0 lets it run.
  __atomic_store_n(hold, 1, __ATOMIC_RELEASE);
  auto start = clocktype::now();
  while (__atomic_load_n(hold, __ATOMIC_ACQUIRE) != 2 && programrunning(s) && millisecondssince(start) < 10000)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::uint64_t asked = 1;  // still asking: not held, the ask is taken back
  // Tells the two cases apart in one atomic step: if the slot is still 1 it becomes 0 and the
  // program was not held; if it has become 2 the exchange fails, which means held. A separate read
  // and write could miss an answer that came between them.
  const bool held = !__atomic_compare_exchange_n(hold, &asked, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  if (!held && programrunning(s)) ADD_FAILURE() << "the program was not held between two frames";
  // Runs even if the hold failed, so the input still arrives, though perhaps spread over several
  // frames.
  send();
  XSync(s.display, False);
  pause(20);  // the server has sent the events on: they lie in the program's connection
  // The release must come before seen(), which waits for frames that a held program does not draw.
  __atomic_store_n(hold, 0, __ATOMIC_RELEASE);
  seen(s);
}

void instantkey(xsession& s, KeySym key, int taps) {
  KeyCode code = XKeysymToKeycode(s.display, key);
  if (!code) return;
  // The focus is moved before the hold, so that the hold covers the taps alone. Two taps go out as
  // down, up, down, up.
  focuskeys(s);
  betweenframes(s, [&] {
    for (int i = 0; i < taps; ++i) {
      XTestFakeKeyEvent(s.display, code, True, CurrentTime);
      XTestFakeKeyEvent(s.display, code, False, CurrentTime);
    }
  });
}

void instantclick(xsession& s, int button, int taps) {
  betweenframes(s, [&] {
    for (int i = 0; i < taps; ++i) {
      XTestFakeButtonEvent(s.display, static_cast<unsigned>(button), True, CurrentTime);
      XTestFakeButtonEvent(s.display, static_cast<unsigned>(button), False, CurrentTime);
    }
  });
}

// Does not wait for frames as the other input functions do, since the program is expected to end;
// waitforexit can follow.
void closewindow(xsession& s) {
  refreshwindow(s);
  if (!s.display || !s.window) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = s.window;
  event.xclient.message_type = XInternAtom(s.display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(s.display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask and no propagation the server sends the event to the client that created
  // the window.
  XSendEvent(s.display, s.window, False, NoEventMask, &event);
  // XSendEvent only queues the request; nothing later in this function would push it out.
  XFlush(s.display);
}

void pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

//--------------------------------------------------------------------------- output
xcapture capturewindow(xsession& s) {
  // Returns a capture of width 0 when there is no window, when it lies wholly off the screen or
  // when the image cannot be read.
  refreshwindow(s);
  xcapture c;
  XWindowAttributes a;
  int ox = 0, oy = 0;
  if (!windoworigin(s, ox, oy) || !XGetWindowAttributes(s.display, s.window, &a)) return c;
  // Read the screen, not the window, so that what counts is what is visible; clip to the screen.
  Window root = DefaultRootWindow(s.display);
  XWindowAttributes r;
  XGetWindowAttributes(s.display, root, &r);
  // Clips the window to the screen, as XGetImage fails for an area beyond the root. A window 640
  // wide at x = -10 is read from 0 to 630.
  int x0 = std::max(ox, 0), y0 = std::max(oy, 0);
  int x1 = std::min(ox + a.width, r.width), y1 = std::min(oy + a.height, r.height);
  if (x1 <= x0 || y1 <= y0) return c;
  XImage* image = XGetImage(s.display, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                            AllPlanes, ZPixmap);
  if (!image) return c;
  // The capture keeps the window's full size, so window coordinates fit it directly; parts off the
  // screen stay black.
  c.width = a.width;
  c.height = a.height;
  c.rgb.assign(static_cast<size_t>(c.width) * c.height * 3, '\0');
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      unsigned long value = XGetPixel(image, x - x0, y - y0);
      // x and y are screen positions: the image starts at (x0, y0), the capture at the window's
      // origin. For a window at x = -10, screen column 0 is image column 0 but capture column 10.
      size_t at = (static_cast<size_t>(y - oy) * c.width + (x - ox)) * 3;
      c.rgb[at] = static_cast<char>(channel(value, image->red_mask));
      c.rgb[at + 1] = static_cast<char>(channel(value, image->green_mask));
      c.rgb[at + 2] = static_cast<char>(channel(value, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return c;
}

bool waitforcapture(xsession& s, const std::function<bool(const xcapture&)>& test, int timeoutms, xcapture* last) {
  auto start = clocktype::now();
  xcapture c;
  bool accepted = false;
  do {
    c = capturewindow(s);
    // An empty capture is not passed to test, so test may count on pixels being there. The first
    // capture is judged even with a time limit of 0.
    accepted = c.width > 0 && test(c);
    if (!accepted) pause(15);
  } while (!accepted && millisecondssince(start) < timeoutms);
  if (last) *last = std::move(c);
  return accepted;
}

bool syncwithpointer(xsession& s, int x, int y, int timeoutms) {
  int oldx = s.syncx, oldy = s.syncy;
  // Each spot is checked in a 32 pixel box around it. From (100, 100) to (120, 110) the boxes
  // overlap and the new pointer would light the old one, so the old spot is then not checked. At
  // 34 pixels in either direction they are clear of each other.
  bool apart = oldx < 0 || std::abs(oldx - x) >= 34 || std::abs(oldy - y) >= 34;
  movepointer(s, x, y);
  bool seen = waitforcapture(
      s,
      [&](const xcapture& c) {
        bool here = c.countabove(x - 16, y - 16, x + 16, y + 16, 128) > 0;
        bool gone = oldx < 0 || !apart || c.countabove(oldx - 16, oldy - 16, oldx + 16, oldy + 16, 128) == 0;
        return here && gone;
      },
      timeoutms);
  // The spot is remembered only when the pointer was seen there, so after a timeout the next call
  // still compares with the last confirmed one.
  if (seen) {
    s.syncx = x;
    s.syncy = y;
  }
  return seen;
}

//--------------------------------------------------------------------------- message boxes
namespace {

Window findmessagebox(Display* display) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  // Looks at direct children of the root only, which keeps it cheap enough for seen() to call on
  // each turn of its loop.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    if (viewable(display, children[i]) && ismessagebox(display, children[i])) found = children[i];
  if (children) XFree(children);
  return found;
}

std::string textproperty(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // Accepts any property type but only 8-bit items, up to 4096 units of 32 bits, that is 16384
  // bytes.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  return text;
}

// Pixels of the box darker than its grey: its words and its button, drawn.
int inkedpixels(Display* display, Window window) {
  XWindowAttributes a = {};
  if (!XGetWindowAttributes(display, window, &a)) return 0;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) return 0;
  int dark = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if ((XGetPixel(image, x, y) & 0xFFFFFF) < 0x404040) dark++;
  XDestroyImage(image);
  return dark;
}

}  // namespace

bool answermessagebox(xsession& s, messagebox& box, KeySym key, int timeoutms) {
  // Cleared first, so after an early return answered is false and nothing is left from an earlier
  // box.
  box = {};
  if (!s.display) return false;
  // One time limit covers both waits, for the box to come and for it to go.
  auto start = clocktype::now();
  Window found = 0;
  while (!(found = findmessagebox(s.display))) {
    if (millisecondssince(start) > timeoutms) return false;
    pause(20);
  }
  pause(200);  // drawn
  box.title = windowname(s.display, found);
  box.words = textproperty(s.display, found, "_VANTOREL_MESSAGE");
  box.inked = inkedpixels(s.display, found);
  // The keys are sent directly and not through tapkey, which would move the focus to the program's
  // main window.
  XSetInputFocus(s.display, found, RevertToParent, CurrentTime);
  const KeyCode code = XKeysymToKeycode(s.display, key);
  XTestFakeKeyEvent(s.display, code, True, CurrentTime);
  XTestFakeKeyEvent(s.display, code, False, CurrentTime);
  XSync(s.display, False);
  // A box that is unmapped or destroyed both count as gone, as viewable gives false for either.
  while (viewable(s.display, found)) {
    if (millisecondssince(start) > timeoutms) return false;
    pause(20);
  }
  box.answered = true;
  return true;
}
