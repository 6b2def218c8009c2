// screenshot_test.cpp: numbered BMP screenshots, from the buffer and from a real front buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "asuser.h"
#include "filebytes.h"
#include "glcontext.h"
#include "tempfolder.h"
#include "vantorel.h"

namespace {

using bytes = std::vector<unsigned char>;

bytes filebytes(const std::string& path) {
  std::string s = readwholefile(path);
  return bytes(s.begin(), s.end());
}

bool exists(const char* name) {
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::symlink_status(name, error).type() != std::filesystem::file_type::not_found;
#else
  struct stat status;
  return lstat(name, &status) == 0;
#endif
}

// Every pixel of a width x height buffer different: red from x, green from y, blue from both.
void fillbuffer(int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = screenshotbuffer + (static_cast<size_t>(y) * width + x) * 4;
      p[0] = static_cast<unsigned char>(x * 7 + 1);
      p[1] = static_cast<unsigned char>(y * 11 + 2);
      p[2] = static_cast<unsigned char>(x * 3 + y * 5 + 3);
      p[3] = 0x99;
    }
}

class Screenshot : public ::testing::Test {
 protected:
  tempfolder folder;
};

// A 4x2 window with three marked corners; buffer row 0 is the bottom row of the window.
void fillcorners(int, int) {
  std::memset(screenshotbuffer, 0, 4 * 2 * 4);
  const unsigned char orange[4] = {255, 128, 0, 7};
  const unsigned char topleft[4] = {1, 2, 3, 4};
  std::memcpy(screenshotbuffer, orange, 4);              // bottom-left
  std::memcpy(screenshotbuffer + 4 * 4, topleft, 4);     // top-left
  std::memcpy(screenshotbuffer + 7 * 4, orange + 1, 3);  // top-right: 128, 0, 7
}

