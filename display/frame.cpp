// frame.cpp: the end of a frame: the buffer swap, and the rest of the frame waited out where the
// swap does not wait for the display.
#include <SDL.h>

#include "display/display.h"
#include "platform/platform.h"

namespace {

// The frames since the schedule started, and when it started (SDL's milliseconds): frame n is
// due n 60ths of a second after the start.
Uint32 schedulestart = 0;
Uint32 scheduledframes = 0;
bool scheduled = false;

Uint32 framedue(Uint32 frames) {
  return schedulestart + (frames * 1000 + maxframespersecond - 1) / maxframespersecond;
}

}  // namespace

void waitoutframe() {
  if (!framesmaywait()) return;
  const Uint32 now = SDL_GetTicks();
  if (!scheduled) {
    scheduled = true;
    schedulestart = now;
    scheduledframes = 0;
    return;
  }
  ++scheduledframes;
  const Sint32 early = static_cast<Sint32>(framedue(scheduledframes) - now);
  if (early > 0) {
    SDL_Delay(static_cast<Uint32>(early));
  } else if (-early > static_cast<Sint32>(1000 / maxframespersecond)) {
    // A frame late (a slow frame, a wait while hidden): the schedule starts again from now
    // rather than running frames back to back to catch up.
    schedulestart = now;
    scheduledframes = 0;
  }
  if (scheduledframes == maxframespersecond) {
    schedulestart += 1000;
    scheduledframes = 0;
  }
}

void swapframe() {
  SDL_GL_SwapBuffers();
  waitoutframe();
}
