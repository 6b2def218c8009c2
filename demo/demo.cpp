// demo.cpp: vantorel-demo, the framework's facilities in one window, started as a game starts:
// with the player's choices from hwconfig.cfg (size, full screen, sound, the pointer kept in the
// window, the joystick, texture detail, the colour of the interface text), which it shows.
//
// Three text boxes edit an integer (which texture the object wears), a float (how far the object
// is turned) and a string (the caption under the view). The object is a textured cube in a
// perspective view; an orthographic inset shows it from above. The TGA files of the folder
// texture/ are listed and loaded at start-up (from texturelow/ with Low Texture Detail). A text
// box that opens or closes plays a short sound. F12 saves a screenshot. A right click turns the
// object 15 degrees further when the button comes up. Escape closes an open text box; with no box
// open it quits, as does closing the window. On leaving, the program prints the three values and
// the names of the textures it found on stdout.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "vantorel.h"

namespace {

// The program's name, its game folder's and the start of every line it writes for the player; its
// window's caption. A copy of the demo as a game of one's own changes these two.
constexpr char demoname[] = "vantorel-demo";
constexpr char democaptiontext[] = "Vantorel Demo";

//--------------------------------------------------------------------------- the edited values
int demotexture = 0;     // index into the list of TGA files
float demoturn = 30.0f;  // turn of the object about its upright axis, in degrees
char democaption[32] = "Hello, Vantorel";

//--------------------------------------------------------------------------- textures
constexpr int maxdemotextures = 64;      // slots 0 to 63 hold the listed files
char tgafiles[maxdemotextures + 1][32];  // listfolder table of texture/, NUL-ended
int numoftgafiles = 0;
int numofscreenshots = 0;
int screenshotshown = 0;  // the last screenshot went to the player's Pictures folder, which the screen names

constexpr int quitkey = SDLK_ESCAPE;
constexpr int screenshotkey = SDLK_F12;  // a key that text boxes ignore

// Rectangles in interface units: left, top, width, height.
constexpr int perspectivearea[4] = {320, 36, 304, 228};
constexpr int insetarea[4] = {320, 304, 144, 108};

int keywentdown(int key) {
  return keyboard[key] && !prevkeyboard[key];
}

// Lists the first 64 names of texture/*.tga and loads them into slots 0 onward, with mip levels,
// from texturelow/ with Low Texture Detail; a file that is refused is named on stderr with the
// loader's reason, and its slot stays empty.
void loaddemotextures() {
  numoftgafiles = listfolder("texture", "*.tga", tgafiles, maxdemotextures + 1, 0);
  const char* folder = config.lowtexturedetail ? "texturelow" : "texture";
  for (int i = 0; i < numoftgafiles; i++) {
    if (const char* refusal = loadtexturetga(i, tgafiles[i], 1, config.lowtexturedetail))
      saywarning("%s: cannot load %s/%s: %s", demoname, folder, printablename(tgafiles[i]).c_str(), refusal);
  }
}

//--------------------------------------------------------------------------- sounds
constexpr int opensound = 0, closesound = 1;
constexpr const char* soundfiles[] = {"sound/open.wav", "sound/close.wav"};  // slots 0 and 1
int boxwasopen = 0;

void loaddemosounds() {
  for (int slot = 0; slot < 2; slot++) {
    if (const char* refusal = loadsound(slot, soundfiles[slot]))
      saywarning("%s: cannot load %s: %s", demoname, soundfiles[slot], refusal);
  }
}

// A box that opened or closed in this frame's menu check plays its sound.
void playboxsounds() {
  const int open = menuinputkeyboard != 0;
  if (open != boxwasopen) playsound(open ? opensound : closesound, 0.8f);
  boxwasopen = open;
}

int shownslot() {
  return demotexture >= 0 && demotexture < numoftgafiles ? demotexture : -1;
}

//--------------------------------------------------------------------------- start-up and menu
int startdemo(const char* argv0) {
  nameprogram(demoname, nullptr, nullptr);
  setplayerfiles(isscreenshotname);  // F12 saves them in the game folder
#ifdef _WIN32
  // A window program: what fails is shown, not only written to stderr. On Linux the demo's lines
  // stay on standard error: the benchmarks start it with a pipe there and wait on no box.
  tellinwindows(democaptiontext);
#endif
  if (!changetoexefolder(argv0, demoname)) return 0;  // the settings, and a folder the player may write
  if (!startgamewindow(demoname, democaptiontext, nullptr)) return 0;
  loaddemotextures();
  loaddemosounds();
  return 1;
}

// Slot 0 is "Quit": like any shortcut, its key Escape does nothing while a text box holds the
// keyboard, so Escape closes an open box first and quits only when pressed again.
void createdemomenu() {
  createmenuitem("Quit", 16, 4, 16, 1.0f, 1.0f, 1.0f, 1.0f);
  setmenuitem(setitemkey, quitkey);
  createmenuitem("Texture number: ", 16, 36, 16, 1.0f, 0.9f, 0.6f, 1.0f);
  setmenuitem(setitemint, &demotexture);
  setmenuitem(setitemkey, SDLK_n);
  createmenuitem("Turn in degrees:", 16, 84, 16, 1.0f, 0.9f, 0.6f, 1.0f);
  setmenuitem(setitemfloat, &demoturn);
  setmenuitem(setitemkey, SDLK_d);
  createmenuitem("Caption:          ", 16, 132, 16, 1.0f, 0.9f, 0.6f, 1.0f);
  setmenuitem(setitemstring, democaption, static_cast<int>(sizeof democaption));
  setmenuitem(setitemkey, SDLK_c);
}

//--------------------------------------------------------------------------- the scene
// A cube of half-size 1 around the origin; t = 0 at the upper edge of each side face.
void drawcube() {
  struct face {
    float normal[3], right[3], up[3];
  };
  constexpr face faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  constexpr float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};  // right, up, s, t
  glBegin(GL_QUADS);
  for (const face& f : faces) {
    for (const auto& c : corners) {
      glTexCoord2f(c[2], c[3]);
      glVertex3f(f.normal[0] + c[0] * f.right[0] + c[1] * f.up[0], f.normal[1] + c[0] * f.right[1] + c[1] * f.up[1],
                 f.normal[2] + c[0] * f.right[2] + c[1] * f.up[2]);
    }
  }
  glEnd();
}

