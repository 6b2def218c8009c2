// screen_test.cpp: the setup screen frame by frame, with the input snapshots set as the poll would
// leave them, drawn into an offscreen OpenGL context.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "glcontext.h"
#include "vantorel.h"

namespace {

// The state of a freshly started program, as far as the screen reads it.
void startfresh() {
  config = {640, 480, 16, 0, 1, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0};
  textcolor = 0;
  numofeditbars = 0;
  for (auto& bar : editbar) bar.value = nullptr;
  windowinfo = {640, 480, 0, 0, 1, 1};
  std::memset(keyboard, 0, sizeof keyboard);
  std::memset(prevkeyboard, 0, sizeof prevkeyboard);
  std::memset(SDL_GetKeyState(nullptr), 0, numofkeys);
  mouse = {600, 400, 0, 0, 0, 0};
  prevmouse = mouse;
  menuinputkeyboard = 0;
  resetmenuitems();
}

// One frame with the keys held in SDL's key state (folded by the real keyboard snapshot) and the
// mouse as given; returns what the frame drew.
std::vector<feedbackpolygon> frame(std::initializer_list<int> held, int mx = 600, int my = 400, int button = 0) {
  Uint8* sdlkeys = SDL_GetKeyState(nullptr);
  std::memset(sdlkeys, 0, numofkeys);
  for (int k : held) sdlkeys[k] = 1;
  createsetupscreen();
  checkkeyboard();
  prevmouse = mouse;
  mouse = {mx, my, button, 0, prevmouse.leftbutton && !button, 0};
  checksetupscreen();
  return capturepolygons(drawsetupscreen);
}

// The colour bars are the only geometry right of the labels in the upper half of the screen (window
// y counts from the bottom) that is not white like the pointer.
int barpolygons(const std::vector<feedbackpolygon>& drawn) {
  int count = 0;
  for (const auto& p : drawn) {
    bool inbars = !p.vertices.empty();
    bool white = true;
    for (const auto& v : p.vertices) {
      inbars = inbars && v.x >= 280 && v.y > 280;
      white = white && v.r == 1.0f && v.g == 1.0f && v.b == 1.0f;
    }
    inbars = inbars && !white;
    count += inbars;
  }
  return count;
}

class SetupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(makeglcontext());
    startfresh();
  }
  void TearDown() override { freeglcontext(); }
};

struct itemcase {
  const char* label;
  int x, y, key, type;
  void* target;
  int setvalue;
};

const itemcase items[] = {
    {"Done", 4, 4, SDLK_ESCAPE, 0, nullptr, 0},
    {"1. 640x480", 4, 128, SDLK_1, 3, &config.width, 640},
    {"2. 800x600", 4, 144, SDLK_2, 3, &config.width, 800},
    {"3. 1024x768", 4, 160, SDLK_3, 3, &config.width, 1024},
    {"4. 1280x960", 4, 176, SDLK_4, 3, &config.width, 1280},
    {"Fullscreen", 4, 208, SDLK_f, 2, &config.fullscreen, 0},
    {"Mouse Unlocked", 4, 240, SDLK_m, 2, &config.mouseunlocked, 0},
    {"Sound", 4, 272, SDLK_s, 2, &config.sound, 0},
    {"Interface", 4, 304, SDLK_i, 2, &config.interface, 0},
    {"Text", 4, 336, SDLK_t, 2, &textcolor, 0},
    {"Color", 80, 336, 0, 2, &textcolor, 0},
    {"Low Texture Detail", 4, 368, 0, 2, &config.lowtexturedetail, 0},
};

}  // namespace

TEST_F(SetupScreen, CreatesTwelveItemsInTheirSlotsEveryFrame) {
  config.textred = 0.25f;
  config.textgreen = 0.5f;
  config.textblue = 0.75f;
  for (int round = 0; round < 2; ++round) {  // the second frame rebuilds the same table
    createsetupscreen();
    ASSERT_EQ(numofmenuitems, 12);
    for (int i = 0; i < 12; ++i) {
      const itemcase& want = items[i];
      const menuitemtype& got = menuitem[i];
      SCOPED_TRACE(want.label);
      EXPECT_STREQ(got.text, want.label);
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.size, 16);
      EXPECT_EQ(got.key, want.key);
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(got.target, want.target);
      EXPECT_EQ(got.setvalue, want.setvalue);
      bool incolour = i == 10;
      EXPECT_EQ(got.red, incolour ? 0.25f : 1.0f);
      EXPECT_EQ(got.green, incolour ? 0.5f : 1.0f);
      EXPECT_EQ(got.blue, incolour ? 0.75f : 1.0f);
    }
  }
}

