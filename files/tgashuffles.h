// tgashuffles.h: which byte shuffles the TGA loader's conversion of pixels may use and which it
// ran, for the tests and the fuzzing harness that go through each; not installed.
#pragma once

// The widest byte shuffles loadtexturetga may use where the processor has them: 2 AVX2, 1 SSSE3,
// 0 none (plain byte loops). Every setting gives the same pixels.
extern int tgashufflelimit;
extern int tgashuffleused;  // the shuffles the last conversion of pixels ran, as above; -1 before any
