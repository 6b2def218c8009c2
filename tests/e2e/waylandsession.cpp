// waylandsession.cpp: headless sway, the harness's virtual keyboard and pointer, grim captures.
#include "waylandsession.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "asuser.h"
#include "process.h"
#include "tempfolder.h"
#include "virtualkeyboard-client.h"
#include "virtualpointer-client.h"

namespace fs = std::filesystem;

namespace {

using clocktype = std::chrono::steady_clock;

// Runs a private headless sway, with cage inside it on request, and drives and observes a test
// program there. startcompositor makes the session folder, forks sway, polls for its sockets and
// connects as a client owning a virtual keyboard and pointer; startcage may follow, then
// runinsession passes the socket and folders to the xsession that starts the program. Input
// functions send an event and wait in seenby for new frames, while findsurface reads sway's JSON
// tree and grabscreen runs grim. The shared waylandsession holds it all, and its socket field
// decides which compositor programs and captures reach.
long long millisecondssince(clocktype::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clocktype::now() - start).count();
}

// Wayland event times are 32-bit milliseconds with no fixed starting point, so the steady clock
// serves. The cast drops the high bits: the value wraps to 0 after 2^32 ms, about 49.7 days.
unsigned eventtime() {
  return static_cast<unsigned>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clocktype::now().time_since_epoch()).count());
}

//--------------------------------------------------------------------------- the compositor
std::string configuration(const waylandsession& w, bool xwayland) {
  std::string c;
  c += xwayland ? "xwayland enable\n" : "xwayland disable\n";
  // With the default size this gives: output HEADLESS-1 resolution 1024x768 position 0 0. The
  // pointer's extents in waylandmove rely on the same width and height.
  c += "output HEADLESS-1 resolution " + std::to_string(w.width) + "x" + std::to_string(w.height) + " position 0 0\n";
  c += "default_border none\ndefault_floating_border none\nfocus_follows_mouse no\n";
  if (w.floatrule) c += "for_window [title=\"^Vantorel Setup$\"] floating enable, border none, move position 0 0\n";
  // XWayland's display number is the compositor's to choose: it tells its children.
  if (xwayland)
    c += "exec sh -c 'printf \"%s\\n\" \"$DISPLAY\" > " + w.folder + "/xdisplay.new && mv " + w.folder +
         "/xdisplay.new " + w.folder + "/xdisplay'\n";
  return c;
}

