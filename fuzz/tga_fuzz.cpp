// Arbitrary bytes as a TGA texture (uncompressed, run-length encoded or any other image type),
// loaded with OpenGL off with and without mip levels and with each kind of byte shuffle, from the
// "texture" folder and, with no "texturelow" folder present, from the working folder itself.
// Whatever the header claims, the slot must own a buffer of the size it states, the working
// directory must be where it was, and a mipmapped slot small enough for a real context must build
// and upload its levels inside that buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "display/display.h"
#include "files/files.h"
#include "files/tgashuffles.h"
#include "support.h"

namespace {
const std::string* folder;
bool haveglcontext;

// Reads every byte the slot says it owns, so that a buffer smaller than its size is caught.
unsigned checkslot(int slot) {
  const texturetype& t = texture[slot];
  FUZZCHECK(t.width >= 0 && t.height >= 0);
  if (t.width == 0 || t.height == 0) return 0;
  FUZZCHECK(t.pixels != nullptr);
  size_t pixels = static_cast<size_t>(t.width) * t.height * (t.mipmap ? 2 : 1);
  const volatile unsigned char* bytes = reinterpret_cast<const unsigned char*>(t.pixels);
  unsigned sum = bytes[0] + bytes[pixels * 4 - 1];
  for (size_t i = 0; i < pixels * 4; i += 4093) sum += bytes[i];
  return sum;
}

void checkworkingdirectory() {
  char here[PATH_MAX];
  FUZZCHECK(getcwd(here, sizeof here) != nullptr);
  FUZZCHECK(*folder == here);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = &enterworkfolder("tga");
  mkdir("texture", 0755);
  haveglcontext = makefuzzglcontext();
  if (haveglcontext) glGenTextures(1, &texture[3].name);
  return 0;
}

void emptyslot(int slot) {
  free(texture[slot].pixels);
  texture[slot] = texturetype{0, 0, 0, nullptr, texture[slot].name};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader takes a large image only from a file that pays for it (half its pixel bytes, or a
  // run packet per 128 pixels), so a short input claiming a huge one is refused cheaply. Accepted
  // images of more than a million pixels cost a tenth of a second or more and teach the fuzzer
  // nothing new; only those are passed over.
  if (size >= 18) {
    const long width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8);
    const long pixels = width * height, stride = data[16] / 8;
    const long smallest = data[2] == 10 ? (pixels + 127) / 128 * (1 + stride) : pixels * stride / 2;
    if (pixels > (1L << 20) && static_cast<long>(size) - 18 >= smallest) return 0;
  }
  writefile("texture/image.tga", data, size);
  writefile("image.tga", data, size);

  windowinfo.opengl = 0;
  tgashufflelimit = size % 3;  // AVX2, SSSE3 or the plain loops, whichever the processor has
  const char* refusal = loadtexturetga(1, "image.tga", 0, 0);
  checkworkingdirectory();
  checkslot(1);
  // Slot 1 starts empty: a refused file leaves it so, and one taken has the header's sizes.
  if (refusal) FUZZCHECK(texture[1].width == 0 && texture[1].height == 0 && !texture[1].pixels);
  if (!refusal && size >= 18) FUZZCHECK(texture[1].width == (data[12] | (data[13] << 8)));
  loadtexturetga(2, "image.tga", 1, 1);
  checkworkingdirectory();
  checkslot(2);

  // The upload path with mip levels, kept to images a small context takes in a moment.
  const texturetype& t = texture[2];
  if (haveglcontext && t.width > 0 && t.height > 0 && static_cast<long>(t.width) * t.height <= 512 * 512) {
    windowinfo.opengl = 1;
    loadtexturetga(3, "image.tga", 1, 0);
    checkworkingdirectory();
    checkslot(3);
    windowinfo.opengl = 0;
  }
  for (int slot = 1; slot <= 3; ++slot) emptyslot(slot);
  return 0;
}
