// entry.cpp: the program's entry; runs the setup program in its game folder.
#include "app/app.h"

int main(int argc, char** argv) {
  if (!changetoexefolder(argc > 0 ? argv[0] : nullptr)) return 1;
  return SDL_main(argc, argv);
}
