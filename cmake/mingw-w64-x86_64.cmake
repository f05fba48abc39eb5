# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# STICKWELL_MINGW_ROOTS: more install prefixes built for Windows (Qt from its cache), searched
# as the MinGW tree is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STICKWELL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STICKWELL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STICKWELL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STICKWELL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STICKWELL_MINGW_TRIPLE} ${STICKWELL_MINGW_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# By default the C and C++ runtimes and winpthread go into each executable: no DLL to find beside
# it. A build with Qt sets the linker flags empty: the runtime DLLs Qt uses, one in the process.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test executables run under Wine when CMake or CTest has to start one.
find_program(STICKWELL_WINE NAMES wine wine-stable)
if(STICKWELL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STICKWELL_WINE})
endif()
