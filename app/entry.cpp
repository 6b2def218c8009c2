// entry.cpp: the program's entry; runs the setup program from the folder that holds it.
#include "app/app.h"

int main(int argc, char** argv) {
  changetoexefolder(argc > 0 ? argv[0] : nullptr);
  return SDL_main(argc, argv);
}
