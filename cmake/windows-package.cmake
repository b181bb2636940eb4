# The Windows zip and installer. The zip: vqclean.exe and vqpurge.exe (self-contained), a README for Windows users
# and the example product key, made by `cpack` in the build folder as vqclean-VERSION-win32.zip (win64 for a 64-bit
# build). The installer: the same four files in an MSI made by wixl (msitools), `cmake --build BUILD --target
# msi`. Included by cmake/windows.cmake.
install(TARGETS vqclean vqpurge RUNTIME DESTINATION .)
# Notepad and every Windows editor read CRLF line ends.
configure_file(packaging/windows/README.txt README.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt examples/product.reg DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${VQ_PRODUCT_NAME})
set(CPACK_PACKAGE_VENDOR ${VQ_MAKER})
# The zip carries the commit's version, as the installer and the Debian package do.
set(CPACK_PACKAGE_VERSION ${VQ_VERSION})
set(CPACK_STRIP_FILES ON)
# One folder in the zip, named after the package, holding the four files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# The installer's version: Windows Installer compares major.minor.build, the build below 65536. The third
# number is the build's commit count (the patch number outside git), so that a newer commit's installer is
# newer and replaces the one installed.
string(REPLACE "," ";" vq_numbers "${VQ_VERSION_NUMBERS}")
list(GET vq_numbers 2 vq_msi_build)
list(GET vq_numbers 3 vq_commits)
if(vq_commits GREATER 0)
  set(vq_msi_build ${vq_commits})
endif()
if(vq_msi_build GREATER_EQUAL 65536)
  message(FATAL_ERROR "The installer's version takes a third number below 65536, not ${vq_msi_build}")
endif()
set(VQ_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${vq_msi_build})

# `cmake --build BUILD --target msi`: BUILD/vqclean-VERSION-win32.msi (win64 for a 64-bit build), from
# packaging/windows/vqclean.wxs and what `cmake --install` puts in msi/files (stripped, as in the zip). wixl
# reads only paths relative to the folder it runs in.
set(vq_msi_dir ${CMAKE_BINARY_DIR}/msi)
set(VQ_MSI ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_NAME}-${VQ_VERSION}-${CPACK_SYSTEM_NAME}.msi)
file(MAKE_DIRECTORY ${vq_msi_dir})
file(RELATIVE_PATH vq_msi_icon ${vq_msi_dir} ${CMAKE_SOURCE_DIR}/resources/vqclean.ico)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(vq_msi_arch -a x64 -D Win64=yes)
else()
  set(vq_msi_arch -a x86 -D Win64=no)
endif()
find_program(WIXL wixl)
if(WIXL)
  set(vq_make_msi ${WIXL} ${vq_msi_arch} -D Name=${VQ_PRODUCT_NAME} -D Maker=${VQ_MAKER}
      -D "Description=${VQ_DESCRIPTION}" -D Version=${VQ_MSI_VERSION} -D FullVersion=${VQ_VERSION}
      -D Files=files -D Icon=${vq_msi_icon} -o ${VQ_MSI} ${CMAKE_SOURCE_DIR}/packaging/windows/vqclean.wxs)
else()
  set(vq_make_msi ${CMAKE_COMMAND} -E echo
      "The installer needs wixl: scripts/install-deps windows (or apt-get install wixl)"
      COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(msi
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${vq_msi_dir}/files
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${vq_msi_dir}/files --strip
  COMMAND ${vq_make_msi}
  WORKING_DIRECTORY ${vq_msi_dir}
  COMMENT "Making the installer ${VQ_MSI}"
  VERBATIM)
add_dependencies(msi vqclean vqpurge)