TEST_F(SetupScreen, ClickOnEachItemChangesItsOwnSetting) {
  struct clickcase {
    int slot;
    int* field;
    int before, after;
  };
  const clickcase clicks[] = {
      {1, &config.width, 1280, 640}, {2, &config.width, 640, 800},         {3, &config.width, 640, 1024},
      {4, &config.width, 640, 1280}, {5, &config.fullscreen, 0, 1},        {6, &config.mouseunlocked, 1, 0},
      {7, &config.sound, 1, 0},      {8, &config.interface, 0, 1},         {9, &textcolor, 0, 1},
      {10, &textcolor, 1, 0},        {11, &config.lowtexturedetail, 0, 1},
  };
  for (const auto& c : clicks) {
    startfresh();
    *c.field = c.before;
    const configtype untouched = config;
    const itemcase& at = items[c.slot];
    frame({}, at.x + 1, at.y + 1, 0);
    frame({}, at.x + 1, at.y + 1, 1);  // the press
    EXPECT_EQ(*c.field, c.after) << at.label;
    *c.field = c.before;
    EXPECT_EQ(std::memcmp(&config, &untouched, sizeof config), 0) << at.label << " changed something else";
    frame({}, at.x + 1, at.y + 1, 1);  // held: no second change
    EXPECT_EQ(*c.field, c.before) << at.label;
  }
}

TEST_F(SetupScreen, DigitAndKeypadKeysChooseResolutions) {
  struct keycase {
    int key;
    int width;
  };
  const keycase keys[] = {
      {SDLK_1, 640},   {SDLK_2, 800},    {SDLK_3, 1024},   {SDLK_4, 1280}, {SDLK_KP1, 640},
      {SDLK_KP2, 800}, {SDLK_KP3, 1024}, {SDLK_KP4, 1280}, {SDLK_KP5, 0},  {SDLK_5, 0},  // no fifth resolution
  };
  for (const auto& k : keys) {
    startfresh();
    config.width = 0;
    frame({});
    frame({k.key});
    EXPECT_EQ(config.width, k.width) << "key " << k.key;
  }
}

TEST_F(SetupScreen, LowTextureDetailAndColorHaveNoKey) {
  frame({});
  for (int key = 1; key < numofkeys; ++key) {
    if (key == SDLK_t || key == SDLK_ESCAPE) continue;
    frame({key});
    frame({});
  }
  EXPECT_EQ(config.lowtexturedetail, 0);
  EXPECT_EQ(textcolor, 0);
  EXPECT_EQ(menuitem[0].active, 0);
}

TEST_F(SetupScreen, ColourEditorOpensAndClosesOverFrames) {
  frame({});
  // The opening frame shows no bars yet: none were filled at its start.
  EXPECT_EQ(barpolygons(frame({SDLK_t})), 0);
  EXPECT_EQ(textcolor, 1);
  EXPECT_EQ(numofeditbars, 0);
  EXPECT_EQ(menuitem[9].highlight, highlighton);
  // Held T: no second toggle; three bars, each a gradient and a marker, two triangles apiece.
  EXPECT_EQ(barpolygons(frame({SDLK_t})), 12);
  EXPECT_EQ(textcolor, 1);
  EXPECT_EQ(numofeditbars, 3);
  EXPECT_EQ(menuitem[9].highlight, highlighton);
  EXPECT_EQ(menuitem[10].highlight, highlighton);
  EXPECT_EQ(barpolygons(frame({})), 12);
  // The closing frame fills the bars but neither handles nor draws them.
  EXPECT_EQ(barpolygons(frame({SDLK_t}, 300, 40, 1)), 0);
  EXPECT_EQ(textcolor, 0);
  EXPECT_EQ(config.textred, 1.0f) << "a closed editor's bar took the mouse";
  EXPECT_EQ(barpolygons(frame({})), 0);
  EXPECT_EQ(numofeditbars, 3);
  // Opened again, the bars from before are handled and drawn in that very frame.
  EXPECT_EQ(barpolygons(frame({SDLK_t})), 12);
  EXPECT_EQ(numofeditbars, 3);
}

