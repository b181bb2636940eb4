# The Windows zip: vqclean.exe (self-contained), a README for Windows users and the example product key,
# made by `cpack` in the build folder as vqclean-VERSION-win32.zip (win64 for a 64-bit build).
# Included by cmake/windows.cmake.
install(TARGETS vqclean RUNTIME DESTINATION .)
# Notepad and every Windows editor read CRLF line ends.
configure_file(packaging/windows/README.txt README.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt examples/product.reg DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vqclean)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_STRIP_FILES ON)
# One folder in the zip, named after the package, holding the three files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
