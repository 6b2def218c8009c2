// wav.cpp: WAV files into sound slots, converted to the device's 16-bit stereo at soundrate.
//
// The file is read whole in one bounded read and checked before anything is converted: the RIFF
// header, a "fmt " chunk of PCM samples (plain, or the extensible form with PCM inside), 8-bit
// unsigned or 16-bit signed, 1 or 2 channels, a rate of 1 to 192000 Hz, then the "data" chunk,
// which must lie inside the file. Rates other than soundrate are resampled linearly.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t maxrate = 192000;
// Every sample of the longest sound at the highest rate, and room for the other chunks.
constexpr size_t maxwavbytes = static_cast<size_t>(maxrate) * 4 * maxsoundseconds + (1 << 20);

uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
unsigned le16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}

struct wavformat {
  unsigned channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t databytes = 0;
};

bool pcmformat(const unsigned char* chunk, size_t size, wavformat& format) {
  if (size < 16) return false;
  unsigned tag = le16(chunk);
  if (tag == 0xFFFE && size >= 26) tag = le16(chunk + 24);  // extensible: the sub-format's first two bytes
  format.channels = le16(chunk + 2);
  format.rate = le32(chunk + 4);
  format.bits = le16(chunk + 14);
  return tag == 1 && (format.channels == 1 || format.channels == 2) && (format.bits == 8 || format.bits == 16) &&
         format.rate >= 1 && format.rate <= maxrate;
}

// The chunks, each padded to an even length; "fmt " must come before "data".
const char* readchunks(const unsigned char* bytes, size_t size, wavformat& format) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return soundnotwav;
  bool formatseen = false;
  for (size_t at = 12; size - at >= 8;) {
    const unsigned char* chunk = bytes + at + 8;
    const size_t chunkbytes = le32(bytes + at + 4);
    const size_t room = size - at - 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (chunkbytes > room || !pcmformat(chunk, chunkbytes, format)) return soundnotwav;
      formatseen = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      if (!formatseen) return soundnotwav;
      if (chunkbytes > room) return soundcutshort;
      format.data = chunk;
      format.databytes = chunkbytes;
      return nullptr;
    }
    if (chunkbytes > room) break;
    at += 8 + chunkbytes + (chunkbytes & 1);
  }
  return formatseen ? soundcutshort : soundnotwav;
}

int sampleat(const wavformat& format, size_t frame, unsigned channel) {
  const unsigned c = channel < format.channels ? channel : 0;  // mono plays on both sides
  const size_t index = frame * format.channels + c;
  if (format.bits == 8) return (format.data[index] - 128) * 256;
  return static_cast<int16_t>(le16(format.data + index * 2));
}

// Every frame of the file at soundrate, linearly between the two nearest source frames.
void convertsamples(const wavformat& format, size_t inframes, int16_t* out, size_t outframes) {
  for (size_t f = 0; f < outframes; ++f) {
    const uint64_t position = static_cast<uint64_t>(f) * format.rate;  // in soundrate-ths of a source frame
    const size_t first = static_cast<size_t>(position / soundrate);
    const int64_t weight = static_cast<int64_t>(position % soundrate);
    const size_t second = first + 1 < inframes ? first + 1 : first;
    for (unsigned c = 0; c < soundchannels; ++c) {
      const int64_t a = sampleat(format, first, c), b = sampleat(format, second, c);
      out[f * soundchannels + c] = static_cast<int16_t>(a + (b - a) * weight / soundrate);
    }
  }
}

const char* convertwav(const unsigned char* bytes, size_t size, int16_t*& samples, size_t& frames) {
  wavformat format;
  if (const char* refusal = readchunks(bytes, size, format)) return refusal;
  const size_t inframes = format.databytes / (format.channels * format.bits / 8);
  if (inframes > static_cast<size_t>(format.rate) * maxsoundseconds) return soundtoolong;
  frames = static_cast<size_t>((static_cast<uint64_t>(inframes) * soundrate + format.rate - 1) / format.rate);
  samples = nullptr;
  if (frames == 0) return nullptr;
  samples = static_cast<int16_t*>(std::malloc(frames * soundchannels * sizeof(int16_t)));
  if (!samples) return soundnomemory;
  convertsamples(format, inframes, samples, frames);
  return nullptr;
}

const char* openrefusal(int error) {
  if (error == ENOENT) return soundnofile;
  if (error == EISDIR || error == EINVAL) return soundnotregular;
  return soundunreadable;
}

// The whole file in one read, at most maxwavbytes; null with the refusal when it cannot be had.
unsigned char* readwholewav(FILE* stream, size_t& size, const char*& refusal) {
  refusal = soundunreadable;
  if (std::fseek(stream, 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(stream);
  if (length < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return nullptr;
  if (static_cast<unsigned long>(length) > maxwavbytes) {
    refusal = soundtoolong;
    return nullptr;
  }
  size = static_cast<size_t>(length);
  auto* bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!bytes) {
    refusal = soundnomemory;
    return nullptr;
  }
  size = std::fread(bytes, 1, size, stream);
  if (std::ferror(stream)) {
    std::free(bytes);
    return nullptr;
  }
  refusal = nullptr;
  return bytes;
}

}  // namespace

const char* loadsound(int slot, const char* name) {
  if (slot < 0 || slot >= numofsounds) return soundnoslot;
  if (!name) return soundnofile;
  FILE* stream = openregularfile(name);  // a pipe or device under the name would never end
  if (!stream) {
    const int error = errno;
    const char* refusal = openrefusal(error);
    errno = error;
    return refusal;
  }
  size_t size = 0;
  const char* refusal = nullptr;
  unsigned char* bytes = readwholewav(stream, size, refusal);
  const int error = errno;
  std::fclose(stream);
  if (!bytes) {
    errno = error;
    return refusal;
  }
  int16_t* samples = nullptr;
  size_t frames = 0;
  refusal = convertwav(bytes, size, samples, frames);
  std::free(bytes);
  if (refusal) return refusal;  // the slot as it was
  setsoundslot(slot, samples, frames);
  return nullptr;
}
