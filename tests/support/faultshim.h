// faultshim.h: makes the C library's file calls fail, or kills the process, at a chosen call.
//
// The test program that links faultshim.cpp gets its own fopen, fdopen, fputc, fwrite, fflush,
// fsync, fclose, rename, renameat, linkat and pread in front of the C library's; unarmed they pass straight through.
// Armed, they count every call and act at the chosen one. A write that is made to fail really
// fails: the stream's descriptor is pointed at a full device first (one the shim makes in a
// folder of its own), so the C library meets ENOSPC and marks the stream as on a full disk.
#pragma once

enum class faultaction { count, fail, kill };
struct faultplan {
  faultaction action = faultaction::count;
  int atcall = 0;           // 1 = the first call after arming
  int error = 0;            // errno of a failing call that is not a write
  bool unbuffered = false;  // streams opened while armed write every byte at once
};

void armfaults(const faultplan& plan);
int faultcalls();                       // calls counted since arming
const char* faultcallname(int call);    // the function of a counted call, 1 = the first
const char* faultcalltarget(int call);  // for fsync, what its descriptor names: "a regular file", "a folder"; else ""
const char* faultname();                // the function of the call the plan acted on, "" if none
void disarmfaults();
// The number of the first call of function (a name as faultcallname gives it) that run makes,
// counted with nothing armed to act; 0 when it makes none.
int firstfaultcall(const char* function, void (*run)());
// From now on (in this process and the children it starts) files of no name cannot be made, as
// on a file system without them, so that saves make their temporary files under a name.
void refuseunnamedfiles(bool refuse);
