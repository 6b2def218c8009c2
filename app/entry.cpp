// entry.cpp: the program's entry; runs the setup program in its game folder. Whatever goes
// wrong is also shown in a message box where the program has no terminal (Windows, a desktop's
// menu).
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tellinwindows("Vantorel Setup");
  if (!changetoexefolder(argc > 0 ? argv[0] : nullptr)) return 1;
  return SDL_main(argc, argv);
}
