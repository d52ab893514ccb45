# Installation layout and the Debian package.
#
#   cmake --install build [--prefix DIR]   (make install PREFIX=DIR)
#   cd build && cpack                      (make package: kinovex_1.60_amd64.deb)
#
# Installed: the program in bin/, the example parameter and point files in share/kinovex/examples/, the manual
# page in share/man/man1/, and in share/doc/kinovex/ the README with its pictures, the copyright file and the
# package changelog.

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
  examples/scan-cluster    # the shards of a --scan over several hosts or a Slurm job array
)
set(KINOVEX_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/kinovex/examples)
set(KINOVEX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kinovex)
install(FILES ${KINOVEX_EXAMPLE_FILES} DESTINATION ${KINOVEX_EXAMPLES_DIR})
install(PROGRAMS ${KINOVEX_EXAMPLE_PROGRAMS} DESTINATION ${KINOVEX_EXAMPLES_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/Docs.cmake)
set(KINOVEX_MAN_TEMPLATE ${PROJECT_SOURCE_DIR}/docs/kinovex.1.in)

# The manual page names the folder of the examples. The build folder's copy names examples/ of the source tree
# (man -l build/kinovex.1); the installed one is made while installing, since only then is the prefix known
# (make install PREFIX=..., and /usr for the package).
kinovex_render_man_page(${KINOVEX_MAN_TEMPLATE} ${PROJECT_BINARY_DIR}/kinovex.1 ${PROJECT_SOURCE_DIR}/examples)
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/Docs.cmake\")
  kinovex_install_man_page(\"${KINOVEX_MAN_TEMPLATE}\" \"${KINOVEX_EXAMPLES_DIR}\" \"${CMAKE_INSTALL_MANDIR}\")
  kinovex_install_gzipped(\"${PROJECT_SOURCE_DIR}/cmake/debian-changelog\" \"${KINOVEX_DOC_DIR}\" changelog)")

# The licence, as Debian's machine-readable copyright file: the copyright line and the text of LICENSE, the text
# indented by one blank and its empty lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KINOVEX_LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT KINOVEX_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(KINOVEX_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" KINOVEX_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" KINOVEX_LICENSE_TEXT "${KINOVEX_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " KINOVEX_LICENSE_TEXT " ${KINOVEX_LICENSE_TEXT}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kinovex
Upstream-Contact: Kinovex developers <kinovex@example.org>

Files: *
Copyright: @KINOVEX_COPYRIGHT@
License: Expat
@KINOVEX_LICENSE_TEXT@
")

# The README with its pictures beside it in docs/, so that its relative links work where it is installed; each
# picture by name, as the examples above.
set(KINOVEX_README_PICTURES docs/kinovex.png docs/limit-cycle.png docs/chaotic.png docs/lorenz.png docs/legend.png
  docs/png-export.png docs/offscreen.png docs/explore-k16.png docs/sweep-sheet.png
  docs/axes.png docs/flat-lit.png docs/log-scale.png docs/orbit-k16.png docs/orbit-follow-k16.png)
install(FILES README.md ${PROJECT_BINARY_DIR}/copyright DESTINATION ${KINOVEX_DOC_DIR})
install(FILES ${KINOVEX_README_PICTURES} DESTINATION ${KINOVEX_DOC_DIR}/docs)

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
# them, with their minimum versions: freeglut, GL, GLU, FreeType, fontconfig and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --png draws through EGL, whose library is linked (above); the part that draws without a display, Mesa's EGL
# driver, is loaded at run time and found by no link. The legend's font is found through fontconfig at run time
# too; without it the legend is drawn without its text.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, fonts-dejavu-core")
# hp2xx shows the plot files; python3 runs the generator of the example point file; parallel runs examples/sweep.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hp2xx, python3, parallel")

include(CPack)
