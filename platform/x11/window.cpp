// window.cpp: the window of the copy of a program that holds a settings file's lock (see
// platform/posix/instance.cpp), marked on X11 and brought to the front for a second copy.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/x11/xlib.h"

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
  const long key = static_cast<long>(heldsettingskey);
  auto* before = x->XSetErrorHandler(ignoreerror);
  x->XChangeProperty(display, window, x->XInternAtom(display, "_VANTOREL_SETTINGS", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*>(&key), 1);
  x->XSync(display, False);
  x->XSetErrorHandler(before);
  x->XCloseDisplay(display);
}

int showsettingswindow(const char* path) {
  const std::uint32_t key = settingskeyof(path);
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
