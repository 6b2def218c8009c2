// menu.h: the immediate-mode menu (items, text boxes) and the edit bars.
#pragma once

//--------------------------------------------------------------------------- items
struct menuitemtype {
  char text[64];  // label, at most 63 characters
  int x, y;       // left and upper edge, 0..65535 after creation
  int size;       // character cell size
  float red, green, blue;
  int type;          // 0 plain, 1 text box, 2 toggle, 3 choice
  int length;        // width in cells
  int lines;         // 1, or 2 for a text box
  int key;           // shortcut key number, 0 none
  int keyrepeat;     // nonzero: activation does not latch
  int highlight;     // 0 inert, 1 normal, 2 under the mouse, 3 on or active
  int prevactive;    // persistent: active at the end of the last action step
  int active;        // persistent: activated
  int setvalue;      // choice: the value stored and shown as chosen
  int valuetype;     // text box: 0 int, 1 unsigned, 2 float, 3 string
  void* target;      // the caller's variable, not owned
  void (*action)();  // run while active, null for none
  int targetsize;    // string text box: bytes the target holds, 0 = length
};
constexpr int maxmenuitems = 256;
extern menuitemtype menuitem[maxmenuitems];
extern int numofmenuitems;     // items created this frame; the owner sets it to 0
extern int currentmenuitem;    // the item whose action runs
extern int menuinputkeyboard;  // nonzero: a text box holds the keyboard

void createmenuitem(const char* text, int x, int y, int size, float red, float green, float blue, float alpha);
void createmenuitemempty();                          // blank inert item, keeps the slot
void resetmenuitems();                               // clears active and prevactive of all 256 slots
void setmenuitem(int kind);                          // 10: key repeat
void setmenuitem(int kind, int value);               // 1: key, 2: highlight
void setmenuitem(int kind, int* target);             // 3: int text box, 8: toggle
void setmenuitem(int kind, unsigned* target);        // 4: unsigned text box
void setmenuitem(int kind, float* target);           // 5: float text box
void setmenuitem(int kind, char* target);            // 6: string text box, target holds at least length bytes
void setmenuitem(int kind, char* target, int size);  // 6: the same, target holds size bytes
void setmenuitem(int kind, void (*action)());        // 7: own action
void setmenuitem(int kind, int* target, int value);  // 9: choice button

//--------------------------------------------------------------------------- interaction
void checkmenuitems();  // hit tests, shortcuts, highlight, actions, keyboard focus
void menutoggle();      // flips the lowest bit of the target
void menuset();         // stores setvalue into the target

//--------------------------------------------------------------------------- drawing
extern char keyboardlabel[323][16];  // printable key names
void setupmenuitems();               // fills keyboardlabel
void drawmenuitems();                // labels, shortcut letters, text boxes

//--------------------------------------------------------------------------- text boxes
extern char menuinput[256];      // text of the box being edited
extern char menuinputtemp[256];  // scratch
extern int menuinputcursorpos;
extern int menuinputselectpos;
extern int menuinputinsert;                   // 0 insert, 1 overwrite
void menutextbox();                           // the text box action
int getinputletter(int repeat, int classes);  // character, 9, 10, 11, 12 or -1; moves the cursor
void addmenuinputchar(int code);              // puts a character at the cursor
int deleteselectedtext();                     // 1 if something was selected (now deleted)

//--------------------------------------------------------------------------- edit bars
struct editbartype {
  int x, y;  // left and upper edge
  int width, height;
  float red, green, blue;  // colour at the right end
  float* value;            // the edited variable, 0..1
};
extern editbartype editbar[3];
extern int numofeditbars;
void checkeditbars();   // mouse held in a bar sets its value; Ctrl snaps, Shift copies
void rendereditbars();  // gradients and markers
