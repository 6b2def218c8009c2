// xlib.cpp: the X library, loaded when a program first needs it, for what SDL does not do: mark
// and raise a window, show a message box. It is not linked: a system without it (a console, a
// Wayland desktop without XWayland) runs the programs all the same, and the framework asks no
// more of those who build on it than SDL does.
#include "platform/x11/xlib.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

xlibcalls loaded;
int tried = 0;

template <class F>
bool take(void* library, const char* name, F& call) {
  call = reinterpret_cast<F>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace

const xlibcalls* xlib() {
  if (tried) return loaded.XOpenDisplay ? &loaded : nullptr;
  tried = 1;
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  xlibcalls calls{};
  bool all = true;
#define VANTOREL_TAKE(name) all = take(library, #name, calls.name) && all;
  VANTOREL_XLIBCALLS(VANTOREL_TAKE)
#undef VANTOREL_TAKE
  if (!all) return nullptr;
  loaded = calls;
  return &loaded;
}

Display* opendisplay() {
  const xlibcalls* x = xlib();
  const char* name = getenv("DISPLAY");
  return x && name && *name ? x->XOpenDisplay(name) : nullptr;
}
