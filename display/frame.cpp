// frame.cpp: the end of a frame: the work that needs the drawn frame, the buffer swap, the rest of
// the frame waited out where the swap does not wait for the display, and the frame's length.
#include <SDL.h>

#include "display/display.h"
#include "platform/platform.h"

int framerate = 60;
float frameseconds = 1.0f / 60.0f;
void (*beforeswapwork)() = nullptr;

namespace {

// The frames since the schedule started, when it started (SDL's milliseconds) and at what rate:
// frame n is due n framerate-ths of a second after the start.
Uint32 schedulestart = 0;
Uint32 scheduledframes = 0;
int scheduledrate = 0;  // 0: no schedule yet
Uint32 lastswap = 0;
bool swapped = false;

constexpr int fastestframerate = 1000;  // SDL's clock counts milliseconds
constexpr float longestframe = 0.25f;   // what one frame may count for, after a stall or a hidden window

int pacedrate() {
  return framerate > fastestframerate ? fastestframerate : framerate;
}

Uint32 framedue(Uint32 frames) {
  const Uint32 rate = static_cast<Uint32>(scheduledrate);
  return schedulestart + (frames * 1000 + rate - 1) / rate;
}

void startschedule(Uint32 now, int rate) {
  schedulestart = now;
  scheduledframes = 0;
  scheduledrate = rate;
}

void notefinishedframe() {
  const Uint32 now = SDL_GetTicks();
  if (swapped) {
    const float seconds = static_cast<float>(now - lastswap) / 1000.0f;
    frameseconds = seconds < longestframe ? seconds : longestframe;
  }
  swapped = true;
  lastswap = now;
}

}  // namespace

void waitoutframe() {
  const int rate = pacedrate();
  if (!framesmaywait() || rate <= 0) return;
  const Uint32 now = SDL_GetTicks();
  if (scheduledrate != rate) {
    startschedule(now, rate);
    return;
  }
  ++scheduledframes;
  const Sint32 early = static_cast<Sint32>(framedue(scheduledframes) - now);
  if (early > 0) {
    SDL_Delay(static_cast<Uint32>(early));
  } else if (-early > 1000 / rate) {
    // A frame late (a slow frame, a stall, a wait while hidden): the schedule starts again from
    // now rather than running frames back to back to catch up.
    startschedule(now, rate);
  }
  if (scheduledframes == static_cast<Uint32>(rate)) {
    schedulestart += 1000;
    scheduledframes = 0;
  }
}

void swapframe() {
  if (beforeswapwork) beforeswapwork();
  SDL_GL_SwapBuffers();
  waitoutframe();
  notefinishedframe();
}
