# Installation: the program, its desktop entry, software-centre metadata, icons, manual page,
# copyright and changelog. The Debian package is made from debian/ by dpkg-buildpackage.

include(GNUInstallDirs)

# The install target takes the tree as built and builds nothing first: the install test must not
# set off a build of every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual page and the changelog are installed compressed, as Debian wants them; gzip -n keeps
# the build time out of them.
string(REPLACE - \\- TARVEKO_MAN_SYNOPSIS "${TARVEKO_SYNOPSIS}")
string(REPLACE FILE \\fIFILE\\fR TARVEKO_MAN_SYNOPSIS "${TARVEKO_MAN_SYNOPSIS}")
configure_file(${CMAKE_SOURCE_DIR}/docs/tarveko.1.in ${CMAKE_BINARY_DIR}/docs/tarveko.1 @ONLY)
function(tarveko_gzip source target)
  add_custom_command(OUTPUT ${target} COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${target}
                     DEPENDS ${source} VERBATIM)
endfunction()
tarveko_gzip(${CMAKE_BINARY_DIR}/docs/tarveko.1 ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz)
tarveko_gzip(${CMAKE_SOURCE_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/docs/changelog.gz)
add_custom_target(tarveko_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz
                                           ${CMAKE_BINARY_DIR}/docs/changelog.gz)

install(TARGETS tarveko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/org.tarveko.Tarveko.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.tarveko.Tarveko.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/docs/tarveko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/docs/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The scalable icon and the PNGs rendered from it (tools/render_icons.sh), in the hicolor theme.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
