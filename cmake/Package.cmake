# Installation layout and the Debian package.
#
#   cmake --install build [--prefix DIR]   (make install PREFIX=DIR)
#   cd build && cpack                      (make package: kinovex_1.60_amd64.deb)
#
# Installed: the program in bin/, the example parameter and point files in share/kinovex/examples/, the manual
# page in share/man/man1/ and the README with the package changelog in share/doc/kinovex/.

include(GNUInstallDirs)

# Installing and packaging use what the build has made and build nothing themselves: `make install` and `make
# package` build first, and the package test can run cpack beside the other tests without rebuilding programs they
# are running.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# ---------------------------------------------------------------------------------------------------------------------
# Files that are installed
# ---------------------------------------------------------------------------------------------------------------------

install(TARGETS kinovex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The examples are named one by one: the manual page and the README refer to each of them, so a missing one must stop
# the installation (and the package) with "file INSTALL cannot find" rather than ship a package without it.
set(KINOVEX_EXAMPLE_FILES
  examples/kinovex.dat     # the default run: a limit cycle
  examples/chaotic.dat     # the same scheme with rate constants that give a chaotic attractor
  examples/lorenz.txt      # a point file computed by another program
)
set(KINOVEX_EXAMPLE_PROGRAMS
  examples/make-lorenz.py  # writes lorenz.txt beside itself
  examples/sweep           # runs kinovex.dat over a range of one rate constant with GNU parallel
)
set(KINOVEX_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/kinovex/examples)
install(FILES ${KINOVEX_EXAMPLE_FILES} DESTINATION ${KINOVEX_EXAMPLES_DIR})
install(PROGRAMS ${KINOVEX_EXAMPLE_PROGRAMS} DESTINATION ${KINOVEX_EXAMPLES_DIR})

# Debian keeps manual pages and changelogs compressed with gzip -9n (no name, no time stamp, so the package is
# reproducible).
function(kinovex_gzip source target)
  add_custom_command(
    OUTPUT ${target}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${target}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()
set(KINOVEX_MAN_PAGE_GZ ${PROJECT_BINARY_DIR}/kinovex.1.gz)
set(KINOVEX_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
kinovex_gzip(${PROJECT_SOURCE_DIR}/docs/kinovex.1 ${KINOVEX_MAN_PAGE_GZ})
kinovex_gzip(${PROJECT_SOURCE_DIR}/cmake/debian-changelog ${KINOVEX_CHANGELOG_GZ})
add_custom_target(kinovex_compressed_docs ALL DEPENDS ${KINOVEX_MAN_PAGE_GZ} ${KINOVEX_CHANGELOG_GZ})
install(FILES ${KINOVEX_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md ${KINOVEX_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kinovex)

# ---------------------------------------------------------------------------------------------------------------------
# Debian package
# ---------------------------------------------------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinovex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description as dpkg shows it: lines under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kinovex integrates a stiff eight-variable kinetic scheme of the"
  "Belousov-Zhabotinsky oscillating reaction, samples its attractor and shows"
  "it as a four-dimensional phase portrait in an OpenGL window: three"
  "concentrations in space, a fourth as colour. The portrait turns with the"
  "arrow keys and the mouse and can be written as an HPGL plot file. Kinovex"
  "can also show points computed by another program.")
set(CPACK_PACKAGE_CONTACT "Kinovex developers <kinovex@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# kinovex_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) reads the libraries the program is linked with and names the packages that hold
# them, with their minimum versions: freeglut, GL, GLU and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# hp2xx shows the plot files; python3 runs the generator of the example point file; parallel runs examples/sweep.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hp2xx, python3, parallel")

include(CPack)
