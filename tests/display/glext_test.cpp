// glext_test.cpp: the multitexturing entry points follow the context's extension string.
#include <SDL.h>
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

TEST(SetupGlExt, TakesBothEntryPointsFromSdlWhenOffered) {
  ASSERT_TRUE(makeglcontext(64, 64));
  ASSERT_TRUE(contextoffersmultitexture());
  sdlvideo video;
  glActiveTextureARB = markedactive;
  glMultiTexCoord2fARB = markedcoordinate;
  setupglext();
  EXPECT_EQ(reinterpret_cast<void*>(glActiveTextureARB), SDL_GL_GetProcAddress("glActiveTextureARB"));
  EXPECT_EQ(reinterpret_cast<void*>(glMultiTexCoord2fARB), SDL_GL_GetProcAddress("glMultiTexCoord2fARB"));
  freeglcontext();
  if (!video.running) GTEST_SKIP() << "SDL video could not start (no X display, no Xvfb): the lookup gave null";
  EXPECT_NE(glActiveTextureARB, nullptr);
  EXPECT_NE(glMultiTexCoord2fARB, nullptr);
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
