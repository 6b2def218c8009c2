// xsession.h: a private X server, a program started under it, XTest input and screen captures
// for end-to-end tests.
//
// Typical use:
//   xsession s;
//   ASSERT_TRUE(startxserver(s));
//   ASSERT_TRUE(stagefiles(s, {"vantorel-setup", "font.bmp", "vtl.bmp"}));
//   ASSERT_TRUE(startprogram(s, "vantorel-setup"));
//   ASSERT_TRUE(waitforwindow(s, "Vantorel Setup"));
//   tapkey(s, XK_Escape);
//   ASSERT_TRUE(waitforexit(s));
//   EXPECT_EQ(s.status, 0);
// Everything the session started is stopped, and its folders removed, when it goes out of scope.
//
// Input is never lost between frames: the program runs with the frame shim preloaded, which counts
// its buffer swaps, and every key, button and pointer event is held back from the next one until
// the program has swapped two frames after the X server took it in (or has ended). The first of
// those frames may have read its input just before the event came; the second read it after.
// Keys go to the window the program selects key presses on, found afresh each time, since SDL may
// replace its windows when it sets a video mode again.
//
// Taps are sent the other way too, as fast fingers, automation and remote desktops send them: with
// instantkey and instantclick the press and its release (and a second tap) reach the program
// together between two of its frames, which the frame shim holds apart while they are sent.
#pragma once
#include <gtest/gtest.h>
// Xlib after the test framework, whose names its macros would shadow.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

//--------------------------------------------------------------------------- screen captures
struct xcapture {
  int width = 0;  // 0: nothing captured
  int height = 0;
  std::string rgb;  // 3 bytes a pixel (red, green, blue), top row first

  const unsigned char* pixel(int x, int y) const {  // x from the left, y from the top
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
  int brightest(int x0, int y0, int x1, int y1) const;  // highest component inside [x0,x1) x [y0,y1), clipped
  int countabove(int x0, int y0, int x1, int y1, int level) const;  // pixels with a component above level
  bool writeppm(const std::string& path) const;                     // binary P6
};

//--------------------------------------------------------------------------- the session
struct xsession {
  pid_t serverpid = -1;        // the private Xvfb
  int number = -1;             // its display number, DISPLAY=":number"
  Display* display = nullptr;  // our own connection to it
  std::string folder;          // temporary folder holding the program and its data files
  std::string logfolder;       // temporary folder holding the program's stdout.txt and stderr.txt; its cwd
  pid_t programpid = -1;       // the program while it runs
  int status = -1;             // its exit status once ended; 128 + signal when killed
  int endsignal = 0;           // the signal that ended it, 0 when it exited (by exit(128 + n) too)
  Window window = 0;           // its top-level window, once found
  int lastpointerx = -1;       // last position given to movepointer, window coordinates
  int lastpointery = -1;
  int syncx = -1;  // where syncwithpointer last saw the pointer
  int syncy = -1;
  long filelimit = 0;  // > 0: the program's files are cut at this many bytes and writes past it fail (a full disk)
  std::string screen = "1024x768x24";  // the Xvfb screen startxserver asks for
  bool withoutgl = false;              // startxserver leaves out GLX: no OpenGL window opens
  // Set in the program's environment after DISPLAY, in order; an empty value unsets the name.
  std::vector<std::pair<std::string, std::string>> environment;
  // Nonzero while the harness runs as root: the program runs as this user and group (the number
  // for both, no other groups), and its folders and swap counter are handed to it.
  uid_t user = 0;
  std::string title;  // the window's title, to find it again when it is replaced
  // The program's swap count, heap bytes and sleep asked for, from the frame shim.
  const volatile std::uint64_t* swaps = nullptr;
  volatile std::uint64_t* hold = nullptr;  // the frame shim's hold between frames, after those three

