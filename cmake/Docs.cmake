# The manual page and the compressed documents, shared by the configure step (Package.cmake) and by the installation
# (cmake --install, make install, cpack), which includes this file again from its install script.

# Writes the manual page from its template docs/kinovex.1.in, naming EXAMPLES_DIR as the folder of the examples.
function(kinovex_render_man_page template output examples_dir)
  # A minus sign in roff text is written \- (a bare - may come out as a hyphen, which no shell takes for -).
  string(REPLACE "-" "\\-" KINOVEX_EXAMPLES_DIR "${examples_dir}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()

# At installation time: installs SOURCE compressed as NAME.gz in DESTINATION (relative to the prefix). Debian keeps
# manual pages and changelogs compressed with gzip -9n (no name, no time stamp, so the package is reproducible).
function(kinovex_install_gzipped source destination name)
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  set(target "${dir}/${name}.gz")
  message(STATUS "Installing: ${target}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source} into ${target}: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${target}" PARENT_SCOPE)
endfunction()

# At installation time: the manual page with the examples where this installation puts them. It is rendered beside
# its destination, so that installations into different prefixes at the same time do not share a file.
function(kinovex_install_man_page template examples_dir mandir)
  set(rendered "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${mandir}/man1/kinovex.1")
  kinovex_render_man_page("${template}" "${rendered}" "${CMAKE_INSTALL_PREFIX}/${examples_dir}")
  kinovex_install_gzipped("${rendered}" "${mandir}/man1" kinovex.1)
  file(REMOVE "${rendered}")
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} PARENT_SCOPE)
endfunction()
