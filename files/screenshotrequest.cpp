// screenshotrequest.cpp: a screenshot of the frame being drawn, taken by swapframe from the back
// buffer just before it shows the frame.
#include "core/core.h"
#include "display/display.h"
#include "files/files.h"

int screenshotrequested = 0;
char screenshotname[13] = "";
const char* screenshotrefusal = nullptr;

namespace {

void takerequestedscreenshot() {
  if (!screenshotrequested) return;
  screenshotrequested = 0;
  const long long width = windowinfo.width, height = windowinfo.height;
  if (width > 0 && height > 0 && width * height * 4 <= static_cast<long long>(sizeof screenshotbuffer))
    readscreenpixels(GL_BACK, windowinfo.width, windowinfo.height);
  screenshotrefusal = savescreenshot(windowinfo.width, windowinfo.height, screenshotname);  // refuses a larger window
}

}  // namespace

void requestscreenshot() {
  screenshotrequested = 1;
  beforeswapwork = takerequestedscreenshot;
}
