// sound_test.cpp: WAV files into sound slots (real files in a temporary folder), and the voices
// mixed as the device would ask for them, on SDL's dummy audio driver with the device paused.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tempfolder.h"
#include "vantorel.h"

namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A WAV file of PCM samples; bytes are the data chunk's contents; extra chunks go before "fmt ".
std::string wavfile(unsigned channels, uint32_t rate, unsigned bits, const std::string& bytes, unsigned tag = 1,
                    const std::string& before = "") {
  std::string out = "RIFF";
  put32(out, static_cast<uint32_t>(4 + before.size() + 24 + 8 + bytes.size()));
  out += "WAVE" + before + "fmt ";
  put32(out, 16);
  put16(out, tag);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * channels * bits / 8);
  put16(out, channels * bits / 8);
  put16(out, bits);
  out += "data";
  put32(out, static_cast<uint32_t>(bytes.size()));
  return out + bytes;
}

std::string samples16(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) put16(out, static_cast<unsigned>(v) & 0xFFFF);
  return out;
}

class Sounds : public ::testing::Test {
 protected:
  tempfolder folder;
  void TearDown() override {
    stopsounds();
    for (int slot = 0; slot < numofsounds; ++slot) setsoundslot(slot, nullptr, 0);
    stopsound();
    SDL_Quit();
  }
  // The device open on the dummy driver and paused: only the test calls the mixer.
  void opendevice() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(startsound(), nullptr) << SDL_GetError();
    SDL_PauseAudio(1);
    SDL_LockAudio();  // waits out a callback that may have started before the pause
    SDL_UnlockAudio();
  }
  std::vector<int16_t> mix(size_t frames) {
    std::vector<int16_t> out(frames * soundchannels, 1234);
    mixsounds(out.data(), frames);
    return out;
  }
};

}  // namespace

// Every form the loader takes lands as 16-bit stereo at the device's rate: mono on both sides, 8-bit
// samples centred on 128, other rates resampled to as many frames as the time they last.
TEST_F(Sounds, WavFilesLandAs16BitStereoAtTheDevicesRate) {
  struct wavcase {
    const char* what;
    std::string file;
    size_t frames;
    int16_t first[2];
  };
  const wavcase cases[] = {
      {"16-bit stereo at the device's rate",
       wavfile(2, soundrate, 16, samples16({1000, -2000, 3000, -4000})),
       2,
       {1000, -2000}},
      {"16-bit mono", wavfile(1, soundrate, 16, samples16({-300, 300, 5})), 3, {-300, -300}},
      {"8-bit mono", wavfile(1, soundrate, 8, std::string("\x80\xff\x00", 3)), 3, {0, 0}},
      {"half the rate: twice the frames", wavfile(1, soundrate / 2, 16, samples16({100, 300})), 4, {100, 100}},
      {"a chunk to skip first",
       wavfile(1, soundrate, 16, samples16({7}), 1, std::string("LIST\x03\0\0\0abc\0", 12)),
       1,
       {7, 7}},
  };
  for (const wavcase& c : cases) {
    SCOPED_TRACE(c.what);
    writewholefile(folder.file("a.wav"), c.file);
    ASSERT_EQ(loadsound(3, "a.wav"), nullptr);
    ASSERT_EQ(soundslot[3].frames, c.frames);
    EXPECT_EQ(soundslot[3].samples[0], c.first[0]);
    EXPECT_EQ(soundslot[3].samples[1], c.first[1]);
  }
  // Between two frames of a file at half the rate, the frame in between is their mean.
  EXPECT_EQ(soundslot[3].samples[0], 7);
  writewholefile(folder.file("a.wav"), wavfile(1, soundrate / 2, 16, samples16({100, 300})));
  ASSERT_EQ(loadsound(3, "a.wav"), nullptr);
  EXPECT_EQ(soundslot[3].samples[1 * soundchannels], 200);
  EXPECT_EQ(soundslot[3].samples[2 * soundchannels], 300);
  EXPECT_EQ(soundslot[3].samples[3 * soundchannels], 300) << "the last frame held";
  // 8-bit: 255 is just below full scale, 0 is full scale down.
  writewholefile(folder.file("a.wav"), wavfile(1, soundrate, 8, std::string("\x80\xff\x00", 3)));
  ASSERT_EQ(loadsound(3, "a.wav"), nullptr);
  EXPECT_EQ(soundslot[3].samples[2], 127 * 256);
  EXPECT_EQ(soundslot[3].samples[4], -128 * 256);
}

