// frameshim.c: preloaded into a program to time it from the outside without changing it.
// It wraps SDL_GL_SwapBuffers, notes when the first frame reached the screen, times the frames
// after a warm-up, and after VANTOREL_FRAMES swaps pushes a quit event so that the program ends
// the way a closed window ends it. At exit it appends one line to VANTOREL_FRAME_REPORT:
//   window=<ns> firstswap=<ns> frames=<n> measured=<n> framens=<mean ns> waitns=<mean ns>
//   peakkb=<VmHWM> anonkb=<RssAnon> filekb=<RssFile>
// where window is when SDL_SetVideoMode returned and firstswap when the first swap returned,
// both CLOCK_MONOTONIC, so that start-up splits into opening the window and the first frame;
// framens is what a measured frame took, less waitns, the time it slept in SDL_Delay (a program
// that holds its frames to the display's rate waits out the rest of each one there);
// the memory resident at the last frame is split into anonymous pages and pages of mapped files
// (program and library code among them).
//
// Without VANTOREL_FRAMES the program runs until it ends by itself. With VANTOREL_SWAP_COUNT naming
// a file of at least 8 bytes, the number of swaps done so far is kept in its first 8 bytes (host
// order, stored after each swap has returned), so that a test driving the program can tell when
// the frames after its input have been drawn. When the file has 16 bytes, the next 8 hold the bytes
// the program holds allocated from the C library's heap (all arenas, mapped blocks included),
// taken at every eighth swap: what it allocates and keeps, whatever else the machine does. When it
// has 24, the next 8 hold the milliseconds the frame loop's thread has asked SDL_Delay to sleep
// since its first swap: what the program chose to wait, which a loaded machine can only shorten.
// When it has 32, the last 8 are a hold between frames: a test that stores 1 there has the program
// stop after its next swap, before the next frame reads any input; the shim stores 2 once it is
// held there and goes on when the test stores 0. What the test sends meanwhile reaches the program
// all at once in its next frame, as it does when a frame takes long.
//
// With VANTOREL_STUCK_SWAP=n the swap after the n-th never returns, as one waiting on a compositor
// that does not answer: the program's frame loop stops there, signals and all.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static long framecount;
static long framelimit = -1;
static long warmup = 20;
static long long windowopened, firstswap, markstart, markend;
static long markframes;
static long anonkb, filekb;    // resident at the last counted frame
static uint64_t* sharedcount;  // the first 8 bytes of VANTOREL_SWAP_COUNT, or null
static uint64_t* sharedheap;   // its next 8 bytes, when it has them
static uint64_t* shareddelay;  // and the 8 after those
static uint64_t* sharedhold;   // and the 8 after those: the hold between frames
static long stuckafter = -1;   // VANTOREL_STUCK_SWAP
static long long waited;       // in SDL_Delay on the swapping thread during the measured frames
static pthread_t swapthread;   // the thread of the first swap: the program's frame loop

static long statuskb(const char* field);

static long long nowns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void readlimits(void) {
  const char* frames = getenv("VANTOREL_FRAMES");
  const char* warm = getenv("VANTOREL_WARMUP");
  const char* stuck = getenv("VANTOREL_STUCK_SWAP");
  framelimit = frames ? atol(frames) : -1;
  if (stuck && *stuck) stuckafter = atol(stuck);
  if (warm) warmup = atol(warm);
  if (framelimit > 0 && warmup >= framelimit) warmup = 0;
}

static void opensharedcount(void) {
  const char* path = getenv("VANTOREL_SWAP_COUNT");
  if (!path || !*path) return;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat file;
  if (fstat(fd, &file) != 0 || file.st_size < (off_t)sizeof *sharedcount) {  // a shorter file would fault
    close(fd);
    return;
  }
  size_t words = (size_t)file.st_size / sizeof *sharedcount;
  if (words > 4) words = 4;
  void* mapped = mmap(NULL, words * sizeof *sharedcount, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return;
  sharedcount = mapped;
  if (words >= 2) sharedheap = sharedcount + 1;
  if (words >= 3) shareddelay = sharedcount + 2;
  if (words == 4) sharedhold = sharedcount + 3;
}

// Held after a swap while the test asks it: 1 asks, 2 says held, 0 lets it go on.
static void holdwhileasked(void) {
  uint64_t asked = 1;
  if (!sharedhold || !__atomic_compare_exchange_n(sharedhold, &asked, 2, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
  const struct timespec step = {0, 1000000};
  while (__atomic_load_n(sharedhold, __ATOMIC_ACQUIRE) != 0) nanosleep(&step, NULL);
}

// The bytes handed out by malloc and not freed: in use in the arenas, plus blocks mapped on their own.
static uint64_t heapinuse(void) {
  struct mallinfo2 heap = mallinfo2();
  return (uint64_t)heap.uordblks + (uint64_t)heap.hblkhd;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  static SDL_Surface* (*real)(int, int, int, Uint32);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_SetVideoMode");
  SDL_Surface* surface = real(width, height, bpp, flags);
  if (!windowopened) windowopened = nowns();
  return surface;
}

void SDL_GL_SwapBuffers(void) {
  static void (*real)(void);
  if (!real) {
    *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    readlimits();
    opensharedcount();
    swapthread = pthread_self();
  }
  if (framecount == stuckafter)
    for (;;) pause();  // a signal handler runs, and the swap goes on waiting
  real();
  long long now = nowns();
  ++framecount;
  if (sharedheap && framecount % 8 == 1) __atomic_store_n(sharedheap, heapinuse(), __ATOMIC_RELEASE);
  if (sharedcount) __atomic_store_n(sharedcount, (uint64_t)framecount, __ATOMIC_RELEASE);
  if (framecount == 1) firstswap = now;
  if (framecount == warmup + 1) markstart = now, markframes = 0, waited = 0;
  if (framecount > warmup + 1) markend = now, ++markframes;
  if (framecount == framelimit) {
    anonkb = statuskb("RssAnon");
    filekb = statuskb("RssFile");
    SDL_Event quit;
    memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  holdwhileasked();
}

void SDL_Delay(Uint32 ms) {
  static void (*real)(Uint32);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_Delay");
  long long start = nowns();
  if (shareddelay && framecount > 0 && pthread_equal(pthread_self(), swapthread))
    __atomic_add_fetch(shareddelay, (uint64_t)ms, __ATOMIC_RELEASE);
  real(ms);
  // SDL's own threads (its timer thread sleeps a millisecond at a time) are not the frame loop.
  if (markstart && framecount != framelimit && pthread_equal(pthread_self(), swapthread)) waited += nowns() - start;
}

// One field of /proc/self/status in KiB: VmHWM (peak resident), RssAnon, RssFile.
static long statuskb(const char* field) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  size_t length = strlen(field);
  if (!status) return 0;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, field, length) == 0 && line[length] == ':') kb = atol(line + length + 1);
  fclose(status);
  return kb;
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("VANTOREL_FRAME_REPORT");
  if (!path) return;
  FILE* out = fopen(path, "a");
  if (!out) return;
  long long framens = markframes > 0 ? (markend - markstart - waited) / markframes : 0;
  long long waitns = markframes > 0 ? waited / markframes : 0;
  fprintf(out,
          "window=%lld firstswap=%lld frames=%ld measured=%ld framens=%lld waitns=%lld peakkb=%ld anonkb=%ld "
          "filekb=%ld\n",
          windowopened, firstswap, framecount, markframes, framens, waitns, statuskb("VmHWM"), anonkb, filekb);
  fclose(out);
}