// Clears the current viewport's rectangle to a colour of its own, so the view shows as a panel.
void clearviewport(float red, float green, float blue) {
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  glEnable(GL_SCISSOR_TEST);
  glScissor(view[0], view[1], view[2], view[3]);
  glClearColor(red, green, blue, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void drawobject() {
  const float angle = demoturn * 3.14159265f / 180.0f;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float orientation[9] = {std::cos(angle), 0.0f, -std::sin(angle), 0.0f, 1.0f, 0.0f,
                          std::sin(angle), 0.0f, std::cos(angle)};
  setupobjectrender(position, orientation);
  const int slot = shownslot();
  if (slot >= 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture[slot].name);
  } else {
    glDisable(GL_TEXTURE_2D);  // no such texture: a plain grey cube
  }
  glColor4f(slot >= 0 ? 1.0f : 0.5f, slot >= 0 ? 1.0f : 0.5f, slot >= 0 ? 1.0f : 0.5f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  drawcube();
  glDisable(GL_DEPTH_TEST);
}

void drawscene() {
  // Perspective view: the camera stands in front of the object and a little above, looking at it.
  setupperspectiveviewport(perspectivearea[0], perspectivearea[1], perspectivearea[2], perspectivearea[3], 1.0f,
                           100.0f);
  clearviewport(0.10f, 0.12f, 0.18f);
  float camera[3] = {0.0f, 2.0f, 3.5f};
  const float distance = std::sqrt(camera[1] * camera[1] + camera[2] * camera[2]);
  const float up = camera[2] / distance, back = camera[1] / distance;
  // Rows: the camera's right, up and backward directions.
  float look[9] = {1.0f, 0.0f, 0.0f, 0.0f, up, -back, 0.0f, back, up};
  setupviewpoint(camera, look);
  drawobject();

  // Orthographic inset: the same object seen from straight above.
  setuporthoviewport(insetarea[0], insetarea[1], insetarea[2], insetarea[3], 2.0f, 1.5f, 10.0f);
  clearviewport(0.16f, 0.14f, 0.10f);
  float above[3] = {0.0f, 5.0f, 0.0f};
  float down[9] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
  setupviewpoint(above, down);
  drawobject();
}

//--------------------------------------------------------------------------- texts
// What the start took from the settings, in the interface text colour they give, beside the inset.
void drawtakensettings() {
  constexpr int x = insetarea[0] + insetarea[2] + 8, y = insetarea[1] + 32, size = 8, line = 10;
  drawinterfacetext("/ix/i /s", x, y, size, 1.0f, windowinfo.width, windowinfo.height,
                    windowinfo.fullscreen ? "full screen" : "window");
  if (gamestart.fellback)
    drawinterfacetext("(asked /ix/i)", x, y + line, size, 1.0f, gamestart.width, gamestart.height);
  drawinterfacetext("/s", x, y + 2 * line, size, 1.0f, gamestart.sound ? gamestart.sound : "Sound on");
  drawinterfacetext("Pointer /s", x, y + 3 * line, size, 1.0f, gamestart.pointerkept ? "kept" : "free");
  drawinterfacetext("Joystick /s", x, y + 4 * line, size, 1.0f, !config.usejoystick ? "off" : joy1 ? "open" : "none");
  drawinterfacetext("/s detail", x, y + 5 * line, size, 1.0f, config.lowtexturedetail ? "Low" : "Full");
}

void drawdemotexts() {
  const float grey = 0.7f;
  drawinterfacetext("/s", alignmentcentre + 320, 4, 16, 1.0f, democaptiontext);
  drawtext("Perspective view", perspectivearea[0], perspectivearea[1] - 14, 12, grey, grey, grey, 1.0f);
  // The caption is the user's text: it goes in as a value, never as the format.
  drawtext("/s", alignmentcentre + perspectivearea[0] + perspectivearea[2] / 2,
           perspectivearea[1] + perspectivearea[3] + 4, 16, 1.0f, 1.0f, 1.0f, 1.0f, democaption);
  drawtext("From above (orthographic)", insetarea[0], insetarea[1] - 14, 12, grey, grey, grey, 1.0f);
  const int slot = shownslot();
  const int infox = insetarea[0] + insetarea[2] + 8;
  if (slot >= 0) {
    drawtext("/s", infox, insetarea[1], 12, grey, grey, grey, 1.0f, tgafiles[slot]);
    drawtext("/ix/i", infox, insetarea[1] + 14, 12, grey, grey, grey, 1.0f, texture[slot].width, texture[slot].height);
  } else {
    drawtext("no texture /i", infox, insetarea[1], 12, 1.0f, 0.5f, 0.4f, 1.0f, demotexture);
  }

  drawtext("Typing: /s", 16, 172, 12, grey, grey, grey, 1.0f, menuinputinsert ? "overwrite" : "insert");
  drawtext("TGA files in texture//:", 16, 196, 12, grey, grey, grey, 1.0f);
  constexpr int shownnames = 12;
  for (int i = 0; i < numoftgafiles && i < shownnames; i++) {
    const float bright = i == slot ? 1.0f : 0.6f;
    drawtext("/i  /s", 24, 212 + i * 14, 12, bright, bright, bright, 1.0f, i, tgafiles[i]);
  }
  if (numoftgafiles > shownnames) {
    drawtext("and /i more", 24, 212 + shownnames * 14, 12, 0.6f, 0.6f, 0.6f, 1.0f, numoftgafiles - shownnames);
  }
  if (numoftgafiles == 0) drawtext("none", 24, 212, 12, 1.0f, 0.5f, 0.4f, 1.0f);

  drawtext("N, D, C or a click: edit a box  Tab: next  Right click: turn", 16, 420, 10, grey, grey, grey, 1.0f);
  drawtext("Enter or Esc: close the box   Ins: insert//overwrite", 16, 432, 10, grey, grey, grey, 1.0f);
  // The last screenshot's name, as swapframe left it in screenshotname.
  drawtext("Shift+arrows, Home, End: select   F12: screenshot /s", 16, 444, 10, grey, grey, grey, 1.0f,
           numofscreenshots ? screenshotname : "");
  drawtext("Esc with no box open, or closing the window: quit", 16, 456, 10, grey, grey, grey, 1.0f);
  if (screenshotshown)
    drawtext("Screenshots are saved in Pictures\\Vantorel Demo", 16, 468, 10, grey, grey, grey, 1.0f);
  drawtakensettings();
}

//--------------------------------------------------------------------------- frame loop
void drawdemoframe() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);  // each view clears its own depth: on a software renderer a whole-window depth clear
                                 // costs as much as the rest of a still frame
  drawscene();
  setuptextdisplay();
  drawdemotexts();
  drawmenuitems();
  drawmousecursor(mouse.x, mouse.y, 1.0f, 1.0f, 1.0f, 1.0f);
}