TEST_F(SetupScreen, BarsEditTheTextColourAndShiftMakesItGrey) {
  textcolor = 1;
  frame({});
  ASSERT_EQ(numofeditbars, 3);
  struct barcase {
    int y;
    float* target;
  };
  const barcase bars[] = {{40, &config.textred}, {100, &config.textgreen}, {190, &config.textblue}};
  for (const auto& b : bars) {
    frame({}, 288 + 64, b.y, 1);
    EXPECT_EQ(*b.target, 0.25f);
  }
  EXPECT_EQ(editbar[0].value, &config.textred);
  EXPECT_EQ(editbar[1].value, &config.textgreen);
  EXPECT_EQ(editbar[2].value, &config.textblue);
  frame({}, 288 + 128, 40, 0);
  frame({SDLK_RSHIFT}, 288 + 128, 40, 1);  // the right Shift folds onto the left
  EXPECT_EQ(config.textred, 0.5f);
  EXPECT_EQ(config.textgreen, 0.5f);
  EXPECT_EQ(config.textblue, 0.5f);
  // "Color" shows the colour as it stood when the frame began: one frame behind the bars.
  frame({});
  EXPECT_EQ(menuitem[10].red, 0.5f);
  EXPECT_EQ(menuitem[10].blue, 0.5f);
}

TEST_F(SetupScreen, DrawsBarsThenHeadingThenMenuThenPointer) {
  textcolor = 1;
  frame({});
  auto drawn = frame({}, 600, 400);
  ASSERT_GE(drawn.size(), 12u + 20u + 2u);
  // First the bars (12 triangles), then the ten cells of "Resolution" at (0, 96) to (160, 112).
  EXPECT_EQ(barpolygons({drawn.begin(), drawn.begin() + 12}), 12);
  for (size_t i = 12; i < 32; ++i) {
    for (const auto& v : drawn[i].vertices) {
      EXPECT_GE(v.x, 0.0f - 0.01f);
      EXPECT_LE(v.x, 160.0f + 0.01f);
      EXPECT_NEAR(480.0f - v.y, v.y < 376.0f ? 112.0f : 96.0f, 0.01f);  // window y from the bottom
      EXPECT_EQ(v.r, 1.0f);
      EXPECT_EQ(v.a, 1.0f);
    }
  }
  // Last the pointer: one quad, 32 units wide, centred on the mouse.
  for (size_t i = drawn.size() - 2; i < drawn.size(); ++i) {
    for (const auto& v : drawn[i].vertices) {
      EXPECT_NEAR(std::abs(v.x - 600.0f), 16.0f, 0.01f);
      EXPECT_NEAR(std::abs((480.0f - v.y) - 400.0f), 16.0f, 0.01f);
    }
  }
  // Between them the menu: the first label character drawn is the "D" of "Done" at (4, 4).
  EXPECT_NEAR(drawn[32].vertices[0].x, 4.0f, 0.01f);
}

TEST_F(SetupScreen, EscapeActivatesDoneAndItStaysActive) {
  frame({});
  frame({SDLK_ESCAPE});
  EXPECT_EQ(menuitem[0].active, 1);
  frame({});
  EXPECT_EQ(menuitem[0].active, 1);
}

TEST(SetupHeight, FollowsTheChosenWidth) {
  struct heightcase {
    int width, height, want;
  };
  const heightcase cases[] = {
      {640, 0, 480},  {800, 480, 600}, {1024, 480, 768},
      {1280, 1, 960}, {720, 576, 576},  // a width of its own keeps the height read with it
      {0, 123, 123},  {-640, 5, 5},
  };
  for (const auto& c : cases) {
    config.width = c.width;
    config.height = c.height;
    setheightfromwidth();
    EXPECT_EQ(config.height, c.want) << c.width;
    EXPECT_EQ(config.width, c.width);
  }
}
