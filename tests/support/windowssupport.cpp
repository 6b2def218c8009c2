// windowssupport.cpp: the test support of the Windows build, run under wine: a window's OpenGL
// context in place of the offscreen one, and children that are the test process itself.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>
#undef main
#undef interface
#undef near
#undef far

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "asuser.h"
#include "glcontext.h"
#include "process.h"
#include "tempfolder.h"
#include "windowsfiles.h"

#ifndef VANTOREL_BUILD_DIR_DEFAULT
#define VANTOREL_BUILD_DIR_DEFAULT "."
#endif
#ifndef VANTOREL_SOURCE_DIR
#define VANTOREL_SOURCE_DIR "."
#endif

//--------------------------------------------------------------------------- OpenGL
namespace {
int contextwidth = 0, contextheight = 0;
std::vector<unsigned char> colourbuffer;
}  // namespace

// Windows has no offscreen OpenGL of its own: a window of SDL's, whose back buffer is drawn into
// and read back (under wine, Mesa's llvmpipe on the test's X server). Wine keeps no front buffer
// apart from the window on screen, so what reads the front buffer is tested on Linux.
bool makeglcontext(int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (width != contextwidth || height != contextheight) {
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL)) return false;
    contextwidth = width;
    contextheight = height;
  }
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glReadBuffer(GL_BACK);
  return true;
}

void freeglcontext() {
  if (contextwidth) glFinish();  // the window stays for the next test: opening one is slow under wine
}

const unsigned char* glcontextpixels() {
  colourbuffer.assign(static_cast<size_t>(contextwidth) * contextheight * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, contextwidth, contextheight, GL_RGBA, GL_UNSIGNED_BYTE, colourbuffer.data());
  return colourbuffer.data();
}

//--------------------------------------------------------------------------- processes
namespace {

// stdout or stderr sent to a scratch file while body runs; what it wrote comes back.
struct capture {
  int stream, saved;
  std::filesystem::path name;
  explicit capture(int which) : stream(which) {
    fflush(which == 1 ? stdout : stderr);
    std::random_device noise;
    name = std::filesystem::temp_directory_path() / ("vantorel-run-" + std::to_string(noise()));
    int fd = _wopen(name.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    saved = _dup(which);
    _dup2(fd, which);
    _close(fd);
  }
  std::string finish() {
    fflush(stream == 1 ? stdout : stderr);
    _dup2(saved, stream);
    _close(saved);
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return text;
  }
};

}  // namespace

// Windows has no fork: the body runs in this process with its output caught. Nothing on Windows
// waits the way a FIFO does, so there is no time limit to keep.
runresult runchild(const std::function<int()>& body, int) {
  capture out(1), err(2);
  runresult result;
  result.status = body();
  result.out = out.finish();
  result.err = err.finish();
  return result;
}

std::string builddir() {
  const char* fromenv = getenv("VANTOREL_BUILD_DIR");
  return fromenv && *fromenv ? fromenv : VANTOREL_BUILD_DIR_DEFAULT;
}

std::string sourcedir() {
  return VANTOREL_SOURCE_DIR;
}

bool canswitchuser() {
  return false;  // no users to switch to: the tests that need one are left out on Windows
}

runresult asuser(const std::function<int()>&, int) {
  runresult result;
  result.status = cannotswitchuser;
  return result;
}

//--------------------------------------------------------------------------- files
std::filesystem::path utf8path(const std::string& path) {
  return systempath(path);
}

static std::string utf8of(const std::filesystem::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

static bool setattribute(const std::string& path, DWORD attribute, bool on) {
  DWORD now = GetFileAttributesW(utf8path(path).c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(utf8path(path).c_str(), on ? now | attribute : now & ~attribute) != 0;
}

bool setreadonly(const std::string& path, bool on) {
  return setattribute(path, FILE_ATTRIBUTE_READONLY, on);
}

bool sethidden(const std::string& path, bool on) {
  return setattribute(path, FILE_ATTRIBUTE_HIDDEN, on);
}

bool ishidden(const std::string& path) {
  DWORD now = GetFileAttributesW(utf8path(path).c_str());
  return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_HIDDEN);
}

bool makefolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::create_directory(utf8path(path), error);
}

std::string readutf8file(const std::string& path) {
  std::ifstream in(utf8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string folderstate(const std::string& folder) {
  std::set<std::string> lines;
  std::error_code error;
  for (auto at = std::filesystem::recursive_directory_iterator(utf8path(folder), error);
       at != std::filesystem::recursive_directory_iterator(); at.increment(error)) {
    const std::string name = utf8of(at->path());
    DWORD attributes = GetFileAttributesW(at->path().c_str());
    std::string line = name + " " + std::to_string(attributes);
    if (at->is_regular_file()) line += " " + readutf8file(name);
    lines.insert(line);
  }
  std::string state;
  for (const auto& line : lines) state += line + "\n";
  return state;
}
