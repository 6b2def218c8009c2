// waylandsession.h: a private headless Wayland compositor (sway) for end-to-end tests, with a
// virtual keyboard and pointer of the harness's own and screenshots through grim.
//
// Typical use, beside an xsession that holds the program:
//   waylandsession w;
//   ASSERT_TRUE(startcompositor(w, true));      // true: with XWayland
//   runinsession(s, w, false);                  // false: a native Wayland client (no DISPLAY)
//   ASSERT_TRUE(stagefiles(s, {...}) && startprogram(s, "vantorel-setup", ""));
//   ASSERT_TRUE(waitforsurface(w, s, "Vantorel Setup"));
//   waylandkey(w, s, KEY_ESC, true);
//
// sway refuses to run as root: when the harness is root, the compositor and the program run as the
// unprivileged user 65534 with a private runtime folder and a home in the session's folder; the
// harness itself (root) may still connect to the compositor's sockets.
//
// Input is held back the same way as on X: after each event the compositor is asked to confirm it
// has taken it in (a round trip), and the call returns once the program has swapped two frames
// after that. The keyboard and the pointer are made when the compositor starts, so they exist
// long before the program draws its first frame (a key from a device that appeared a moment
// before can be lost).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "xsession.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

struct waylandsession {
  pid_t compositorpid = -1;
  pid_t cagepid = -1;      // cage inside the compositor, once startcage has started it
  uid_t user = 0;          // who runs the compositor and the programs; 0: this process's own user
  std::string folder;      // temporary: the runtime folder, the home, the configuration and the log
  std::string runtime;     // XDG_RUNTIME_DIR, mode 0700
  std::string home;        // HOME
  std::string socket;      // WAYLAND_DISPLAY, a name in runtime: sway's, or cage's once it runs
  std::string swaysocket;  // sway's own
  std::string ipc;         // SWAYSOCK, the compositor's command socket
  std::string xdisplay;    // DISPLAY of its XWayland server; empty without one
  int width = 0;           // the one output's size in pixels
  bool floatrule = true;   // set before startcompositor: sway's configuration floats "Vantorel Setup"
  int height = 0;

  wl_display* connection = nullptr;  // the harness's own client, for input
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;

  waylandsession() = default;
  waylandsession(const waylandsession&) = delete;
  waylandsession& operator=(const waylandsession&) = delete;
  ~waylandsession();  // disconnects, stops the compositor, removes the folder
};

// Starts sway headless with one output of width x height, windows titled "Vantorel Setup" floating
// (by a rule while w.floatrule) without borders at the output's top-left corner, XWayland when asked for; connected and
// with its virtual keyboard and pointer on return. The reason for a failure goes to the test's log.
bool startcompositor(waylandsession& w, bool xwayland, int width = 1024, int height = 768);
std::string compositorlog(const waylandsession& w);  // what sway (and cage) wrote so far

// Starts cage, a kiosk compositor, as a client of the running sway (started without XWayland): its
// one output is a window that fills sway's output, and the harness's keys and pointer reach cage
// through it, since cage offers no virtual devices of its own. From then on the programs s starts
// (runinsession) and the captures (grabscreen) are cage's, and output pixels are cage's. False
// with the reason in the test's log; skipped is for the caller to decide when cage is missing.
bool startcage(waylandsession& w);
bool haveprogram(const char* name);  // an executable of that name on /usr/bin:/bin

// Makes s start its programs inside the session: as its user, with its runtime folder and home,
// WAYLAND_DISPLAY set, and DISPLAY set to XWayland's (x11) or unset (native Wayland).
void runinsession(xsession& s, const waylandsession& w, bool x11);

// A command to the compositor (swaymsg arguments); its output, or empty with ok false on failure.
std::string swaymsg(const waylandsession& w, const std::vector<std::string>& arguments, bool* ok = nullptr);

// The compositor's own view of a window: its place and size on the output and how it is shown.
struct surfaceinfo {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;  // the window's content, in output pixels
  std::string shell;                        // "xdg_shell" (native Wayland) or "xwayland"
  bool floating = false;                    // floats over the tiles rather than filling one
  long pid = 0;
};
surfaceinfo findsurface(const waylandsession& w, const char* title);
// Waits for the program's window; checks, as waitforwindow does, the SDL library the run asks for.
bool waitforsurface(const waylandsession& w, xsession& s, const char* title, int timeoutms = 20000);

//--------------------------------------------------------------------------- input, in output pixels
// key is a Linux input key number (KEY_ESC, KEY_3, ... from <linux/input-event-codes.h>).
void waylandkey(waylandsession& w, xsession& s, unsigned key, bool down);
void waylandtap(waylandsession& w, xsession& s, unsigned key);  // down, seen, up, seen
void waylandmove(waylandsession& w, xsession& s, int x, int y);
void waylandbutton(waylandsession& w, xsession& s, bool down);  // the left button
void waylandclose(const waylandsession& w, const char* title);  // the compositor closes the window
// Another keyboard appears, as an on-screen keyboard or a typing tool brings one, beside the old
// one or in its place (replace: the old one goes); the keys from then on come from it.
bool addkeyboard(waylandsession& w, bool replace);

//--------------------------------------------------------------------------- output
xcapture grabscreen(const waylandsession& w, int x, int y, int width, int height);  // grim, that part of the output
bool waitforgrab(const waylandsession& w, int x, int y, int width, int height,
                 const std::function<bool(const xcapture&)>& test, int timeoutms = 10000, xcapture* last = nullptr);
