// glext_test.cpp: the multitexturing entry points follow the context's extension string.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "glcontext.h"
#include "xserver.h"

namespace {

void markedactive(GLenum) {}
void markedcoordinate(GLenum, GLfloat, GLfloat) {}

bool contextoffersmultitexture() {
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_ARB_multitexture");
}

// SDL looks OpenGL functions up only while its video part runs, which needs an X display:
// the one the test runs under, or a private Xvfb that picks a free display number itself.
struct sdlvideo {
  pid_t server = -1;
  bool running = false;
  sdlvideo() {
    if (!std::getenv("DISPLAY") && !startserver()) return;
    running = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  }
  ~sdlvideo() {
    SDL_Quit();
    if (server > 0) {
      stopprivatexvfb(&server);
      unsetenv("DISPLAY");
    }
  }
  bool startserver() {
    const int number = startprivatexvfb("640x480x24", &server);
    if (number < 0) return false;
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    return true;
  }
};

// The library that SDL loaded for its window, asked through its own glXGetProcAddressARB: the
// same driver, reached without SDL's lookup.
void* driverentrypoint(const char* name) {
  void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return nullptr;
  using lookup = void* (*)(const GLubyte*);
  auto getprocaddress = reinterpret_cast<lookup>(dlsym(library, "glXGetProcAddressARB"));
  void* address = getprocaddress ? getprocaddress(reinterpret_cast<const GLubyte*>(name)) : nullptr;
  dlclose(library);
  return address;
}

// In a real SDL OpenGL window, as the program has it: both pointers are the driver's own entry
// points, and calling them changes the context's state.
TEST(SetupGlExt, TakesBothEntryPointsFromSdlWhenOffered) {
  sdlvideo video;
  if (!video.running) GTEST_SKIP() << "SDL video could not start (no X display, no Xvfb)";
  ASSERT_NE(SDL_SetVideoMode(64, 64, 32, SDL_OPENGL), nullptr) << SDL_GetError();
  ASSERT_TRUE(contextoffersmultitexture());
  glActiveTextureARB = markedactive;
  glMultiTexCoord2fARB = markedcoordinate;
  setupglext();
  ASSERT_NE(glActiveTextureARB, nullptr);
  ASSERT_NE(glMultiTexCoord2fARB, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(glActiveTextureARB), driverentrypoint("glActiveTextureARB"));
  EXPECT_EQ(reinterpret_cast<void*>(glMultiTexCoord2fARB), driverentrypoint("glMultiTexCoord2fARB"));

  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  ASSERT_EQ(unit, GL_TEXTURE0);
  glActiveTextureARB(GL_TEXTURE1);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE1) << "glActiveTextureARB did not select texture unit 1";
  glMultiTexCoord2fARB(GL_TEXTURE1, 0.25f, 0.75f);
  GLfloat coordinates[4] = {};
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates);  // of the active unit, 1
  EXPECT_EQ(coordinates[0], 0.25f) << "glMultiTexCoord2fARB did not set unit 1's s";
  EXPECT_EQ(coordinates[1], 0.75f) << "glMultiTexCoord2fARB did not set unit 1's t";
  glActiveTextureARB(GL_TEXTURE0);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates);
  EXPECT_EQ(coordinates[0], 0.0f) << "unit 0 was changed instead";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SetupGlExt, WithoutSdlVideoTheEntryPointsStayNull) {
  ASSERT_TRUE(makeglcontext(64, 64));
  ASSERT_TRUE(contextoffersmultitexture());
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  glActiveTextureARB = markedactive;
  glMultiTexCoord2fARB = markedcoordinate;
  setupglext();  // SDL itself would crash on a lookup now
  EXPECT_EQ(glActiveTextureARB, nullptr);
  EXPECT_EQ(glMultiTexCoord2fARB, nullptr);
  freeglcontext();
}

// Mesa reads its extension override once per process, so this runs in a fresh one.
TEST(SetupGlExtDeathTest, LeavesThePointersWithoutTheExtension) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multitexture", 1);
        if (!makeglcontext(64, 64)) std::_Exit(2);
        if (contextoffersmultitexture()) std::_Exit(3);
        glActiveTextureARB = markedactive;
        glMultiTexCoord2fARB = markedcoordinate;
        setupglext();
        const bool unchanged = glActiveTextureARB == markedactive && glMultiTexCoord2fARB == markedcoordinate;
        freeglcontext();
        std::_Exit(unchanged ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
