// tgashuffles.cpp: TGA file pixels (blue, green, red, and alpha at 32 bits) into slot pixels
// (red, green, blue, alpha), with the widest byte shuffles the processor has.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTOREL_TGA_SHUFFLES 1
#endif

#include "files/files.h"
#include "files/tgashuffles.h"

namespace {

// Slot pixels are the bytes red, green, blue, alpha; file pixels blue, green, red (, alpha).

// The plain loops work on bytes, so they do the same on every host; the big-endian test host
// runs them, as does any processor without the byte shuffles. Each conversion leaves its kind in
// tgashuffleused when it ends, the shuffled ones after the plain loop has done their last pixels.
enum shufflekind { plainshuffles, ssse3shuffles, avx2shuffles };

// 32-bit pixels from in to out, which may be the same place: red and blue change places.
void swapredblueplain(unsigned char* out, const unsigned char* in, size_t count) {
  tgashuffleused = plainshuffles;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char blue = in[4 * i], green = in[4 * i + 1], red = in[4 * i + 2], alpha = in[4 * i + 3];
    out[4 * i] = red, out[4 * i + 1] = green, out[4 * i + 2] = blue, out[4 * i + 3] = alpha;
  }
}

// 24-bit pixels at in (three bytes each) widened to four bytes at out, alpha 255. in may lie
// inside the buffer out is written to if it starts at least count bytes after out: each pixel is
// read before its wider copy is written, and a copy never reaches a pixel not yet read, because
// pixel i's copy ends at out + 4i + 4 and pixel i + 1 starts at or after out + count + 3i + 3.
void widenplain(unsigned char* out, const unsigned char* in, size_t count) {
  tgashuffleused = plainshuffles;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char blue = in[3 * i], green = in[3 * i + 1], red = in[3 * i + 2];
    out[4 * i] = red, out[4 * i + 1] = green, out[4 * i + 2] = blue, out[4 * i + 3] = 255;
  }
}

#ifdef VANTOREL_TGA_SHUFFLES
__attribute__((target("ssse3"))) void swapredbluessse3(unsigned char* out, const unsigned char* in, size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* from = reinterpret_cast<const __m128i*>(in + 4 * i);
    auto* to = reinterpret_cast<__m128i*>(out + 4 * i);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1), c = _mm_loadu_si128(from + 2),
                  d = _mm_loadu_si128(from + 3);
    _mm_storeu_si128(to, _mm_shuffle_epi8(a, order));
    _mm_storeu_si128(to + 1, _mm_shuffle_epi8(b, order));
    _mm_storeu_si128(to + 2, _mm_shuffle_epi8(c, order));
    _mm_storeu_si128(to + 3, _mm_shuffle_epi8(d, order));
  }
  swapredblueplain(out + 4 * i, in + 4 * i, count - i);
  tgashuffleused = ssse3shuffles;
}

// Sixteen pixels a step: 48 bytes read, all before any of the 64 written. In one buffer, step k
// reads from in + 48k, at or after out + count + 48k, and writes up to out + 64k + 64, which
// lies at or before the next step's first byte while 16 (k + 1) <= count, true for every whole
// step; the rest goes the plain way.
__attribute__((target("ssse3"))) void widenssse3(unsigned char* out, const unsigned char* in, size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* from = reinterpret_cast<const __m128i*>(in + 3 * i);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1), c = _mm_loadu_si128(from + 2);
    auto* to = reinterpret_cast<__m128i*>(out + 4 * i);
    _mm_storeu_si128(to, _mm_or_si128(_mm_shuffle_epi8(a, order), alpha));
    _mm_storeu_si128(to + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), order), alpha));
    _mm_storeu_si128(to + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), order), alpha));
    _mm_storeu_si128(to + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), order), alpha));
  }
  widenplain(out + 4 * i, in + 3 * i, count - i);
  tgashuffleused = ssse3shuffles;
}

// The same with 32-byte shuffles, which work within each 16-byte half: a 24-bit step loads the
// 12 bytes of four pixels into each half. The second half's load reaches 4 bytes past the 48 a
// step uses, so the last steps are left to the plain loop.
__attribute__((target("avx2"))) void swapredblueavx2(unsigned char* out, const unsigned char* in, size_t count) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                         10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* from = reinterpret_cast<const __m256i*>(in + 4 * i);
    auto* to = reinterpret_cast<__m256i*>(out + 4 * i);
    const __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1);
    _mm256_storeu_si256(to, _mm256_shuffle_epi8(a, order));
    _mm256_storeu_si256(to + 1, _mm256_shuffle_epi8(b, order));
  }
  swapredblueplain(out + 4 * i, in + 4 * i, count - i);
  tgashuffleused = avx2shuffles;
}

__attribute__((target("avx2"))) __m256i widenhalves(const unsigned char* in) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3, -1,
                                         8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
  return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), order),
                         alpha);
}

// In one buffer, as with widenssse3: every step loads all it needs before it stores.
__attribute__((target("avx2"))) void widenavx2(unsigned char* out, const unsigned char* in, size_t count) {
  size_t i = 0;
  for (; i + 18 <= count; i += 16) {
    const __m256i a = widenhalves(in + 3 * i), b = widenhalves(in + 3 * i + 24);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32), b);
  }
  widenplain(out + 4 * i, in + 3 * i, count - i);
  tgashuffleused = avx2shuffles;
}
#endif

// The widest byte shuffles the processor has, within tgashufflelimit, else the plain loops; all
// give the same bytes.
shufflekind shuffles() {
#ifdef VANTOREL_TGA_SHUFFLES
  static const shufflekind processor = __builtin_cpu_supports("avx2")    ? avx2shuffles
                                       : __builtin_cpu_supports("ssse3") ? ssse3shuffles
                                                                         : plainshuffles;
  return tgashufflelimit < processor ? static_cast<shufflekind>(std::max(tgashufflelimit, 0)) : processor;
#else
  return plainshuffles;
#endif
}

}  // namespace

int tgashufflelimit = 2;
int tgashuffleused = -1;

void converttgapixels(uint32_t* pixels, const unsigned char* in, size_t count, int depth) {
  auto* out = reinterpret_cast<unsigned char*>(pixels);
  switch (shuffles()) {
#ifdef VANTOREL_TGA_SHUFFLES
    case avx2shuffles:
      depth == 32 ? swapredblueavx2(out, in, count) : widenavx2(out, in, count);
      return;
    case ssse3shuffles:
      depth == 32 ? swapredbluessse3(out, in, count) : widenssse3(out, in, count);
      return;
#endif
    default:
      depth == 32 ? swapredblueplain(out, in, count) : widenplain(out, in, count);
  }
}
