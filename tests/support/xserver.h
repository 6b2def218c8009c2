// xserver.h: a private Xvfb for tests that need an X display of their own.
#pragma once
#include <sys/types.h>

// Starts Xvfb on a display number it picks itself, with the given screen ("640x480x24").
// The server's output goes nowhere and it dies with the test process, so a test that crashes
// never leaves a server behind holding the test runner's pipes. Returns the display number,
// or -1 when no server came up after a few tries; *pid receives the server's process. withoutgl
// leaves out GLX, so that no OpenGL window can open on it.
int startprivatexvfb(const char* screen, pid_t* pid, bool withoutgl = false);
void stopprivatexvfb(pid_t* pid);  // terminates and reaps it; *pid becomes -1