// Sizes and the file each must give, byte for byte. Row sizes are rounded up to 4 bytes with
// zeros, and the header's sizes count the padding; two rows also spell out their bytes.
TEST_F(Screenshot, FileBytesForEachSize) {
  const bytes header640 = {0x42, 0x4D, 0x36, 0x10, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
                           0x28, 0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, 0x01, 0x00,
                           0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const bytes corners = {0x00, 0x80, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // bottom row first
                         3,    2,    1,    0, 0, 0, 0, 0, 0, 7, 0, 128};
  struct {
    int width, height;
    size_t rowbytes;  // with the padding
    void (*fill)(int, int);
    bytes header;  // when given, the exact header
    bytes pixels;  // when given, the exact pixel bytes
  } cases[] = {
      {640, 480, 1920, fillbuffer, header640, {}},  // 921654 bytes in all
      {4, 2, 12, fillcorners, {}, corners},
      {1, 3, 4, fillbuffer, {}, {}},
      {2, 2, 8, fillbuffer, {}, {}},
      {3, 1, 12, fillbuffer, {}, {}},
      {5, 3, 16, fillbuffer, {}, {}},
      {6, 2, 20, fillbuffer, {}, {}},
      {640, 2, 1920, fillbuffer, {}, {}},
      {2560, 480, 7680, fillbuffer, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    std::filesystem::remove("scsht000.bmp");
    c.fill(c.width, c.height);
    ASSERT_EQ(writescreenshot(c.width, c.height), 1);
    const bytes file = filebytes(folder.file("scsht000.bmp"));
    ASSERT_EQ(file.size(), 54 + c.rowbytes * c.height);
    const std::string raw(file.begin(), file.end());
    EXPECT_EQ(static_cast<size_t>(intat(raw, 2)), file.size());
    EXPECT_EQ(static_cast<size_t>(intat(raw, 34)), static_cast<size_t>(c.rowbytes * c.height));
    const bytes want = bmpfile(screenshotbuffer, c.width, c.height, c.rowbytes);
    size_t first = 0;
    while (first < file.size() && file[first] == want[first]) ++first;
    EXPECT_EQ(first, file.size()) << "first byte that differs";
    if (!c.header.empty()) {
      EXPECT_EQ(bytes(file.begin(), file.begin() + 54), c.header);
    }
    if (!c.pixels.empty()) {
      EXPECT_EQ(bytes(file.begin() + 54, file.end()), c.pixels);
    }
  }
}

// Present names (with what they are) and the names the next two calls must write.
TEST_F(Screenshot, TakesTheFirstFreeNumber) {
  struct {
    const char* what;
    std::vector<std::string> files, folders, brokenlinks;
    const char* first;
    const char* second;
  } cases[] = {
      {"empty folder", {}, {}, {}, "scsht000.bmp", "scsht001.bmp"},
      {"000 and 002 present", {"scsht000.bmp", "scsht002.bmp"}, {}, {}, "scsht001.bmp", "scsht003.bmp"},
#ifdef _WIN32
      {"a folder", {}, {"scsht000.bmp"}, {}, "scsht001.bmp", "scsht002.bmp"},  // links need a privilege there
#else
      {"a folder and a link to nothing", {}, {"scsht000.bmp"}, {"scsht001.bmp"}, "scsht002.bmp", "scsht003.bmp"},
#endif
  };
  fillbuffer(8, 4);
  for (const auto& c : cases) {
    tempfolder inner;
    for (const auto& name : c.files) writewholefile(inner.file(name), "earlier screenshot");
    for (const auto& name : c.folders) std::filesystem::create_directory(name);
    for (const auto& name : c.brokenlinks) std::filesystem::create_symlink("gone/target.bmp", name);
    EXPECT_EQ(writescreenshot(8, 4), 1) << c.what;
    EXPECT_EQ(filebytes(inner.file(c.first)).size(), 54u + 24 * 4) << c.what;
    EXPECT_EQ(writescreenshot(8, 4), 1) << c.what;
    EXPECT_EQ(filebytes(inner.file(c.second)).size(), 54u + 24 * 4) << c.what;
    for (const auto& name : c.files) EXPECT_EQ(readwholefile(inner.file(name)), "earlier screenshot") << c.what;
    EXPECT_FALSE(std::filesystem::exists("gone")) << c.what;
  }
}

TEST_F(Screenshot, AllThousandNamesTakenWritesNothing) {
  char name[13];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "scsht%03d.bmp", i);
    writewholefile(folder.file(name), std::to_string(i));
  }
  fillbuffer(8, 4);
  EXPECT_EQ(writescreenshot(8, 4), 0);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(systempath(folder.path))) {
    ++count;
    const std::string file = entry.path().filename().string();
    EXPECT_EQ(readwholefile(folder.file(file)), std::to_string(std::stoi(file.substr(5, 3)))) << file;
  }
  EXPECT_EQ(count, 1000);
}

