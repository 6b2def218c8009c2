# mingw-w64.cmake: the toolchain of the 64-bit Windows build (scripts/windows.sh), Debian's
# x86_64-w64-mingw32 cross compilers, in their POSIX thread flavour (GoogleTest needs std::mutex,
# which the win32 flavour lacks). Everything but SDL.dll is linked statically, the compilers' run
# time and its thread library included, so the programs need no DLL beyond Windows' own and
# SDL.dll; wine runs them for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTOREL_WINDOWS_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VANTOREL_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOREL_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOREL_WINDOWS_TRIPLE}-windres)

# Libraries and headers only from the cross root and the folders on CMAKE_PREFIX_PATH (the
# cross-built SDL and GoogleTest); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_WINDOWS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(VANTOREL_WINE wine)
if(VANTOREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOREL_WINE})
endif()
