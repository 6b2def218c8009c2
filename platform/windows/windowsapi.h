// windowsapi.h: the system's headers for the sources of this folder, and only for them. Their
// macros interface, near and far would rewrite the framework's names, so they go here.
#pragma once
#include <windows.h>
// built on windows.h
#include <knownfolders.h>
#include <shlobj.h>
#undef interface
#undef near
#undef far
