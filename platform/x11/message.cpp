// message.cpp: a message box of the platform's own on X11, for a line the player would otherwise
// not see: a program started from a desktop menu has no terminal, and its standard error goes to
// the session's journal. It is drawn with the X library alone, so it works under both SDL 1.2
// libraries (neither is used for it), on X11 and in a Wayland session through XWayland, and asks
// nothing of the desktop (no dialog tool, no toolkit). The box waits: Return, Enter, Escape,
// Space, a click on OK or closing it answers it.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix.h"
#include "platform/x11/xlib.h"

namespace {

constexpr int margin = 16, columns = 72, buttonwidth = 72, buttonheight = 26;

// The line in lines of at most columns characters, broken at spaces.
std::vector<std::u16string> wrapped(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.size(), start + columns);
    if (end < text.size()) {
      const size_t space = text.rfind(u' ', end);
      if (space != std::u16string::npos && space > start) end = space;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == u' ') start++;
  }
  return lines;
}

// UTF-8 as the characters of the Basic Multilingual Plane a font of ISO 10646 draws; any other
// character, or a byte of no UTF-8, as '?'.
std::u16string bmptext(const char* text) {
  std::u16string out;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at;) {
    unsigned c = *at, length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    for (unsigned i = 1; i < length; i++)
      if ((at[i] & 0xC0) != 0x80) length = 0;
    if (!length) {
      out += u'?';
      at++;
      continue;
    }
    unsigned value = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (unsigned i = 1; i < length; i++) value = value << 6 | (at[i] & 0x3F);
    out += static_cast<char16_t>(value);
    at += length;
  }
  return out;
}

std::vector<XChar2b> glyphs(const std::u16string& text) {
  std::vector<XChar2b> out;
  for (char16_t c : text) out.push_back({static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF)});
  return out;
}

struct box {
  const xlibcalls* x;
  Display* display;
  Window window;
  GC gc;
  XFontStruct* font;
  std::vector<std::u16string> lines;
  int width, height, lineheight;
  unsigned long ink, paper, accent;
};

int textwidth(const box& b, const std::u16string& text) {
  std::vector<XChar2b> g = glyphs(text);
  return b.x->XTextWidth16(b.font, g.data(), static_cast<int>(g.size()));
}

void drawtext(const box& b, int x, int y, const std::u16string& text) {
  std::vector<XChar2b> g = glyphs(text);
  b.x->XDrawString16(b.display, b.window, b.gc, x, y, g.data(), static_cast<int>(g.size()));
}

void buttonat(const box& b, int& x, int& y) {
  x = b.width - margin - buttonwidth;
  y = b.height - margin - buttonheight;
}

void drawbox(const box& b, telltype kind) {
  const xlibcalls& x = *b.x;
  x.XSetForeground(b.display, b.gc, b.paper);
  x.XFillRectangle(b.display, b.window, b.gc, 0, 0, static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
  x.XSetForeground(b.display, b.gc, b.accent);  // the kind, as an icon would say it: a bar down the left side
  x.XFillRectangle(b.display, b.window, b.gc, 0, 0, 6, static_cast<unsigned>(b.height));
  x.XSetForeground(b.display, b.gc, b.ink);
  int y = margin + b.font->ascent;
  drawtext(b, margin, y, kind == tellerror ? u"Error" : u"Warning");
  y += b.lineheight * 3 / 2;
  for (const auto& line : b.lines) {
    drawtext(b, margin, y, line);
    y += b.lineheight;
  }
  int bx = 0, by = 0;
  buttonat(b, bx, by);
  x.XDrawRectangle(b.display, b.window, b.gc, bx, by, buttonwidth, buttonheight);
  drawtext(b, bx + (buttonwidth - textwidth(b, u"OK")) / 2, by + (buttonheight + b.font->ascent) / 2 - 1, u"OK");
  x.XFlush(b.display);
}

unsigned long colour(const box& b, const char* name, unsigned long otherwise) {
  XColor shown{}, exact{};
  const int screen = b.x->XDefaultScreen(b.display);
  return b.x->XAllocNamedColor(b.display, b.x->XDefaultColormap(b.display, screen), name, &shown, &exact) ? shown.pixel
                                                                                                          : otherwise;
}

bool isdown(const char* keys, unsigned code) {
  return code < 256 && (keys[code / 8] >> (code % 8) & 1);
}

// Waits for the answer. A key already held down when the box came (the Escape that left the
// screen, held on) answers nothing, nor do its repeats: only a key pressed while the box is there.
void waitforanswer(box& b, telltype kind, Atom closing) {
  const xlibcalls& x = *b.x;
  char held[32] = {};
  x.XkbSetDetectableAutoRepeat(b.display, True, nullptr);  // a held key repeats its press alone
  for (;;) {
    XEvent event;
    x.XNextEvent(b.display, &event);
    if (event.type == Expose && event.xexpose.count == 0) drawbox(b, kind);
    if (event.type == MapNotify) {
      x.XQueryKeymap(b.display, held);
      x.XSetInputFocus(b.display, b.window, RevertToParent, CurrentTime);
    }
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == closing) return;
    if (event.type == KeyRelease && event.xkey.keycode < 256)
      held[event.xkey.keycode / 8] &= static_cast<char>(~(1 << (event.xkey.keycode % 8)));
    if (event.type == KeyPress && !isdown(held, event.xkey.keycode)) {
      KeySym key = 0;
      char text[8];
      x.XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
      if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) return;
    }
    if (event.type == ButtonRelease && event.xbutton.button == Button1) {
      int bx = 0, by = 0;
      buttonat(b, bx, by);
      if (event.xbutton.x >= bx && event.xbutton.x < bx + buttonwidth && event.xbutton.y >= by &&
          event.xbutton.y < by + buttonheight)
        return;
    }
  }
}