  xsession() = default;
  xsession(const xsession&) = delete;
  xsession& operator=(const xsession&) = delete;
  ~xsession();  // kills what still runs, closes the connection, removes the folders
};

std::string builddir();  // VANTOREL_BUILD_DIR, else the build root the tests were configured in (process.cpp)

bool startxserver(xsession& s);  // Xvfb -noreset with s.screen, on a free display; connected on return
bool stagefiles(xsession& s, std::initializer_list<std::string> names);  // copies build-root files into s.folder
std::string stagedfile(const xsession& s, const std::string& name);      // path of a file in s.folder

// Starts s.folder/program with its working directory set to s.logfolder (the program must find its
// files itself), the frame shim preloaded and DISPLAY set to the session's server, or to display
// when given (an empty display: DISPLAY and WAYLAND_DISPLAY unset).
bool startprogram(xsession& s, const std::string& program, const char* display = nullptr);
// All of it: the server, the named build-root files staged, prepare run on the staged folder (old
// settings, a folder in the way, a link), the program started and its window found.
bool startstaged(xsession& s, std::initializer_list<std::string> files, const std::string& program, const char* title,
                 const std::function<void(xsession&)>& prepare = {});
bool waitforexit(xsession& s, int timeoutms = 20000);  // sets s.status; kills the program on timeout
bool programrunning(const xsession& s);                // started and not ended yet
bool endswithin(const xsession& s, int ms);            // has ended, or does within ms; it is not stopped
std::string programoutput(const xsession& s);          // what it wrote to stdout so far
std::string programerrors(const xsession& s);          // what it wrote to stderr so far

// Waits for a viewable top-level window with this WM_NAME or _NET_WM_NAME, gives it the input focus
// and stores it in s.window. It also checks that the program runs on the SDL library the run asks
// for (VANTOREL_E2E_SDL: "sdl12-compat" or "classic"; unset, either).
bool waitforwindow(xsession& s, const char* title, int timeoutms = 20000);
std::string sdllibrary(const xsession& s);  // "sdl12-compat", "classic" or "" (none mapped), from /proc/PID/maps
long long swapcount(const xsession& s);     // buffer swaps the program has done; -1 when not counted
long long heapinuse(const xsession& s);     // bytes the program holds from malloc, at a recent swap; -1: none yet
// Milliseconds the program's frame loop has asked SDL_Delay to sleep since its first swap; -1 when not counted.
long long delayrequested(const xsession& s);
// Waits until the program has swapped frames more frames from now on, or has ended.
bool waitforswaps(xsession& s, long long frames, int timeoutms = 10000);
std::string windowtitle(const xsession& s);  // WM_NAME of s.window
bool windowhasicon(const xsession& s);       // s.window has an icon: a hinted pixmap or _NET_WM_ICON pixels

//--------------------------------------------------------------------------- input, in window coordinates
// Each returns once the program has seen the event (two swaps later) or has ended.
void movepointer(xsession& s, int x, int y);
void pressbutton(xsession& s, int button = 1);
void releasebutton(xsession& s, int button = 1);
void presskey(xsession& s, KeySym key);
void releasekey(xsession& s, KeySym key);
void tapkey(xsession& s, KeySym key, int holdms = 0);  // down, seen and held at least holdms, up, seen
// Runs send while the program is held after a swap, before its next frame reads any input, so that
// everything sent reaches that frame at once; returns once the program has drawn two frames after it.
void betweenframes(xsession& s, const std::function<void()>& send);
void instantkey(xsession& s, KeySym key, int taps = 1);        // down and up, taps times, between two frames
void instantclick(xsession& s, int button = 1, int taps = 1);  // pressed and released, likewise
void closewindow(xsession& s);                                 // WM_DELETE_WINDOW, as a window manager sends it
void pause(int ms);

//--------------------------------------------------------------------------- output
xcapture capturewindow(xsession& s);  // the window's pixels as they are on screen
// Captures until test accepts a capture or the time is up; the last capture is kept in last.
bool waitforcapture(xsession& s, const std::function<bool(const xcapture&)>& test, int timeoutms = 10000,
                    xcapture* last = nullptr);
// For programs that draw their own 32x32 pointer centred on the mouse: moves the pointer to (x, y),
// which must lie in an empty part of the window at least 34 pixels from the spot of the previous call,
// and waits until a frame shows it there and no longer at that spot. Every input sent before has then
// been taken in by the program.
bool syncwithpointer(xsession& s, int x, int y, int timeoutms = 10000);

//--------------------------------------------------------------------------- message boxes
// What the program showed in a message box of its own (where standard error is no terminal).
struct messagebox {
  std::string title;      // as its window's
  std::string words;      // the line, as the box holds it as text
  int inked = 0;          // pixels drawn dark in it: its words and button
  bool answered = false;  // gone once the key was pressed
};
// Waits for the program's message box, reads it, and answers it with key (pressed and released
// while the box has the keyboard, as a player's key is): true once it is gone.
bool answermessagebox(xsession& s, messagebox& box, KeySym key = XK_Return, int timeoutms = 20000);
