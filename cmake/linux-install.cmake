# What `cmake --install` puts on a Linux system, and the Debian package CPack makes of it: the program, vqreg
# and vqpurge, the menu entry, the icon at each size of resources/vqclean.ico, at 64 to 256 pixels and as a drawing,
# the AppStream description, the manual pages, the example product key and the package's documents. Included by the top-level CMakeLists.txt.
include(GNUInstallDirs)

# Where the project is published: the AppStream description's home page, with the screenshot beside it.
set(VQ_WEB_HOME "https://vqclean.quorvane.com" CACHE STRING "The project's web home, holding window.png")
set(VQ_RELEASE_DATE "2026-12-16")
set(VQ_APPSTREAM_ID "com.quorvane.vqclean")

install(TARGETS vqclean vqreg vqpurge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/linux/vqclean.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(packaging/linux/${VQ_APPSTREAM_ID}.metainfo.xml.in ${VQ_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${VQ_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: every image of the .ico, as hicolor/WxH/apps/vqclean.png.
add_subdirectory(tools/icon-sizes)
set(VQ_ICON_THEME ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VQ_ICON_THEME}
  COMMAND icon-sizes ${CMAKE_SOURCE_DIR}/resources/vqclean.ico ${VQ_ICON_THEME} vqclean
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/icons/stamp
  DEPENDS icon-sizes ${CMAKE_SOURCE_DIR}/resources/vqclean.ico
  COMMENT "Writing the icon at each of its sizes"
  VERBATIM)
add_custom_target(vqclean-icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/stamp)
install(DIRECTORY ${VQ_ICON_THEME} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The larger sizes and the drawing itself, for desktops that ask for them (resources/make_icon.sh).
foreach(size 64 128 256)
  install(FILES resources/icons/vqclean-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vqclean.png)
endforeach()
install(FILES resources/vqclean.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages, from scdoc, compressed as Debian keeps them; without hyphenation (".nh"), which would break
# paths, key names and commands at line ends. A page scdoc refuses fails the build.
find_program(SCDOC scdoc REQUIRED)
set(VQ_MAN_PAGES)
foreach(page vqclean vqreg vqpurge)
  set(source ${CMAKE_SOURCE_DIR}/docs/${page}.1.scd)
  set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2.roff\" && sed '/^\\.TH /a .nh' \"$2.roff\" | gzip -9n > \"$2\"" ${SCDOC} ${source} ${output}
    DEPENDS ${source}
    COMMENT "Writing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND VQ_MAN_PAGES ${output})
endforeach()
add_custom_target(vqclean-man ALL DEPENDS ${VQ_MAN_PAGES})
install(FILES ${VQ_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's documents: the example product key and the example systemd user units of a weekly purge (not
# enabled), the copyright and the changelog Debian asks for.
install(FILES examples/product.reg packaging/linux/vqpurge.service packaging/linux/vqpurge.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES packaging/linux/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Its newest entry names this build's version.
configure_file(packaging/linux/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(vqclean-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack` in the build folder writes vqclean_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${VQ_VERSION})
set(CPACK_PACKAGE_NAME vqclean)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "vqclean developers <vqclean@quorvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data-file cleaning utility of the Velmora Q product line")
# The long description, wrapped for 80-column terminals; CPack indents it and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION "\
vqclean reads the folders that the Velmora Q product line registered under its
registry key and deletes the data files that a rule selects: all data files,
those of previous versions, or those not accessed or not modified for the last
months or days. Deleted files can go to the freedesktop.org Trash. Folders left
empty are removed, and registered folders left empty are unregistered.

vqpurge runs the same purge from the command line, for previews (a dry run
prints what a purge would take and changes nothing), records and schedules.

The registry lives in a folder of the user's (the prefix), as an SQLite hive,
with links from drive letters to Linux folders. The package includes vqreg,
which imports, exports, queries and edits that registry in the .reg format, an
example product key, and example systemd units of a weekly purge.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform: without it a Wayland session shows the window through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
