# Toolchain for a 64-bit build of the same Windows program, for machines whose Wine cannot run 32-bit
# programs (scripts/wine-ci uses it there for the tests). The program people get stays the 32-bit one.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VQ_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
