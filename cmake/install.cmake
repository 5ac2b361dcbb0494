# Installation and the Debian package: `cmake --install build` puts the two programs in bin, their
# manual pages in share/man/man1 and the README in share/doc/topscan; `cpack -G DEB` in the build
# directory packs the same tree.
include(GNUInstallDirs)

install(TARGETS topscan topscan-cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/topscan.1 ${PROJECT_SOURCE_DIR}/man/topscan-cmd.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named for the program rather than the project, as the Debian package is.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/topscan)

set(CPACK_PACKAGE_NAME topscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TopScan developers")
set(CPACK_PACKAGE_CONTACT "TopScan developers <topscan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pulls the first lines out of a selection of text files")
set(CPACK_PACKAGE_DESCRIPTION
    "TopScan writes the first line of every selected file into one summary file and, with a count, the first lines of each file into an excerpt beside it. It keeps the DOS program's behaviour byte for byte (German texts in code page 437, DOS line rules), with --unix for Unix text files. The package holds topscan and its bundled DOS-style command interpreter, topscan-cmd.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://topscan.example.org/")
# The dependencies are read off the programs' shared libraries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs in the package carry no debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
