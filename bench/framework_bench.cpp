// framework_bench.cpp: the framework's file, image and text paths side by side with what a
// game developer would use instead, on the same input in the same run. Pairs are named
// <what>/ours and <what>/peer; bench/report.py turns them into the table of ratios.
#include <GL/glu.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "vantorel.h"

extern char** environ;

//--------------------------------------------------------------------------- allocation counter
// Counts heap allocations while armed, to show that drawing text allocates nothing. Mesa's own
// allocations (its vertex buffers, and its shader cache and compiler when a new drawing state
// comes up) are counted apart: they are those with a frame inside the OSMesa library on the
// stack.
static std::atomic<long> ownallocations{0};
static std::atomic<long> mesaallocations{0};
static std::atomic<bool> countallocations{false};
static uintptr_t mesafirst = 0, mesalast = 0;
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* old, size_t size);

static bool insidemesa(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  return at >= mesafirst && at < mesalast;
}

static void countallocation() {
  if (!countallocations.load(std::memory_order_relaxed)) return;
  static thread_local bool counting = false;  // backtrace may allocate itself
  if (counting) return;
  counting = true;
  void* frames[48];
  const int depth = backtrace(frames, 48);
  bool mesa = false;
  for (int i = 0; i < depth && !mesa; ++i) mesa = insidemesa(frames[i]);
  (mesa ? mesaallocations : ownallocations).fetch_add(1, std::memory_order_relaxed);
  counting = false;
}
extern "C" void* malloc(size_t size) {
  countallocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  countallocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* old, size_t size) {
  countallocation();
  return __libc_realloc(old, size);
}

// The address range of the loaded OSMesa library.
static void findmesa() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libOSMesa")) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const uintptr_t first = info->dlpi_addr + segment.p_vaddr, last = first + segment.p_memsz;
          if (!mesafirst || first < mesafirst) mesafirst = first;
          if (last > mesalast) mesalast = last;
        }
        return 1;
      },
      nullptr);
  void* frames[4];
  backtrace(frames, 4);  // loads the unwinder before any allocation is counted
}

//--------------------------------------------------------------------------- fixtures
namespace {

std::string benchfolder() {
  static std::string folder = [] {
    std::string templ = std::filesystem::temp_directory_path().string() + "/vantorel-bench-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return folder;
}

struct cwdguard {
  std::string previous = std::filesystem::current_path().string();
  explicit cwdguard(const std::string& to) { std::filesystem::current_path(to); }
  ~cwdguard() { std::filesystem::current_path(previous); }
};

// A width x height TGA with all-different pixels, 24 or 32 bits, rows bottom-up or top-down.
std::string maketga(int width, int height, int depth, bool topdown) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(width & 255), bytes[13] = static_cast<char>(width >> 8);
  bytes[14] = static_cast<char>(height & 255), bytes[15] = static_cast<char>(height >> 8);
  bytes[16] = static_cast<char>(depth);
  bytes[17] = static_cast<char>((depth == 32 ? 8 : 0) | (topdown ? 0x20 : 0));
  const int stride = depth / 8;
  bytes.resize(18 + static_cast<size_t>(width) * height * stride);
  for (size_t i = 18, n = 0; i < bytes.size(); ++i, ++n) bytes[i] = static_cast<char>((n * 7 + n / 1021) & 255);
  return bytes;
}

void writefile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
  std::fclose(out);
}

std::string tgafolder() {
  static std::string folder = [] {
    std::string root = benchfolder() + "/tga";
    std::filesystem::create_directories(root + "/texture");
    for (int depth : {24, 32})
      for (bool topdown : {false, true})
        writefile(root + "/texture/image" + std::to_string(depth) + (topdown ? "topdown" : "bottomup") + ".tga",
                  maketga(1024, 1024, depth, topdown));
    return root;
  }();
  return folder;
}

struct glcontext {
  OSMesaContext context = nullptr;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(640 * 480 * 4);
  glcontext() {
    context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, 640, 480)) std::abort();
  }
  ~glcontext() { OSMesaDestroyContext(context); }
};

std::vector<uint32_t> imagepixels(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height * 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  return pixels;
}

}  // namespace

