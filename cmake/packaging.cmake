# Installation (the program, its desktop entry and icon), the icon as a Qt resource, and the
# Debian package built by CPack.

include(GNUInstallDirs)

# The window icon, compiled from data/tarveko.qrc as ":/icons/tarveko.svg". The resource lives in an
# object library whose object file is handed to every target linking tarveko_app (the program and
# the window tests). Inside the static library the linker would drop it, since nothing refers to
# its registration code; as a direct object it always registers itself, so no Q_INIT_RESOURCE.
add_library(tarveko_icons OBJECT ${CMAKE_SOURCE_DIR}/data/tarveko.qrc)
set_target_properties(tarveko_icons PROPERTIES AUTORCC ON)
target_link_libraries(tarveko_icons PRIVATE Qt6::Core)
target_sources(tarveko_app INTERFACE $<TARGET_OBJECTS:tarveko_icons>)

# cpack and the install target take the tree as built, and build nothing first: the package test
# must not set off a build of every test and benchmark, and scripts/package builds the program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tarveko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/tarveko.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
# Qt's own texts (the file dialog) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
