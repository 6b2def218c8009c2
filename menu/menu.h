// menu.h: the immediate-mode menu (items, text boxes) and the edit bars.
#pragma once
#include "input/input.h"

//--------------------------------------------------------------------------- items
struct menuitemtype {
  char text[64];  // label, at most 63 characters
  int x, y;       // left and upper edge, 0..65535 after creation
  int size;       // character cell size
  float red, green, blue;
  int type;          // itemplain, itemtextbox, itemtoggle or itemchoice
  int length;        // width in cells
  int lines;         // 1, or 2 for a text box
  int key;           // shortcut key number, 0 none
  int keyrepeat;     // nonzero: activation does not latch
  int highlight;     // highlightinert, highlightnormal, highlightpointed or highlighton
  int prevactive;    // persistent: active at the end of the last action step
  int active;        // persistent: activated
  int setvalue;      // choice: the value stored and shown as chosen
  int valuetype;     // text box: valueint, valueunsigned, valuefloat or valuestring
  void* target;      // the caller's variable, not owned
  void (*action)();  // run while active, null for none
  int targetsize;    // string text box: bytes the target holds, 0 = length
};
constexpr int maxmenuitems = 256;

// The item types, the value types of a text box and the highlight levels.
constexpr int itemplain = 0, itemtextbox = 1, itemtoggle = 2, itemchoice = 3;
constexpr int valueint = 0, valueunsigned = 1, valuefloat = 2, valuestring = 3;
constexpr int highlightinert = 0;    // not tested, drawn dim, no shortcut letter
constexpr int highlightnormal = 1;   // drawn at 3/4
constexpr int highlightpointed = 2;  // under the mouse, drawn at 7/8
constexpr int highlighton = 3;       // a toggle on, a choice chosen or an active item: full colour

// The kinds of setmenuitem, each with the arguments it takes.
constexpr int setitemkey = 1;         // key number
constexpr int setitemhighlight = 2;   // highlight level
constexpr int setitemint = 3;         // int* : a text box
constexpr int setitemunsigned = 4;    // unsigned* : a text box
constexpr int setitemfloat = 5;       // float* : a text box
constexpr int setitemstring = 6;      // char* (and its size) : a text box
constexpr int setitemaction = 7;      // void (*)() : the item's own action
constexpr int setitemtoggle = 8;      // int* : a toggle of its lowest bit
constexpr int setitemchoice = 9;      // int*, value : a choice button
constexpr int setitemkeyrepeat = 10;  // none : activation does not latch
extern menuitemtype menuitem[maxmenuitems];
extern int numofmenuitems;     // items created this frame; the owner sets it to 0
extern int currentmenuitem;    // the item whose action runs
extern int menuinputkeyboard;  // nonzero: a text box holds the keyboard

void createmenuitem(const char* text, int x, int y, int size, float red, float green, float blue, float alpha);
void createmenuitemempty();                          // blank inert item, keeps the slot
void resetmenuitems();                               // clears active and prevactive of all 256 slots
void setmenuitem(int kind);                          // setitemkeyrepeat
void setmenuitem(int kind, int value);               // setitemkey, setitemhighlight
void setmenuitem(int kind, int* target);             // setitemint, setitemtoggle
void setmenuitem(int kind, unsigned* target);        // setitemunsigned
void setmenuitem(int kind, float* target);           // setitemfloat
void setmenuitem(int kind, char* target);            // setitemstring, target holds at least length bytes
void setmenuitem(int kind, char* target, int size);  // setitemstring, target holds size bytes
void setmenuitem(int kind, void (*action)());        // setitemaction
void setmenuitem(int kind, int* target, int value);  // setitemchoice

//--------------------------------------------------------------------------- interaction
void checkmenuitems();  // hit tests, shortcuts, highlight, actions, keyboard focus
void menutoggle();      // flips the lowest bit of the target
void menuset();         // stores setvalue into the target

//--------------------------------------------------------------------------- drawing
extern char keyboardlabel[numofkeys][16];  // printable key names
void setupmenuitems();                     // fills keyboardlabel
void drawmenuitems();                      // labels, shortcut letters, text boxes

//--------------------------------------------------------------------------- text boxes
constexpr int menuinputsize = 256;
extern char menuinput[menuinputsize];      // text of the box being edited
extern char menuinputtemp[menuinputsize];  // scratch
extern int menuinputcursorpos;
extern int menuinputselectpos;
extern int menuinputinsert;  // 0 insert, 1 overwrite

// The character classes getinputletter accepts, as bits, and its results besides a character.
constexpr int classletters = 1, classdigits = 2, classperiod = 4, classspace = 8, classminus = 16;
constexpr int classpunctuation = 32;  // the other punctuation and every symbol typed with Shift
constexpr int classall = 255;
constexpr int inputnothing = -1;
constexpr int inputdeleteforward = 9;    // Delete or the keypad period
constexpr int inputdeletebackward = 10;  // Backspace
constexpr int inputclose = 11;           // Return or Escape
constexpr int inputnextbox = 12;         // Tab

void menutextbox();                           // the text box action
int getinputletter(int repeat, int classes);  // a character (32 or more) or one of the codes above; moves the cursor
void addmenuinputchar(int code);              // puts a character at the cursor
int deleteselectedtext();                     // 1 if something was selected (now deleted)
// The value of a box's target as text into text (menuinputsize bytes), a string target read up
// to readable bytes; the length of the text.
int formatmenuvalue(const menuitemtype& item, char* text, int readable);

//--------------------------------------------------------------------------- edit bars
struct editbartype {
  int x, y;  // left and upper edge
  int width, height;
  float red, green, blue;  // colour at the right end
  float* value;            // the edited variable, 0..1
};
constexpr int maxeditbars = 3;
extern editbartype editbar[maxeditbars];
extern int numofeditbars;
void checkeditbars();   // mouse held in a bar sets its value; Ctrl snaps, Shift copies
void rendereditbars();  // gradients and markers
