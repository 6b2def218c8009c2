// sound.cpp: the audio device, the voices and the mixer.
#include "sound/sound.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

int soundopen = 0;
soundtype soundslot[numofsounds];

namespace {

struct voicetype {
  const int16_t* samples;  // null: silent
  size_t frames;
  size_t at;       // the next frame to play
  int volume;      // 0 to 256
  unsigned since;  // when it started, in voice starts: the lowest is the oldest
};
voicetype voice[numofvoices];
unsigned voicestarts = 0;

int16_t clampsample(int value) {
  return static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// SDL's audio thread (or the browser's audio callback) asks for bytes of the device's format.
void audiocallback(void*, Uint8* stream, int bytes) {
  if (bytes <= 0) return;
  mixsounds(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / (sizeof(int16_t) * soundchannels));
}

int freevoice() {
  int oldest = 0;
  for (int v = 0; v < numofvoices; ++v) {
    if (!voice[v].samples) return v;
    if (voice[v].since < voice[oldest].since) oldest = v;
  }
  return oldest;
}

}  // namespace

void mixsounds(int16_t* out, size_t frames) {
  std::memset(out, 0, frames * soundchannels * sizeof(int16_t));
  for (voicetype& v : voice) {
    if (!v.samples) continue;
    const size_t count = v.frames - v.at < frames ? v.frames - v.at : frames;
    const int16_t* in = v.samples + v.at * soundchannels;
    for (size_t i = 0; i < count * soundchannels; ++i) out[i] = clampsample(out[i] + (in[i] * v.volume >> 8));
    v.at += count;
    if (v.at >= v.frames) v.samples = nullptr;
  }
}

const char* startsound() {
  if (soundopen) return nullptr;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return soundnodevice;
  SDL_AudioSpec wanted{};
  wanted.freq = soundrate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = soundchannels;
  wanted.samples = 1024;  // about 46 ms a buffer
  wanted.callback = audiocallback;
  // With no record of what the device really plays to fill in, SDL converts the mix to it.
  if (SDL_OpenAudio(&wanted, nullptr) != 0) return soundnodevice;
  soundopen = 1;
  SDL_PauseAudio(0);
  return nullptr;
}

void stopsound() {
  if (!soundopen) return;
  SDL_CloseAudio();
  soundopen = 0;
  for (voicetype& v : voice) v.samples = nullptr;
}

int playsound(int slot, float volume) {
  if (!soundopen || slot < 0 || slot >= numofsounds || !soundslot[slot].frames) return -1;
  const float level = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
  SDL_LockAudio();
  const int v = freevoice();
  voice[v] = {soundslot[slot].samples, soundslot[slot].frames, 0, static_cast<int>(level * 256.0f + 0.5f),
              ++voicestarts};
  SDL_UnlockAudio();
  return v;
}

void stopsounds() {
  if (soundopen) SDL_LockAudio();
  for (voicetype& v : voice) v.samples = nullptr;
  if (soundopen) SDL_UnlockAudio();
}

int soundsplaying() {
  int playing = 0;
  for (const voicetype& v : voice) playing += v.samples ? 1 : 0;
  return playing;
}

void setsoundslot(int slot, int16_t* samples, size_t frames) {
  if (slot < 0 || slot >= numofsounds) {
    std::free(samples);
    return;
  }
  int16_t* old = soundslot[slot].samples;
  if (soundopen) SDL_LockAudio();
  for (voicetype& v : voice)
    if (v.samples && v.samples == old) v.samples = nullptr;
  soundslot[slot] = {samples, samples ? frames : 0};
  if (soundopen) SDL_UnlockAudio();
  std::free(old);
}
