# Installation layout and the Debian package.
#
#   cmake --install build [--prefix DIR]   (make install PREFIX=DIR)
#   cd build && cpack                      (make package: kinovex_1.60_amd64.deb)
#
# Installed: the program in bin/, the example parameter and point files in share/kinovex/examples/, the manual
# page in share/man/man1/ (compressed, as Debian wants it) and the README in share/doc/kinovex/.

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
  examples/make-lorenz     # writes lorenz.txt
)
set(KINOVEX_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/kinovex/examples)
install(FILES ${KINOVEX_EXAMPLE_FILES} DESTINATION ${KINOVEX_EXAMPLES_DIR})
install(PROGRAMS ${KINOVEX_EXAMPLE_PROGRAMS} DESTINATION ${KINOVEX_EXAMPLES_DIR})

# Debian keeps manual pages compressed with gzip -9n (no name, no time stamp, so the package is reproducible).
set(KINOVEX_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/kinovex.1)
set(KINOVEX_MAN_PAGE_GZ ${PROJECT_BINARY_DIR}/kinovex.1.gz)
add_custom_command(
  OUTPUT ${KINOVEX_MAN_PAGE_GZ}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${KINOVEX_MAN_PAGE} ${KINOVEX_MAN_PAGE_GZ}
  DEPENDS ${KINOVEX_MAN_PAGE}
  COMMENT "Compressing the manual page kinovex.1"
  VERBATIM)
add_custom_target(kinovex_man_page ALL DEPENDS ${KINOVEX_MAN_PAGE_GZ})
install(FILES ${KINOVEX_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kinovex)

# ---------------------------------------------------------------------------------------------------------------------
# Debian package
# ---------------------------------------------------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinovex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Kinovex integrates a stiff eight-variable kinetic scheme of the Belousov-Zhabotinsky oscillating reaction, \
samples its attractor and shows it as a four-dimensional phase portrait in an OpenGL window: three \
concentrations in space, a fourth as colour. The portrait turns with the arrow keys and the mouse and can be \
written as an HPGL plot file. It can also show points computed by another program.")
set(CPACK_PACKAGE_CONTACT "Kinovex developers <kinovex@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# kinovex_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) reads the libraries the program is linked with and names the packages that hold
# them, with their minimum versions: freeglut, GL, GLU and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS hp2xx)

include(CPack)
