# Install rules and the Debian package: the two programs in bin/, their pages in
# share/man/man1/, and nothing else.
include(GNUInstallDirs)

# The pages name the version of project(): they are configured into the build, and what is
# linted, tested and installed is that copy. Debian wants them compressed, and reproducibly:
# -n leaves the name and time stamp out of the gzip header; -k keeps the copy for the tests.
find_program(QV_GZIP gzip REQUIRED)
set(QV_MAN_PAGES qvlinks.1 qvunhex.1)
set(QV_COMPRESSED_PAGES "")
foreach(page IN LISTS QV_MAN_PAGES)
  set(copy "${PROJECT_BINARY_DIR}/man/${page}")
  configure_file("${PROJECT_SOURCE_DIR}/man/${page}" "${copy}" @ONLY)
  add_custom_command(
    OUTPUT "${copy}.gz"
    COMMAND "${QV_GZIP}" -9nkf "${copy}"
    DEPENDS "${copy}"
    COMMENT "Compressing ${page}"
    VERBATIM)
  list(APPEND QV_COMPRESSED_PAGES "${copy}.gz")
endforeach()
add_custom_target(qvman ALL DEPENDS ${QV_COMPRESSED_PAGES})

# Directories are made 0755 whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS qvlinks qvunhex RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${QV_COMPRESSED_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(QV_PACKAGE_MAINTAINER "qvtools maintainers <qvtools@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvtools)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "qvlinks prints the links of an HTML page, one per line, joined to its base URL.\nqvunhex turns two-digit hexadecimal numbers back into bytes.")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