// A file that is refused says why and leaves the slot as it was.
TEST_F(Sounds, ARefusedFileSaysWhyAndLeavesTheSlot) {
  writewholefile(folder.file("good.wav"), wavfile(1, soundrate, 16, samples16({1, 2, 3})));
  ASSERT_EQ(loadsound(5, "good.wav"), nullptr);
  const int16_t* kept = soundslot[5].samples;
  std::string cut = wavfile(1, soundrate, 16, samples16({1, 2, 3, 4}));
  cut.resize(cut.size() - 2);
  mkdir(folder.file("folder.wav").c_str(), 0755);
  struct refusal {
    const char* name;
    std::string bytes;  // empty: not written
    const char* why;
  };
  const refusal cases[] = {
      {"missing.wav", "", soundnofile},
      {"folder.wav", "", soundnotregular},
      {"text.wav", "hello, this is no sound at all", soundnotwav},
      {"float.wav", wavfile(1, soundrate, 16, samples16({1}), 3), soundnotwav},
      {"24bit.wav", wavfile(1, soundrate, 24, std::string(3, '\0')), soundnotwav},
      {"sixchannels.wav", wavfile(6, soundrate, 16, std::string(12, '\0')), soundnotwav},
      {"norate.wav", wavfile(1, 0, 16, samples16({1})), soundnotwav},
      {"cut.wav", cut, soundcutshort},
      {"long.wav", wavfile(1, 8000, 8, std::string(8000 * (maxsoundseconds + 1), '\x80')), soundtoolong},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) writewholefile(folder.file(c.name), c.bytes);
    EXPECT_EQ(loadsound(5, c.name), c.why);
    EXPECT_EQ(soundslot[5].samples, kept);
    EXPECT_EQ(soundslot[5].frames, 3u);
  }
  EXPECT_EQ(loadsound(numofsounds, "good.wav"), soundnoslot);
  EXPECT_EQ(loadsound(-1, "good.wav"), soundnoslot);
}

// Without an open device nothing plays: sound off, or no device.
TEST_F(Sounds, NothingPlaysWithoutTheDevice) {
  writewholefile(folder.file("a.wav"), wavfile(1, soundrate, 16, samples16({1000, 1000})));
  ASSERT_EQ(loadsound(0, "a.wav"), nullptr);
  EXPECT_EQ(playsound(0, 1.0f), -1);
  EXPECT_EQ(soundsplaying(), 0);
}

// The voices add up, each at its volume, held to 16 bits; a sound ends after its last frame; with
// every voice busy the one that has played longest gives way; stopsounds silences all.
TEST_F(Sounds, VoicesMixAtTheirVolumeAndEnd) {
  opendevice();
  writewholefile(folder.file("loud.wav"), wavfile(1, soundrate, 16, samples16({30000, 30000, 30000})));
  writewholefile(folder.file("soft.wav"), wavfile(2, soundrate, 16, samples16({1000, -1000})));
  ASSERT_EQ(loadsound(0, "loud.wav"), nullptr);
  ASSERT_EQ(loadsound(1, "soft.wav"), nullptr);
  EXPECT_EQ(playsound(2, 1.0f), -1) << "an empty slot";
  ASSERT_GE(playsound(1, 0.5f), 0);
  std::vector<int16_t> out = mix(2);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], -500);
  EXPECT_EQ(out[2], 0) << "silence after the sound's one frame";
  EXPECT_EQ(soundsplaying(), 0);

  ASSERT_GE(playsound(0, 1.0f), 0);
  ASSERT_GE(playsound(0, 1.0f), 0);
  out = mix(1);
  EXPECT_EQ(out[0], 32767) << "two loud voices held to 16 bits";
  stopsounds();
  EXPECT_EQ(soundsplaying(), 0);
  EXPECT_EQ(mix(1)[0], 0);

  int first = -1;
  for (int i = 0; i < numofvoices; ++i) {
    const int voice = playsound(0, 0.1f);
    if (i == 0) first = voice;
  }
  EXPECT_EQ(soundsplaying(), numofvoices);
  EXPECT_EQ(playsound(1, 1.0f), first) << "the oldest voice gives way";
  // Replacing a slot silences the voices that play it, before its samples are freed.
  writewholefile(folder.file("loud.wav"), wavfile(1, soundrate, 16, samples16({1})));
  ASSERT_EQ(loadsound(0, "loud.wav"), nullptr);
  EXPECT_EQ(soundsplaying(), 1);
}