// A child of the session: its output in the log of that name in the session folder, nothing to
// read, and an environment of the session's home and runtime folder and the system's PATH alone,
// for the caller to add to. Returns the child's pid to the parent and 0 to the child.
pid_t forkchild(const waylandsession& w, const char* logname) {
  const std::string log = w.folder + "/" + logname;
  pid_t pid = fork();
  // A failed fork leaves here too, with -1 as the pid; compositorrunning then reports that nothing
  // runs.
  if (pid != 0) return pid;
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int quiet = open("/dev/null", O_RDONLY);
  if (out < 0 || quiet < 0) _exit(126);
  dup2(quiet, 0);
  dup2(out, 1);
  dup2(out, 2);
  // Without this the harness's own DISPLAY or WAYLAND_DISPLAY would leak into the compositor.
  // Callers must set their variables after forkchild has returned 0, or they would be lost here.
  clearenv();
  setenv("HOME", w.home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", w.runtime.c_str(), 1);
  setenv("PATH", "/usr/bin:/bin", 1);
  return 0;
}

// In the child, just before it runs its program: the session's user, when it has one, and an end
// with the test.
void childasuser(const waylandsession& w) {
  // The user changes last: once setuid has given up root, setgroups and setgid would be refused.
  // Any failure ends the child with 125 rather than running the program as root.
  if (w.user && (setgroups(0, nullptr) != 0 || setgid(w.user) != 0 || setuid(w.user) != 0)) _exit(125);
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // after the change of user, which clears it
}

// Only the parent returns from here. The child becomes sway or ends with 127, and must not fall
// back into the test's own code.
void startsway(waylandsession& w, const std::string& config) {
  pid_t pid = forkchild(w, "sway.log");
  if (pid != 0) {
    w.compositorpid = pid;
    return;
  }
  // Needs no screen, GPU or input device: the outputs exist in memory, pixman draws in software,
  // and wlroots accepts an empty list of libinput devices.
  setenv("WLR_BACKENDS", "headless", 1);
  setenv("WLR_RENDERER", "pixman", 1);
  setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
  childasuser(w);
  execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The compositor's sockets in its runtime folder, once it has made them.
void findsockets(waylandsession& w) {
  std::error_code error;
  // With the error_code a folder that cannot be read yields no entries instead of an exception,
  // and the caller simply polls again.
  for (const auto& entry : fs::directory_iterator(w.runtime, error)) {
    const std::string name = entry.path().filename().string();
    // libwayland keeps a lock file beside its display socket, such as wayland-1.lock beside
    // wayland-1, whose name would pass the prefix test below.
    if (!entry.is_socket(error)) continue;
    if (name.rfind("wayland-", 0) == 0) w.socket = name;
    if (name.rfind("sway-ipc.", 0) == 0) w.ipc = entry.path().string();
  }
}

bool compositorrunning(const waylandsession& w) {
  // waitpid gives 0 while the child lives. The call that first sees it ended also collects it, and
  // later calls give -1, which counts as not running as well.
  return w.compositorpid > 0 && waitpid(w.compositorpid, nullptr, WNOHANG) == 0;
}

// cage runs one application and ends with it; its application here only waits for cage to end
// (tail polls its parent), so that nothing outlives the session.
void startcageprocess(waylandsession& w) {
  pid_t pid = forkchild(w, "cage.log");
  if (pid != 0) {
    w.cagepid = pid;
    return;
  }
  // cage is a client of sway here, so it gets swaysocket, which keeps sway's name when w.socket
  // moves on to cage's.
  setenv("WAYLAND_DISPLAY", w.swaysocket.c_str(), 1);
  setenv("WLR_BACKENDS", "wayland", 1);
  setenv("WLR_RENDERER", "pixman", 1);
  childasuser(w);
  execlp("cage", "cage", "--", "sh", "-c", "exec tail --pid=$PPID -f /dev/null", static_cast<char*>(nullptr));
  _exit(127);
}

// Asks with SIGTERM, polls every 10 ms and turns to SIGKILL after 3 s, so the wait is bounded; the
// killed child is still collected and leaves no zombie. pid must be positive, since kill takes 0
// and -1 for whole groups of processes.
void stopprocess(pid_t pid) {
  kill(pid, SIGTERM);
  auto start = clocktype::now();
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (millisecondssince(start) > 3000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

//--------------------------------------------------------------------------- the harness's client
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& w = *static_cast<waylandsession*>(data);
  // Called for each global during the round trip in connectinput. The first seat is kept, and an
  // interface the compositor does not offer leaves its pointer null, which connectinput tests.
  if (!strcmp(interface, wl_seat_interface.name) && !w.seat)
    w.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
    w.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
    w.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

// Nothing here follows removed globals, but the entry must exist: libwayland aborts when an event
// meets a null listener function.
void withdrawn(void*, wl_registry*, uint32_t) {}

// libwayland keeps the address of the listener rather than a copy, so it has to outlive the
// registry.
constexpr wl_registry_listener registrylistener = {announced, withdrawn};

// A US keymap, handed to the compositor in a memory file.
bool sendkeymap(waylandsession& w) {
  // Needs w.keyboard and must run before the first key on it, because the protocol refuses keys
  // from a virtual keyboard without a keymap. Each failed step falls through to the releases below
  // with sent still false.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return false;
  xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  bool sent = false;
  if (text) {
    // The terminating NUL counts as part of the keymap's size, as readers of the XKB v1 format
    // expect.
    const size_t size = strlen(text) + 1;
    int fd = memfd_create("vantorel-keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(w.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
      // Sending alone proves nothing; the round trip returns a negative value when the connection
      // has failed or the compositor has raised a protocol error.
      sent = wl_display_roundtrip(w.connection) >= 0;
    }
    if (fd >= 0) close(fd);
    free(text);
  }
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return sent;
}

bool connectinput(waylandsession& w) {
  // An absolute path makes libwayland ignore the harness's own XDG_RUNTIME_DIR, which is not the
  // session's.
  w.connection = wl_display_connect((w.runtime + "/" + w.socket).c_str());
  if (!w.connection) return false;
  w.registry = wl_display_get_registry(w.connection);
  // announced receives this address of w, so w must stay in place as long as the connection lives.
  wl_registry_add_listener(w.registry, &registrylistener, &w);
  // The registry sends its existing globals ahead of the round trip's answer, so the three
  // pointers are settled when they are tested.
  if (wl_display_roundtrip(w.connection) < 0 || !w.seat || !w.keyboards || !w.pointers) return false;
  w.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(w.keyboards, w.seat);
  w.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(w.pointers, w.seat);
  return sendkeymap(w);
}

}  // namespace

// The new keyboard gets its keymap before the old one goes, so the seat is not left without a
// keyboard in between. With replace false the old device stays until the connection closes,
// although w no longer refers to it.
bool addkeyboard(waylandsession& w, bool replace) {
  zwp_virtual_keyboard_v1* old = w.keyboard;
  w.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(w.keyboards, w.seat);
  const bool sent = sendkeymap(w);
  if (old && replace) zwp_virtual_keyboard_v1_destroy(old);
  return sent && wl_display_roundtrip(w.connection) >= 0;
}

namespace {

// Returns once the compositor has handled what was sent and the program has drawn two frames
// after that, or has ended.
void seenby(waylandsession& w, xsession& s) {
  // The round trip has to come first: waitforswaps counts from the swaps at its own call, and
  // started earlier it could accept frames drawn before the event arrived. Failures are recorded
  // without ending the test.
  if (wl_display_roundtrip(w.connection) < 0) ADD_FAILURE() << "the compositor dropped the harness's connection";
  if (!waitforswaps(s, 2)) ADD_FAILURE() << "the program drew no frames after the input; " << swapcount(s) << " so far";
}

//--------------------------------------------------------------------------- sway's window tree
// The number after "key": at or after from; 0 when missing.
long numberafter(const std::string& text, size_t from, const char* key) {
  // For pid the pattern is "pid": and a space, 3 + 4 = 7 characters, so atol starts at the value
  // and stops at the first character that is no digit.
  size_t at = text.find(std::string("\"") + key + "\": ", from);
  return at == std::string::npos ? 0 : atol(text.c_str() + at + strlen(key) + 4);
}

std::string stringafter(const std::string& text, size_t from, const char* key) {
  // The value's opening quote belongs to the pattern, so a null or a number is passed over and a
  // later field of the same name can match. Escapes inside the value are not decoded.
  const std::string field = std::string("\"") + key + "\": \"";
  size_t at = text.find(field, from);
  if (at == std::string::npos) return "";
  at += field.size();
  return text.substr(at, text.find('"', at) - at);
}

// A P6 file with the largest value 255.
xcapture readppm(const std::string& bytes) {
  // Stays empty, with width 0, on each early return; callers take width 0 to mean that there is no
  // picture.
  xcapture c;
  size_t at = 0;
  // Skips white space, then returns the characters up to the next white space and leaves at behind
  // them. At the end of the data it returns an empty string.
  auto field = [&]() {
    while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    size_t start = at;
    while (at < bytes.size() && !isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  if (field() != "P6") return c;
  // The order matters, as each call moves at forward: the first number in the header is the width,
  // the second the height.
  const int width = atoi(field().c_str()), height = atoi(field().c_str());
  if (field() != "255" || width <= 0 || height <= 0) return c;
  ++at;  // the one white space before the pixels
  // Three bytes a pixel, so 4 x 2 pixels need 24. The cast comes first to form the product in
  // size_t instead of int.
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (bytes.size() - at < size) return c;
  c.width = width;
  c.height = height;
  c.rgb = bytes.substr(at, size);
  return c;
}

}  // namespace

// Proxies go before their connection, cage before the sway it is a client of, and the folder last,
// when neither writes there any more. The tests let a session that only half started end the same
// way.
waylandsession::~waylandsession() {
  if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
  if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (connection) wl_display_disconnect(connection);
  if (cagepid > 0) stopprocess(cagepid);
  if (compositorpid > 0) stopprocess(compositorpid);
  std::error_code ignored;
  if (!folder.empty() && !getenv("VANTOREL_KEEP_E2E")) fs::remove_all(folder, ignored);
}

// Each failure is recorded and turned into false by the comma operator. Whatever was started by
// then stays recorded in w, and the destructor ends it.
bool startcompositor(waylandsession& w, bool xwayland, int width, int height) {
  std::string templ = fs::temp_directory_path().string() + "/vantorel-wayland-XXXXXX";
  // mkdtemp replaces the six X in place, so templ holds the real name afterwards.
  if (!mkdtemp(templ.data())) return ADD_FAILURE() << "cannot make the session's folder", false;
  w.folder = templ;
  w.runtime = w.folder + "/runtime";
  w.home = w.folder + "/home";
  w.width = width;
  w.height = height;
  w.user = geteuid() == 0 ? unprivilegeduid : 0;
  const std::string config = w.folder + "/config";
  writewholefile(config, configuration(w, xwayland));
  if (mkdir(w.runtime.c_str(), 0700) != 0 || mkdir(w.home.c_str(), 0700) != 0)
    return ADD_FAILURE() << "cannot make the runtime folder and home", false;
  // mkdtemp creates the folder with mode 0700; this lets other users enter it, while the runtime
  // folder below keeps 0700.
  chmod(w.folder.c_str(), 0755);
  // Done before sway starts, because as this user it must create its sockets in the runtime folder
  // and the xdisplay file in the session folder.
  if (w.user) {
    for (const std::string& path : {w.folder, w.runtime, w.home, config})
      if (chown(path.c_str(), w.user, unprivilegedgid) != 0) return ADD_FAILURE() << "cannot chown " << path, false;
  }
  startsway(w, config);
  auto start = clocktype::now();
  // The configuration writes xdisplay.new and renames it, so this file appears with its content
  // complete, and waiting for it to exist is enough.
  const std::string xfile = w.folder + "/xdisplay";
  for (;;) {
    findsockets(w);
    bool ready = !w.socket.empty() && !w.ipc.empty() && (!xwayland || fs::exists(xfile));
    if (ready) break;
    if (!compositorrunning(w)) return ADD_FAILURE() << "sway ended: " << compositorlog(w), false;
    if (millisecondssince(start) > 20000) return ADD_FAILURE() << "sway made no sockets: " << compositorlog(w), false;
    pause(20);
  }
  if (xwayland) {
    // The shell ended the name with a newline: ":1\n" becomes ":1" here.
    std::string display = readwholefile(xfile);
    while (!display.empty() && display.back() == '\n') display.pop_back();
    if (display.empty()) return ADD_FAILURE() << "sway names no XWayland display: " << compositorlog(w), false;
    w.xdisplay = display;
  }
  // Remembered so that startcage can tell cage's socket from this one.
  w.swaysocket = w.socket;
  if (!connectinput(w))
    return ADD_FAILURE() << "no virtual keyboard and pointer from the compositor: " << compositorlog(w), false;
  // A socket file can exist before anything answers on it, so one harmless request proves that the
  // command channel works.
  bool answered = false;
  swaymsg(w, {"-t", "get_version"}, &answered);
  if (!answered) return ADD_FAILURE() << "sway does not answer on " << w.ipc, false;
  return true;
}

std::string compositorlog(const waylandsession& w) {
  std::string log = readwholefile(w.folder + "/sway.log");
  if (w.cagepid > 0) log += "\ncage: " + readwholefile(w.folder + "/cage.log");
  return log;
}

// Searches the same two folders that forkchild puts on the children's PATH.
bool haveprogram(const char* name) {
  for (const char* folder : {"/usr/bin/", "/bin/"})
    if (access((std::string(folder) + name).c_str(), X_OK) == 0) return true;
  return false;
}

bool startcage(waylandsession& w) {
  startcageprocess(w);
  auto start = clocktype::now();
  std::error_code error;
  for (;;) {
    for (const auto& entry : fs::directory_iterator(w.runtime, error)) {
      const std::string name = entry.path().filename().string();
      // Both compositors share the runtime folder, so a wayland- socket with a name other than
      // sway's is taken for cage's.
      if (entry.is_socket(error) && name.rfind("wayland-", 0) == 0 && name != w.swaysocket) w.socket = name;
    }
    if (w.socket != w.swaysocket) break;
    if (waitpid(w.cagepid, nullptr, WNOHANG) != 0) {
      // That waitpid has collected the child, and its pid may be reused; -1 keeps the destructor
      // from signalling it.
      w.cagepid = -1;
      return ADD_FAILURE() << "cage ended: " << readwholefile(w.folder + "/cage.log"), false;
    }
    if (millisecondssince(start) > 20000) return ADD_FAILURE() << "cage made no socket: " << compositorlog(w), false;
    pause(20);
  }
  // Its output window has been shown and focused once sway lists it.
  while (swaymsg(w, {"-t", "get_tree"}).find("\"app_id\": \"wlroots\"") == std::string::npos) {
    // start is not reset, so the 20 s cover the socket and the window together.
    if (millisecondssince(start) > 20000)
      return ADD_FAILURE() << "cage shows no window in sway: " << compositorlog(w), false;
    pause(20);
  }
  return true;
}

void runinsession(xsession& s, const waylandsession& w, bool x11) {
  // Call this after startcage when cage is used, since w.socket is read now. The assignment
  // replaces the whole environment list, and startprogram unsets a variable whose value is empty,
  // such as DISPLAY for a native client.
  s.user = w.user;
  s.environment = {{"XDG_RUNTIME_DIR", w.runtime},
                   {"HOME", w.home},
                   {"WAYLAND_DISPLAY", w.socket},
                   {"DISPLAY", x11 ? w.xdisplay : ""},
                   {"SDL_VIDEODRIVER", ""}};
}

std::string swaymsg(const waylandsession& w, const std::vector<std::string>& arguments, bool* ok) {
  std::vector<std::string> argv = {"env", "SWAYSOCK=" + w.ipc, "swaymsg"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  runresult r = runprocess(argv, {}, 20);
  // An empty result may also be a success with no output; only ok tells the two apart.
  if (ok) *ok = r.status == 0;
  return r.status == 0 ? r.out : "";
}

surfaceinfo findsurface(const waylandsession& w, const char* title) {
  surfaceinfo info;
  const std::string tree = swaymsg(w, {"-r", "-t", "get_tree"});
  // The whole quoted name must match, so a title that merely contains the wanted one is not found.
  // The first match in the tree wins.
  const size_t named = tree.find(std::string("\"name\": \"") + title + "\"");
  if (named == std::string::npos) return info;
  // Sway writes a window's "rect" before its "name", and its "shell" and "pid" after.
  const size_t rect = tree.rfind("\"rect\": {", named);
  if (rect == std::string::npos) return info;
  info.found = true;
  // The last "type" before the rectangle belongs to the same node, because sway writes it earlier
  // in the node's fields.
  const size_t type = tree.rfind("\"type\": ", rect);
  info.floating = type != std::string::npos && stringafter(tree, type, "type") == "floating_con";
  info.x = static_cast<int>(numberafter(tree, rect, "x"));
  info.y = static_cast<int>(numberafter(tree, rect, "y"));
  info.width = static_cast<int>(numberafter(tree, rect, "width"));
  info.height = static_cast<int>(numberafter(tree, rect, "height"));
  info.pid = numberafter(tree, named, "pid");
  info.shell = stringafter(tree, named, "shell");
  return info;
}

bool waitforsurface(const waylandsession& w, xsession& s, const char* title, int timeoutms) {
  auto start = clocktype::now();
  while (millisecondssince(start) < timeoutms) {
    surfaceinfo info = findsurface(w, title);
    // A window can be listed before it has a size; it counts as shown once its width is above 0.
    if (info.found && info.width > 0) {
      s.title = title;
      const char* wanted = getenv("VANTOREL_E2E_SDL");
      if (wanted && *wanted && sdllibrary(s) != wanted) {
        ADD_FAILURE() << "the program runs on SDL library \"" << sdllibrary(s) << "\", not " << wanted;
        return false;
      }
      return true;
    }
    // Tested after the lookup, so an ended program stops the wait at once instead of using up the
    // timeout.
    if (!programrunning(s)) return false;
    pause(20);
  }
  return false;
}

void waylandkey(waylandsession& w, xsession& s, unsigned key, bool down) {
  zwp_virtual_keyboard_v1_key(w.keyboard, eventtime(), key,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  seenby(w, s);
}

void waylandtap(waylandsession& w, xsession& s, unsigned key) {
  waylandkey(w, s, key, true);
  waylandkey(w, s, key, false);
}

void waylandmove(waylandsession& w, xsession& s, int x, int y) {
  // The position is a fraction of the extents: x 512 of 1024 is the middle of the output. x and y
  // must not be negative, as the casts would turn them into huge values.
  zwlr_virtual_pointer_v1_motion_absolute(w.pointer, eventtime(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                          static_cast<uint32_t>(w.width), static_cast<uint32_t>(w.height));
  // Pointer events belong to a frame; this request closes the group so that it is delivered as
  // one.
  zwlr_virtual_pointer_v1_frame(w.pointer);
  seenby(w, s);
}

void waylandbutton(waylandsession& w, xsession& s, bool down) {
  zwlr_virtual_pointer_v1_button(w.pointer, eventtime(), BTN_LEFT,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(w.pointer);
  seenby(w, s);
}

void waylandclose(const waylandsession& w, const char* title) {
  bool ok = false;
  // The title becomes part of a regular expression, so characters such as a bracket or a dot keep
  // their special meaning. The call does not wait for the program to end.
  swaymsg(w, {std::string("[title=\"^") + title + "$\"]", "kill"}, &ok);
  if (!ok) ADD_FAILURE() << "sway did not close the window " << title;
}

xcapture grabscreen(const waylandsession& w, int x, int y, int width, int height) {
  // grim takes "x,y WxH", for example "10,20 300x200".
  const std::string geometry =
      std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
  runresult r = runprocess(
      {"env", "XDG_RUNTIME_DIR=" + w.runtime, "WAYLAND_DISPLAY=" + w.socket, "grim", "-t", "ppm", "-g", geometry, "-"},
      {}, 20);
  return r.status == 0 ? readppm(r.out) : xcapture{};
}

bool waitforgrab(const waylandsession& w, int x, int y, int width, int height,
                 const std::function<bool(const xcapture&)>& test, int timeoutms, xcapture* last) {
  auto start = clocktype::now();
  xcapture c;
  bool accepted = false;
  // The first grab is taken whatever the timeout, and test is not called on an empty capture. last
  // receives the final picture even on failure, for the caller to examine.
  do {
    c = grabscreen(w, x, y, width, height);
    accepted = c.width > 0 && test(c);
    if (!accepted) pause(20);
  } while (!accepted && millisecondssince(start) < timeoutms);
  if (last) *last = std::move(c);
  return accepted;
}
