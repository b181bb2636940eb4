# The version of this build: the project's version with the number of commits and the commit it was built
# from (1.0.0+23.gabc1234), so that every build of a newer commit is a newer version; the project's version
# alone outside a git checkout. VQ_VERSION holds it, and VQ_VERSION_NUMBERS the four numbers of a Windows
# version block (the commit count as the fourth). A new commit configures the build again.
set(VQ_VERSION ${PROJECT_VERSION})
set(VQ_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE vq_commits RESULT_VARIABLE vq_counted OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE vq_commit RESULT_VARIABLE vq_named OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE vq_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(vq_counted EQUAL 0 AND vq_named EQUAL 0)
    set(VQ_VERSION "${PROJECT_VERSION}+${vq_commits}.g${vq_commit}")
    set(VQ_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${vq_commits}")
    if(EXISTS ${vq_git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vq_git_dir}/logs/HEAD)
    endif()
  endif()
endif()
message(STATUS "vqclean version ${VQ_VERSION}")
# For scripts that check a build against its version.
file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${VQ_VERSION}\n")
