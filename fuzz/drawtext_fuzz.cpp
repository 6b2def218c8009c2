// Arbitrary formats with arbitrary values, positions and sizes through drawtext's expansion and
// drawing. The input is: a value count, then per value a kind byte and eight payload bytes, then
// x, y and size, then the format up to the first zero byte; what follows the format is the text
// that string values point into (at an offset given by their payload), unless the payload picks
// one of drawtext's own two buffers.
#include <cstring>
#include <string>

#include "display/display.h"
#include "support.h"

namespace {
constexpr int maxvalues = 12;
bool haveglcontext;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  haveglcontext = makefuzzglcontext();
  if (haveglcontext) {
    glGenTextures(1, &texture[fonttexture].name);
    setuptextdisplay();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  inputreader in{data, size};
  int count = static_cast<int>(in.byte() % (maxvalues + 1));
  uint32_t kinds[maxvalues];
  uint64_t payloads[maxvalues];
  for (int i = 0; i < count; ++i) kinds[i] = in.byte(), payloads[i] = in.qword();
  int x = static_cast<int>(in.dword());
  int y = static_cast<int>(in.dword());
  int cellsize = static_cast<int>(in.dword());

  const char* rest = reinterpret_cast<const char*>(in.data);
  size_t formatlength = strnlen(rest, in.size);
  std::string format(rest, formatlength);
  std::string strings = formatlength < in.size ? std::string(rest + formatlength + 1, in.size - formatlength - 1) : "";

  textvalue values[maxvalues];
  // Drawtext's own buffers change while it reads them, so with them a second expansion starts
  // from what the first left there; drawtext promises no more than staying inside them.
  bool ownbuffers = false;
  for (int i = 0; i < count; ++i) {
    switch (kinds[i] % 4) {
      case 0:
        values[i] = textvalue();
        break;
      case 1:
        values[i] = textvalue(static_cast<long long>(payloads[i]));
        break;
      case 2: {
        double f;
        memcpy(&f, &payloads[i], sizeof f);
        values[i] = textvalue(f);
        break;
      }
      default:
        // Mostly text from the input; now and then drawtext's own buffers, as the menus pass them.
        ownbuffers |= payloads[i] >> 60 == 1 || payloads[i] >> 60 == 2;
        if (payloads[i] >> 60 == 1) {
          values[i] = textvalue(textstring2);
        } else if (payloads[i] >> 60 == 2) {
          values[i] = textvalue(textstring3);
        } else {
          values[i] = textvalue(strings.c_str() + payloads[i] % (strings.size() + 1));
        }
        break;
    }
  }

  int length = expandtext(format.c_str(), values, count);
  FUZZCHECK(length >= 0 && length <= 1023);
  FUZZCHECK(static_cast<size_t>(length) == strlen(textstring2));
  std::string expanded = textstring2;

  if (haveglcontext) {
    drawtextvalues(format.c_str(), x, y, cellsize, 1.0f, 1.0f, 1.0f, 1.0f, values, count);
    FUZZCHECK(ownbuffers || expanded == textstring2);  // drawing shows the same expansion
  }
  return 0;
}
