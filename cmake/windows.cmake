# The 32-bit Windows build: the same system sources (config/, engine/, ui/) against the real Windows
# headers (platform/windows/win32.h), the resources compiled by windres, and test programs run under Wine.
# Included by the top-level CMakeLists.txt when cross-compiling with cmake/mingw-i686.cmake.
enable_language(RC)

add_compile_options(-Wall -Wextra)

# The system as object files: the executable takes its WinMain from them, the test programs their main
# from GoogleTest.
file(GLOB VQ_SYSTEM_SOURCES CONFIGURE_DEPENDS config/*.cpp engine/*.cpp ui/*.cpp)
add_library(vqsystem OBJECT ${VQ_SYSTEM_SOURCES})
target_include_directories(vqsystem PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/windows)
target_link_libraries(vqsystem PUBLIC advapi32 comctl32 shell32 shlwapi)

# A self-contained executable: no libgcc, libstdc++ or winpthread DLLs beside it.
set(VQ_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# The names Windows shows, in the version block, the zip and the installer: the program, its maker and what
# it is.
set(VQ_PRODUCT_NAME vqclean)
set(VQ_MAKER Quorvane)
set(VQ_DESCRIPTION "Velmora Q data-file cleaning utility")

# The version block's names, numbers and text, in a header of the build that every target compiling the
# resources finds (windres loses quotes given with -D).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version_block.h
  CONTENT "#define VQ_VERSION_NUMBERS ${VQ_VERSION_NUMBERS}\n#define VQ_VERSION_TEXT \"${VQ_VERSION}\"\n\
#define VQ_PRODUCT_NAME \"${VQ_PRODUCT_NAME}\"\n#define VQ_MAKER \"${VQ_MAKER}\"\n\
#define VQ_DESCRIPTION \"${VQ_DESCRIPTION}\"\n")
include_directories(${CMAKE_BINARY_DIR})

# Dialog 233, strings 1 and 2 and icon 101 from the resource source the Linux build reads, plus the
# manifest (elevation; the classic common controls, see resources/vqclean.manifest).
add_executable(vqclean WIN32 resources/windows.rc)
target_include_directories(vqclean PRIVATE ${CMAKE_SOURCE_DIR}/resources)
target_link_libraries(vqclean PRIVATE vqsystem)
target_link_options(vqclean PRIVATE ${VQ_STATIC_RUNTIME})
set_source_files_properties(resources/windows.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/vqclean.rc;${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_SOURCE_DIR}/resources/vqclean.ico;${CMAKE_SOURCE_DIR}/resources/vqclean.manifest;${CMAKE_SOURCE_DIR}/resources/version.rc;${CMAKE_BINARY_DIR}/version_block.h")

# vqpurge.exe: the cleaning run without the window, a console program of the same sources.
add_subdirectory(tools/vqpurge)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()

include(cmake/windows-package.cmake)