// After the swap that took a screenshot asked for: its file's name is shown, or why there is none
// is said.
void notescreenshot() {
  if (screenshotrefusal) {
    saywarning("%s: no screenshot: %s", demoname, screenshotrefusal);
    return;
  }
  numofscreenshots++;
}

// The right button's release, while no box holds the keyboard (an open turn box would write its
// text back over the turn).
void turnonrightclick() {
  if (mouse.rightreleased && !menuinputkeyboard) demoturn = std::fmod(demoturn + 15.0f, 360.0f);
}

// One frame, in the order every program of the framework keeps: the menu built, SDL's events
// pumped, the keyboard and the mouse taken, the menu checked, the frame drawn, then shown.
void rundemoframe() {
  numofmenuitems = 0;
  createdemomenu();
  checksystemmessages();
  checkkeyboard();
  checkmouse();
  checkmenuitems();
  turnonrightclick();
  playboxsounds();
  drawdemoframe();
  const int shot = keywentdown(screenshotkey);
  if (shot) requestscreenshot();  // taken from this frame as swapframe shows it
  // The screenshot goes where the player keeps pictures where the system has such a folder
  // (Windows: Pictures\Vantorel Demo), else into the game folder.
  const std::string back = shot ? enterpicturesfolder("Vantorel Demo") : std::string();
  swapframe();
  if (shot) {
    screenshotshown = !back.empty();
    leavepicturesfolder(back);
    notescreenshot();
  }
}

// What the user left in the three boxes, and the textures that were found.
void printvalues() {
  std::printf("texture number: %d\nturn in degrees: %g\ncaption: %s\ntextures:", demotexture,
              static_cast<double>(demoturn), printablename(democaption).c_str());
  for (int i = 0; i < numoftgafiles; i++) std::printf(" %s", printablename(tgafiles[i]).c_str());
  std::printf("\n");
}

int demoframe() {
  waitwhilehidden(nullptr);  // a hidden window draws nothing until it is shown again or closed
  if (menuitem[0].active || windowinfo.quit) return 0;
  rundemoframe();
  return 1;
}

int enddemo() {
  printvalues();
  stopsound();
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!startdemo(argc > 0 ? argv[0] : nullptr)) return 1;
  return runframes(demoframe, enddemo);
}
