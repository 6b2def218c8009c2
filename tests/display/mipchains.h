// mipchains.h: the mip chains that the texture and equivalence tests build, with every level's
// size and the pixel index where the slot's packed layout puts it.
#pragma once
#include <cstddef>

struct miplevel {
  int width, height;
  size_t start;  // pixel index of the level's first pixel in the slot's buffer
};
struct mipchain {
  int width, height;  // level 0
  int levels;         // levels 1 onward
  miplevel level[10];
};

// Square sizes from 1 to 1024, and non-square ones whose short side is held at 1 until the long
// one reaches it too.
constexpr mipchain mipchains[] = {
    {1, 1, 0, {}},
    {2, 2, 1, {{1, 1, 4}}},
    {4, 4, 2, {{2, 2, 16}, {1, 1, 20}}},
    {16, 16, 4, {{8, 8, 256}, {4, 4, 320}, {2, 2, 336}, {1, 1, 340}}},
    {256,
     256,
     8,
     {{128, 128, 65536},
      {64, 64, 81920},
      {32, 32, 86016},
      {16, 16, 87040},
      {8, 8, 87296},
      {4, 4, 87360},
      {2, 2, 87376},
      {1, 1, 87380}}},
    {1024,
     1024,
     10,
     {{512, 512, 1048576},
      {256, 256, 1310720},
      {128, 128, 1376256},
      {64, 64, 1392640},
      {32, 32, 1396736},
      {16, 16, 1397760},
      {8, 8, 1398016},
      {4, 4, 1398080},
      {2, 2, 1398096},
      {1, 1, 1398100}}},
    {2, 1, 1, {{1, 1, 2}}},
    {1, 2, 1, {{1, 1, 2}}},
    {8, 2, 3, {{4, 1, 16}, {2, 1, 20}, {1, 1, 22}}},
    {2, 8, 3, {{1, 4, 16}, {1, 2, 20}, {1, 1, 22}}},
    {16, 4, 4, {{8, 2, 64}, {4, 1, 80}, {2, 1, 84}, {1, 1, 86}}},
    {4, 16, 4, {{2, 8, 64}, {1, 4, 80}, {1, 2, 84}, {1, 1, 86}}},
    {1, 16, 4, {{1, 8, 16}, {1, 4, 24}, {1, 2, 28}, {1, 1, 30}}},
    {64, 1, 6, {{32, 1, 64}, {16, 1, 96}, {8, 1, 112}, {4, 1, 120}, {2, 1, 124}, {1, 1, 126}}},
    {1, 64, 6, {{1, 32, 64}, {1, 16, 96}, {1, 8, 112}, {1, 4, 120}, {1, 2, 124}, {1, 1, 126}}},
};
