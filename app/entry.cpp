// entry.cpp: the program's entry; runs the setup program in its game folder. Whatever goes
// wrong is also shown in a message box where the program has no terminal (Windows, a desktop's
// menu).
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  namesetup();
  tellinwindows("Vantorel Setup");
  if (!changetoexefolder(argc > 0 ? argv[0] : nullptr, "vantorel")) return 1;
  return SDL_main(argc, argv);
}
