// xlib.h: the X library for the platform's X11 sources (xlib.cpp, window.cpp, message.cpp), and
// only for them: its macros (None, True, Status, Bool) stay out of the rest.
#pragma once
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

//--------------------------------------------------------------------------- the X library
// The calls of it the platform makes, each typed as the library's header declares it.
#define VANTOREL_XLIBCALLS(X)                                                                                          \
  X(XOpenDisplay)                                                                                                      \
  X(XCloseDisplay)                                                                                                     \
  X(XInternAtom)                                                                                                       \
  X(XChangeProperty)                                                                                                   \
  X(XGetWindowProperty)                                                                                                \
  X(XFree)                                                                                                             \
  X(XQueryTree)                                                                                                        \
  X(XSendEvent) X(XRaiseWindow) X(XMapRaised) X(XFlush) X(XSync) X(XDefaultScreen) X(XRootWindow) X(XBlackPixel)       \
      X(XWhitePixel) X(XDisplayWidth) X(XDisplayHeight) X(XCreateSimpleWindow) X(XDestroyWindow) X(XSelectInput)       \
          X(XStoreName) X(XSetWMProtocols) X(XSetWMNormalHints) X(XLoadQueryFont) X(XFreeFont) X(XCreateGC) X(XFreeGC) \
              X(XSetForeground) X(XSetFont) X(XFillRectangle) X(XDrawRectangle) X(XDrawString) X(XNextEvent)           \
                  X(XLookupString) X(XSetInputFocus) X(XAllocNamedColor) X(XDefaultColormap) X(XSetErrorHandler)       \
                      X(XTextWidth16) X(XDrawString16) X(XSetClassHint) X(XQueryKeymap) X(XkbSetDetectableAutoRepeat)
struct xlibcalls {
#define VANTOREL_FIELD(name) decltype(&::name) name;
  VANTOREL_XLIBCALLS(VANTOREL_FIELD)
#undef VANTOREL_FIELD
};
const xlibcalls* xlib();  // the X library's calls, loaded once; null where it cannot be loaded
Display* opendisplay();   // a connection of the platform's own to DISPLAY; null without one
