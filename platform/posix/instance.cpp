// instance.cpp: one copy of a program at a time on one settings file, on POSIX desktops: the lock
// on the file's folder, and the window of the copy that holds it marked and brought to the front
// on X11.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/xlib.h"

namespace {

int lockheld = -1;              // the folder's descriptor while its lock is held
std::uint32_t settingskey = 0;  // of the file the lock is for, for the window's mark

// The folder that holds the file at path, links followed (a link to a file elsewhere is locked
// where that file is), and the file's whole path in it; empty when the folder is not there.
std::string settingsfolder(const char* path, std::string& whole) {
  whole = absolutepath(path);
  if (whole.empty()) {
    const std::string name = path;
    const size_t slash = name.rfind('/');
    const std::string folder = absolutepath(slash == std::string::npos ? "." : name.substr(0, slash + 1).c_str());
    if (folder.empty()) return {};
    whole = folder + (folder == "/" ? "" : "/") + name.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  const size_t slash = whole.rfind('/');
  return slash == 0 ? "/" : whole.substr(0, slash);
}

std::uint32_t keyof(const std::string& whole) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : whole) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

// A folder is opened for reading by anyone who may list it, whoever owns it, and flock takes no
// write right: two players of a shared game folder see each other's lock, and nothing of the
// settings file's own access changes.
int holdsettingslock(const char* path) {
  std::string whole;
  const std::string folder = settingsfolder(path, whole);
  settingskey = keyof(whole);
  const int fd = folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (lockheld >= 0) close(lockheld);
    lockheld = fd;
    return 1;
  }
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? 0 : 1;
}

namespace {

// The top-level windows of the display, and the windows a window manager's frames hold.
template <class F>
void eachclientwindow(const xlibcalls& x, Display* display, F&& visit) {
  Window root = x.XRootWindow(display, x.XDefaultScreen(display)), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!x.XQueryTree(display, root, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; i++) {
    visit(children[i]);
    Window* inner = nullptr;
    unsigned innercount = 0;
    Window r = 0, p = 0;
    if (x.XQueryTree(display, children[i], &r, &p, &inner, &innercount)) {
      for (unsigned k = 0; k < innercount; k++) visit(inner[k]);
      if (inner) x.XFree(inner);
    }
  }
  if (children) x.XFree(children);
}

bool markedwith(const xlibcalls& x, Display* display, Window window, Atom mark, std::uint32_t key) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.XGetWindowProperty(display, window, mark, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
      Success)
    return false;
  const bool same =
      data && format == 32 && items == 1 && static_cast<std::uint32_t>(*reinterpret_cast<long*>(data)) == key;
  if (data) x.XFree(data);
  return same;
}

// The window manager is asked to activate it (as a pager asks, which focus-stealing rules let
// through where they let anything); without one the window is raised directly.
void activate(const xlibcalls& x, Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager
  event.xclient.data.l[1] = CurrentTime;
  const Window root = x.XRootWindow(display, x.XDefaultScreen(display));
  x.XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  x.XMapRaised(display, window);
  x.XRaiseWindow(display, window);
}

}  // namespace

namespace {

int ignoreerror(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

// On the program's own connection: SDL's stays SDL's. A window gone meanwhile only fails the mark,
// whose error is passed over (Xlib's handler is the process's, so it is put back at once).
void marksettingswindow() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return;
  const Window window = info.info.x11.wmwindow ? info.info.x11.wmwindow : info.info.x11.window;  // sdl12-compat: one
  const xlibcalls* x = xlib();
  Display* display = window ? opendisplay() : nullptr;
  if (!display) return;
  const long key = static_cast<long>(settingskey);
  auto* before = x->XSetErrorHandler(ignoreerror);
  x->XChangeProperty(display, window, x->XInternAtom(display, "_VANTOREL_SETTINGS", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*>(&key), 1);
  x->XSync(display, False);
  x->XSetErrorHandler(before);
  x->XCloseDisplay(display);
}

int showsettingswindow(const char* path) {
  std::string whole;
  settingsfolder(path, whole);
  const std::uint32_t key = keyof(whole);
  const xlibcalls* x = xlib();
  Display* display = opendisplay();
  if (!display) return 0;
  const Atom mark = x->XInternAtom(display, "_VANTOREL_SETTINGS", True);
  auto* before = x->XSetErrorHandler(ignoreerror);  // a window may go while it is looked at
  int found = 0;
  if (mark != None)
    eachclientwindow(*x, display, [&](Window window) {
      if (!found && markedwith(*x, display, window, mark, key)) {
        activate(*x, display, window);
        found = 1;
      }
    });
  x->XSync(display, False);
  x->XSetErrorHandler(before);
  x->XCloseDisplay(display);
  return found;
}