TEST_F(Screenshot, WindowsThatDoNotFitTheBufferAreNotSaved) {
  struct {
    int width, height;
  } cases[] = {{1281, 960}, {1280, 961}, {0, 480}, {640, 0}, {-640, -480}, {65536, 65536}, {2147483647, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(writescreenshot(c.width, c.height), 0) << c.width << "x" << c.height;
    windowinfo.width = c.width;
    windowinfo.height = c.height;
    screenshot();
    EXPECT_FALSE(exists("scsht000.bmp")) << c.width << "x" << c.height;
  }
}

#ifndef _WIN32  // Windows has no file size limit to make a write fail
// A file size limit makes the writes fail part way (as a full disk would); no partial file stays.
TEST_F(Screenshot, FailedWriteLeavesNoFile) {
  fillbuffer(640, 480);
  int result = 0;
  {
    filesizelimit limit(4096);
    result = writescreenshot(640, 480);
  }
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(exists("scsht000.bmp"));
}
#endif

// Run as an unprivileged user in a folder it may enter but not write into.
TEST_F(Screenshot, UnwritableFolderWritesNothing) {
  if (!canswitchuser()) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  std::filesystem::create_directory("locked");
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  ASSERT_EQ(chdir("locked"), 0);
  fillbuffer(8, 4);
  runresult child = asuser([] { return writescreenshot(8, 4) == 0 ? 0 : 1; });
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  ASSERT_NE(child.status, cannotswitchuser) << "could not switch user";
  EXPECT_EQ(child.status, 0) << child.err;
  EXPECT_FALSE(exists("locked/scsht000.bmp"));
}

// The file read back by Python's imaging library shows the buffer pixel for pixel, top row first.
TEST_F(Screenshot, ReadBackByPythonImaging) {
  if (access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "Python's imaging library (package python3-pil) is not installed";
  for (int width : {5, 640}) {
    const int height = 3;
    std::filesystem::remove("scsht000.bmp");
    fillbuffer(width, height);
    ASSERT_EQ(writescreenshot(width, height), 1);
    const char* script =
        "/usr/bin/python3 -c \"from PIL import Image\n"
        "im = Image.open('scsht000.bmp')\n"
        "assert im.format == 'BMP' and im.mode == 'RGB'\n"
        "open('pixels.txt', 'w').write('%d %d\\n' % im.size)\n"
        "open('pixels.raw', 'wb').write(im.tobytes())\"";
    ASSERT_EQ(std::system(script), 0) << width;
    EXPECT_EQ(readwholefile(folder.file("pixels.txt")), std::to_string(width) + " 3\n");
    bytes want;
    for (int y = height - 1; y >= 0; --y)
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = screenshotbuffer + (static_cast<size_t>(y) * width + x) * 4;
        want.insert(want.end(), p, p + 3);
      }
    EXPECT_EQ(filebytes(folder.file("pixels.raw")), want) << width;
  }
}

//--------------------------------------------------------------------------- from a real front buffer
#ifndef _WIN32  // wine's OpenGL keeps no front buffer of a window apart from the screen
class ScreenshotOfWindow : public Screenshot {
 protected:
  void TearDown() override {
    freeglcontext();
    windowinfo.width = windowinfo.height = 0;
  }
  // Clears to dark blue and paints the window's top-left pixel orange.
  static void drawscene(int height) {
    glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height - 1, 1, 1);
    glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
  }
};

TEST_F(ScreenshotOfWindow, SavesTheFrontBufferAsDrawn) {
  struct {
    int width, height;
  } cases[] = {{64, 32}, {5, 3}};
  for (const auto& c : cases) {
    std::filesystem::remove("scsht000.bmp");
    ASSERT_TRUE(makeglcontext(c.width, c.height));
    windowinfo.width = c.width;
    windowinfo.height = c.height;
    drawscene(c.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);  // a caller's settings do not bend the rows
    glPixelStorei(GL_PACK_ROW_LENGTH, c.width + 3);
    screenshot();
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);

    const bytes file = filebytes(folder.file("scsht000.bmp"));
    const size_t rowbytes = (static_cast<size_t>(c.width) * 3 + 3) & ~size_t{3};
    ASSERT_EQ(file.size(), 54 + rowbytes * c.height);
    const unsigned char* drawn = glcontextpixels();
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const unsigned char* p = drawn + (static_cast<size_t>(y) * c.width + x) * 4;
        const size_t at = 54 + y * rowbytes + 3 * x;
        ASSERT_EQ((bytes{file[at], file[at + 1], file[at + 2]}), (bytes{p[2], p[1], p[0]})) << x << "," << y;
      }
    const size_t lastrow = 54 + (c.height - 1) * rowbytes;
    EXPECT_EQ((bytes{file[lastrow], file[lastrow + 1], file[lastrow + 2]}), (bytes{0x00, 0x80, 0xFF}))
        << "the window's top-left pixel leads the last row";
    freeglcontext();
  }
}

// A window of more pixels than the buffer holds is neither read (a sanitized build would catch
// the overflow) nor saved.
TEST_F(ScreenshotOfWindow, WindowLargerThanTheBufferIsNotRead) {
  ASSERT_TRUE(makeglcontext(1290, 960));
  windowinfo.width = 1290;
  windowinfo.height = 960;
  drawscene(960);
  screenshot();
  EXPECT_FALSE(exists("scsht000.bmp"));
}
#endif

}  // namespace
