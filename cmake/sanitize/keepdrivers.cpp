// keepdrivers.cpp: compiled into the sanitized test programs only. The OpenGL driver that an SDL
// window brings in is unloaded again when the window closes, and what it still held at exit is
// then reported as leaked from an unknown place. Loading it once more, never to be unloaded,
// keeps its name on those reports, so that the suppression file passes over the driver's memory
// and nothing else.
#include <dlfcn.h>

namespace {
const bool driverkept = dlopen(VANTOREL_KEEP_DRIVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
}
