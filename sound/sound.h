// sound.h: short sounds from WAV files, mixed on a few voices over SDL's audio.
#pragma once
#include <cstddef>
#include <cstdint>

//--------------------------------------------------------------------------- the device
// The device plays 16-bit stereo at this rate; every sound is converted to it when it is loaded,
// so the mixer only adds samples: it allocates nothing and takes no lock but SDL's own.
constexpr int soundrate = 22050;
constexpr int soundchannels = 2;
// Opens the audio device (SDL's audio subsystem started where it is not yet): 0 open; else why
// not, one of the words below or SDL's own reason. Without it every call below is silent.
const char* startsound();
void stopsound();      // closes the device; the slots keep their sounds for a later startsound
extern int soundopen;  // 1 while the device is open
inline constexpr char soundnodevice[] = "no audio device";  // SDL's reason follows in its error text

//--------------------------------------------------------------------------- the sounds
constexpr int numofsounds = 64;  // slots for loaded sounds
constexpr int numofvoices = 8;   // sounds that play at once
struct soundtype {
  int16_t* samples;  // left and right in turn at soundrate; owned by the slot (malloc/free)
  size_t frames;     // pairs of samples; 0 = empty slot
};
extern soundtype soundslot[numofsounds];
// A WAV file (PCM, 8 or 16 bits, mono or stereo, any rate up to 192000 Hz, at most maxsoundseconds
// long) into a slot, converted to the device's format. 0 when the slot holds it; else why not, one
// of the words below, which a program may print after the file's name or compare. A refused file
// leaves the slot as it was.
const char* loadsound(int slot, const char* name);
constexpr int maxsoundseconds = 60;
inline constexpr char soundnoslot[] = "no such sound slot";  // slot outside 0 to 63
inline constexpr char soundnofile[] = "no such file";
inline constexpr char soundnotregular[] = "not a regular file";  // a folder, a pipe, a device
inline constexpr char soundunreadable[] = "cannot be read";      // errno says why
inline constexpr char soundnotwav[] = "not a WAV file of PCM samples (8 or 16 bits, 1 or 2 channels)";
inline constexpr char soundtoolong[] = "longer than a sound may be (maxsoundseconds)";
inline constexpr char soundcutshort[] = "shorter than its header says";
inline constexpr char soundnomemory[] = "no memory for its samples";
// Gives the slot samples (frames pairs, malloc'd; the slot owns them from now on) in place of what
// it held, which is freed once no voice plays it.
void setsoundslot(int slot, int16_t* samples, size_t frames);
// Plays the slot's sound once on a free voice (the one that has played longest when all are busy)
// at volume 0 (silent) to 1 (as recorded): the voice's number, or -1 when nothing plays (no
// device, an empty slot, no such slot).
int playsound(int slot, float volume);
void stopsounds();    // every voice falls silent
int soundsplaying();  // voices playing now
// Mixes frames pairs of samples of what the voices play into out, and moves them on: what the
// device asks for when it needs more (the tests call it directly).
void mixsounds(int16_t* out, size_t frames);