XFontStruct* loadfont(const xlibcalls& x, Display* display) {
  for (const char* name : {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
                           "-*-fixed-medium-r-*-*-13-*-*-*-*-*-iso10646-1", "fixed"})
    if (XFontStruct* font = x.XLoadQueryFont(display, name)) return font;
  return nullptr;
}

void setnames(const box& b, const char* caption, const char* line) {
  const xlibcalls& x = *b.x;
  x.XStoreName(b.display, b.window, caption);
  const Atom utf8 = x.XInternAtom(b.display, "UTF8_STRING", False);
  x.XChangeProperty(b.display, b.window, x.XInternAtom(b.display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption), static_cast<int>(strlen(caption)));
  // The words as text, for screen readers and whatever else reads a window's text.
  x.XChangeProperty(b.display, b.window, x.XInternAtom(b.display, "_VANTOREL_MESSAGE", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(line), static_cast<int>(strlen(line)));
  XClassHint hint = {const_cast<char*>("message"), const_cast<char*>("Vantorel")};
  x.XSetClassHint(b.display, b.window, &hint);
  Atom type = x.XInternAtom(b.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  x.XChangeProperty(b.display, b.window, x.XInternAtom(b.display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
}

// A box of the platform's own with the line and an OK button, titled caption, which waits for the
// player's answer: 1 shown and answered; 0 where none can be shown (no X display, no font).
int showmessagewindow(telltype kind, const char* caption, const char* line) {
  const xlibcalls* x = xlib();
  Display* display = opendisplay();
  if (!display) return 0;
  box b{x, display, 0, nullptr, loadfont(*x, display), wrapped(bmptext(line)), 0, 0, 0, 0, 0, 0};
  if (!b.font) {
    x->XCloseDisplay(display);
    return 0;
  }
  const int screen = x->XDefaultScreen(display);
  b.lineheight = b.font->ascent + b.font->descent + 2;
  int widest = textwidth(b, u"Warning");
  for (const auto& l : b.lines) widest = std::max(widest, textwidth(b, l));
  b.width = std::max(widest, 3 * buttonwidth) + 2 * margin;
  b.height = margin + b.lineheight * (static_cast<int>(b.lines.size()) + 2) + buttonheight + 2 * margin;
  b.ink = x->XBlackPixel(display, screen);
  b.paper = colour(b, "#f0f0f0", x->XWhitePixel(display, screen));
  b.accent = colour(b, kind == tellerror ? "#c01c28" : "#e5a50a", b.ink);
  const int left = std::max(0, (x->XDisplayWidth(display, screen) - b.width) / 2);
  const int top = std::max(0, (x->XDisplayHeight(display, screen) - b.height) / 2);
  b.window = x->XCreateSimpleWindow(display, x->XRootWindow(display, screen), left, top, static_cast<unsigned>(b.width),
                                    static_cast<unsigned>(b.height), 1, b.ink, b.paper);
  setnames(b, caption, line);
  XSizeHints size{};
  size.flags = PPosition | PMinSize | PMaxSize;
  size.x = left;
  size.y = top;
  size.min_width = size.max_width = b.width;
  size.min_height = size.max_height = b.height;
  x->XSetWMNormalHints(display, b.window, &size);
  Atom closing = x->XInternAtom(display, "WM_DELETE_WINDOW", False);
  x->XSetWMProtocols(display, b.window, &closing, 1);
  x->XSelectInput(display, b.window,
                  ExposureMask | KeyPressMask | KeyReleaseMask | ButtonReleaseMask | StructureNotifyMask);
  b.gc = x->XCreateGC(display, b.window, 0, nullptr);
  x->XSetFont(display, b.gc, b.font->fid);
  x->XMapRaised(display, b.window);
  waitforanswer(b, kind, closing);
  x->XFreeGC(display, b.gc);
  x->XDestroyWindow(display, b.window);
  x->XFreeFont(display, b.font);
  x->XCloseDisplay(display);
  return 1;
}

}  // namespace

void tellinwindows(const char* caption) {
  tellcaption = caption ? caption : "";
  tellinbox = showmessagewindow;
}
