// lookshim.h: puts something else in a file's place right after the program has looked at it, as
// another process may at any moment between a look and an open.
//
// The test program that links lookshim.cpp gets its own fstatat and lstat in front of the C
// library's; unarmed they pass straight through. Armed with a name, the first look at exactly that
// path is answered as the C library answers it, then swap runs, once; the shim is then unarmed.
#pragma once
#include <functional>
#include <string>

void swapafterlook(const std::string& name, const std::function<void()>& swap);
bool swapdone();  // the armed swap has run
void disarmswap();