//--------------------------------------------------------------------------- TGA loading
// Each load starts from an empty slot, so that it allocates its buffer and frees it like the
// others do. glibc hands a freed buffer of this size back on the next allocation, so in the loop
// no side pays page faults; a game's first load of a texture pays them on every side alike.
static void tgaours(benchmark::State& state, const char* name) {
  cwdguard inside(tgafolder());
  windowinfo.opengl = 0;
  int width = 0;
  for (auto _ : state) {
    loadtexturetga(1, name, 0, 0);
    benchmark::DoNotOptimize(texture[1].pixels);
    width = texture[1].width;
    std::free(texture[1].pixels);
    texture[1] = texturetype{};
  }
  if (width != 1024) state.SkipWithError("the TGA was not loaded");
}
static void tgapeer(benchmark::State& state, const char* name) {
  std::string path = tgafolder() + "/texture/" + name;
  for (auto _ : state) {
    int width, height, channels;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}
// The least any loader pays: the file's pixel bytes read with read(2) into a fresh buffer of
// the slot's size, converting nothing.
static void tgafloor(benchmark::State& state, const char* name, int depth) {
  std::string path = tgafolder() + "/texture/" + name;
  const size_t slotbytes = 1024 * 1024 * 4, pixelbytes = 1024 * 1024 * static_cast<size_t>(depth / 8);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto* buffer = static_cast<unsigned char*>(std::malloc(slotbytes));
    size_t got = 0;
    if (fd >= 0 && buffer && lseek(fd, 18, SEEK_SET) == 18)
      while (got < pixelbytes) {
        const ssize_t n = read(fd, buffer + got, pixelbytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    if (got != pixelbytes) state.SkipWithError("the pixel bytes were not read");
  }
}
// The four files, each against stbi_load and against the read floor, registered in this order.
struct tgabench {
  const char* name;
  const char* file;
  int depth;
};
constexpr tgabench tgabenches[] = {{"tga24bottomup", "image24bottomup.tga", 24},
                                   {"tga24topdown", "image24topdown.tga", 24},
                                   {"tga32bottomup", "image32bottomup.tga", 32},
                                   {"tga32topdown", "image32topdown.tga", 32}};
const int tgaregistered = [] {
  for (const auto& b : tgabenches) {
    const std::string name = b.name;
    benchmark::RegisterBenchmark((name + "/ours").c_str(), tgaours, b.file)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/peer").c_str(), tgapeer, b.file)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/floor").c_str(), tgafloor, b.file, b.depth)->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

//--------------------------------------------------------------------------- mip chain
static void mipours(benchmark::State& state) {
  glcontext gl;
  windowinfo.opengl = 1;
  std::vector<uint32_t> pixels = imagepixels(1024, 1024);
  glGenTextures(1, &texture[2].name);
  texture[2].width = 1024, texture[2].height = 1024, texture[2].mipmap = 1, texture[2].pixels = pixels.data();
  for (auto _ : state) {
    setuptexture(2);
    glFinish();
  }
  texture[2] = texturetype{};
}
static void mippeer(benchmark::State& state) {
  glcontext gl;
  std::vector<uint32_t> pixels = imagepixels(1024, 1024);
  GLuint name;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (auto _ : state) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 1024, 1024, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
  }
}
BENCHMARK(mipours)->Name("mipchain/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(mippeer)->Name("mipchain/peer")->Unit(benchmark::kMillisecond);

//--------------------------------------------------------------------------- box filter alone
static void boxours(benchmark::State& state) {
  std::vector<uint32_t> pixels = imagepixels(1024, 1024);
  texture[3].width = 1024, texture[3].height = 1024, texture[3].mipmap = 1, texture[3].pixels = pixels.data();
  for (auto _ : state) {
    filtermiplevels(3);
    benchmark::DoNotOptimize(pixels.data());
  }
  texture[3] = texturetype{};
}
static void boxpeer(benchmark::State& state) {
  std::vector<uint32_t> from = imagepixels(1024, 1024), to(1024 * 1024);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), 1024 * 1024 * 4);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(boxours)->Name("boxfilter/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(boxpeer)->Name("boxfilter/peer")->Unit(benchmark::kMicrosecond);

//--------------------------------------------------------------------------- screenshot
static void fillscreenshot() {
  for (size_t i = 0; i < 640 * 480 * 4; ++i) screenshotbuffer[i] = static_cast<unsigned char>(i * 31 + i / 640);
}
static void shotours(benchmark::State& state) {
  std::string folder = benchfolder() + "/shot-ours";
  std::filesystem::create_directories(folder);
  cwdguard inside(folder);
  windowinfo.width = 640, windowinfo.height = 480;
  fillscreenshot();
  for (auto _ : state) {
    if (!writescreenshot(640, 480)) state.SkipWithError("no screenshot written");
    unlink("scsht000.bmp");
  }
}
static void shotpeer(benchmark::State& state) {
  std::string folder = benchfolder() + "/shot-peer";
  std::filesystem::create_directories(folder);
  cwdguard inside(folder);
  fillscreenshot();
  // stb writes top row first; hand it the same pixels as 24-bit rows, converted outside the loop.
  std::vector<unsigned char> rgb(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(479 - y) * 640 + x) * 3 + c] =
            screenshotbuffer[(static_cast<size_t>(y) * 640 + x) * 4 + c];
  for (auto _ : state) {
    if (!stbi_write_bmp("scsht000.bmp", 640, 480, 3, rgb.data())) state.SkipWithError("stb wrote nothing");
    unlink("scsht000.bmp");
  }
}
BENCHMARK(shotours)->Name("screenshot/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(shotpeer)->Name("screenshot/peer")->Unit(benchmark::kMicrosecond);

//--------------------------------------------------------------------------- saving the settings
// A folder of 200,000 files named exactly like the temporaries of killed saves that no save may
// remove (each a byte larger than a settings file, sparse), against an empty one: each save
// looks at a bounded number of such names, so the first costs about what the second does.
static void removecrowded() {
  std::error_code ignored;
  std::filesystem::remove_all(benchfolder() + "/crowded", ignored);  // 200,000 names are not left behind
}
static std::string crowdedfolder() {
  static std::string folder = [] {
    std::string root = benchfolder() + "/crowded";
    std::atexit(removecrowded);
    std::filesystem::create_directories(root);
    for (int i = 0; i < 200000; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, ".hwconfig.cfg.vantorel-save-%08d", i);
      int fd = open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd >= 0 && ftruncate(fd, configfilesize + 1) != 0) std::abort();
      if (fd >= 0) close(fd);
    }
    return root;
  }();
  return folder;
}
static void savein(benchmark::State& state, const std::string& folder) {
  cwdguard inside(folder);
  for (auto _ : state)
    if (!saveconfigto("hwconfig.cfg", "vantorel-bench")) state.SkipWithError("the save failed");
}
static void saveours(benchmark::State& state) {
  savein(state, crowdedfolder());
}
static void savepeer(benchmark::State& state) {
  std::string folder = benchfolder() + "/uncrowded";
  std::filesystem::create_directories(folder);
  savein(state, folder);
}
BENCHMARK(saveours)->Name("savecrowded/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(savepeer)->Name("savecrowded/peer")->Unit(benchmark::kMillisecond);

//--------------------------------------------------------------------------- directory listing
static std::string listfolder() {
  static std::string folder = [] {
    std::string root = benchfolder() + "/list";
    std::filesystem::create_directories(root);
    for (int i = 0; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%05d.%s", i % 2 ? "wall" : "Floor", (i * 7919) % 10000,
                    i % 3 ? "tga" : "txt");
      int fd = open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) close(fd);
    }
    return root;
  }();
  return folder;
}
static char listtable[10001][32];
static void listours(benchmark::State& state) {
  cwdguard inside(listfolder());
  for (auto _ : state) {
    listfiles("*.tga", listtable, 10001, 0);
    benchmark::DoNotOptimize(listtable[0][0]);
  }
}
static void listpeer(benchmark::State& state) {
  std::string folder = listfolder();
  char lang[] = "LC_ALL=C";
  char* env[] = {lang, nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char ls[] = "ls", one[] = "-1";
    char* argv[] = {ls, one, folder.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, env) != 0) state.SkipWithError("cannot start ls");
    int status;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
  }
}
BENCHMARK(listours)->Name("listing/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(listpeer)->Name("listing/peer")->Unit(benchmark::kMillisecond);

//--------------------------------------------------------------------------- formatted text
// An 80-character line with every kind of escape; the peer prints the same text with snprintf.
static const char* const lineformat = "/s got /I in /i rounds, ratio /f, id /x, flags /u /c";
static const char* const peerformat = "%s got %d,%03d,%03d in %d rounds, ratio %f, id %X, flags %u %c";
static void textours(benchmark::State& state) {
  glcontext gl;
  windowinfo.width = 640, windowinfo.height = 480;
  windowinfo.opengl = 1;
  glGenTextures(1, &texture[fonttexture].name);
  loadfont();  // without a font.bmp beside the bench, a blank font: the same texture size and filters
  setuptextdisplay();
  auto draw = [] {
    drawtext(lineformat, 0, 240, 8, 1.0f, 1.0f, 1.0f, 1.0f, "Somebody", 1234567, 42, 3.25, 0xBEEFu, 4000000000u, 'Z');
  };
  draw();  // the first call lets OpenGL set up its own buffers
  glFinish();
  findmesa();
  long ownbefore = ownallocations.load(), mesabefore = mesaallocations.load();
  countallocations = true;
  for (auto _ : state) draw();
  countallocations = false;
  glFinish();
  int length = static_cast<int>(std::strlen(textstring2));
  state.counters["characters"] = length;
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(ownallocations.load() - ownbefore), benchmark::Counter::kAvgIterations);
  state.counters["mesaallocations"] =
      benchmark::Counter(static_cast<double>(mesaallocations.load() - mesabefore), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * length);
}
static int expandpeer(char* buffer, size_t size) {
  return std::snprintf(buffer, size, peerformat, "Somebody", 1, 234, 567, 42, 3.25, 0xBEEFu, 4000000000u, 'Z');
}
static void textpeer(benchmark::State& state) {
  char buffer[1024];
  for (auto _ : state) {
    int n = expandpeer(buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(n);
  }
}
static void expandours(benchmark::State& state) {
  const textvalue values[] = {"Somebody", 1234567, 42, 3.25, 0xBEEFu, 4000000000u, 'Z'};
  for (auto _ : state) {
    int n = expandtext(lineformat, values, 7);
    benchmark::DoNotOptimize(textstring2);
    benchmark::DoNotOptimize(n);
  }
  char peer[1024];
  expandpeer(peer, sizeof peer);
  if (std::strcmp(peer, textstring2) != 0) state.SkipWithError("the expansion differs from the peer's text");
  state.counters["characters"] = static_cast<double>(std::strlen(textstring2));
}
BENCHMARK(textours)->Name("drawtext/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(expandours)->Name("textexpand/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(textpeer)->Name("textexpand/peer")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
