# Toolchain for the 32-bit Windows program: Debian's mingw-w64 cross compiler (posix threads variant).
# Use: cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VQ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VQ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
