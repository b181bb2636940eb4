# The parts of the mingw-w64 toolchains that do not depend on the target: set VQ_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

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
