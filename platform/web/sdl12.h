// sdl12.h: the calls of SDL 1.2 that Emscripten's SDL provides but its headers (SDL 1.3's, with
// their SDL 1.2 compatibility part) declare otherwise or not at all. The browser build includes it
// before each of its files (cmake/web.cmake).
#pragma once
#include <SDL.h>

#include <cstdio>

extern "C" Uint8* SDL_GetKeyState(int* numkeys);

// Emscripten's SDL reads no image from a C stream, and a canvas has no window icon to set.
inline SDL_RWops* SDL_RWFromFP(FILE*, int) {
  return nullptr;
}

// Swaps that wait for the display: the browser paces the animation frames itself, and Emscripten's
// SDL keeps the attribute under SDL 1.2's number without reading it.
constexpr SDL_GLattr SDL_GL_SWAP_CONTROL = static_cast<SDL_GLattr>(16);
