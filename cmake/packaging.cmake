# Installation (the program, its desktop entry, software-centre metadata, icon, manual page, copyright
# and changelog) and the Debian package built by CPack.

include(GNUInstallDirs)

# cpack and the install target take the tree as built, and build nothing first: the package test
# must not set off a build of every test and benchmark, and scripts/package builds the program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual page and the changelog are installed compressed, as Debian wants them; gzip -n keeps
# the build time out of them.
configure_file(${CMAKE_SOURCE_DIR}/docs/tarveko.1.in ${CMAKE_BINARY_DIR}/docs/tarveko.1 @ONLY)
function(tarveko_gzip source target)
  add_custom_command(OUTPUT ${target} COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${target}
                     DEPENDS ${source} VERBATIM)
endfunction()
tarveko_gzip(${CMAKE_BINARY_DIR}/docs/tarveko.1 ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz)
tarveko_gzip(${CMAKE_SOURCE_DIR}/data/debian/changelog ${CMAKE_BINARY_DIR}/docs/changelog.gz)
add_custom_target(tarveko_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz
                                           ${CMAKE_BINARY_DIR}/docs/changelog.gz)

install(TARGETS tarveko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/org.tarveko.Tarveko.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.tarveko.Tarveko.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/docs/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/tarveko.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(TARVEKO_MAINTAINER "tarveko developers <developers@tarveko.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarveko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVEKO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# The summary line is the project's description; CPack indents this extended text below it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small desktop program that fills a list of up to 100000 numbers with random
whole numbers or loads it from a text file, prints it, and finds a contiguous
run of the list whose sum lies near zero. Its texts are in Russian.")
# The libraries the binary links come from dpkg-shlibdeps. Qt loads the rest at run time, so they
# are named here: a platform plugin to open a window at all, the SVG plugins for the window icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# Qt's own texts (the file dialog) in the user's language, and Qt's Wayland platform, without which
# a Wayland session runs the program through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")

include(CPack)
