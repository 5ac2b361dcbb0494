# Installation and the Debian package: `cmake --install build` puts the two programs in bin, their
# manual pages in share/man/man1, the bash completion where bash-completion looks for it, and the
# README, the changelog and the copyright in share/doc/topscan; `cpack -G DEB` in the build
# directory packs the same tree. What the package carries besides the programs is in packaging/.
include(GNUInstallDirs)

# Manual pages and the changelog go out compressed, as Debian's policy has them; -n keeps the
# name and time out of the file, so that the same sources give the same bytes.
set(TOPSCAN_COMPRESSED)
function(topscan_compress source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9n < ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${source}")
  list(APPEND TOPSCAN_COMPRESSED ${output})
  set(TOPSCAN_COMPRESSED ${TOPSCAN_COMPRESSED} PARENT_SCOPE)
endfunction()
set(compressed ${PROJECT_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${compressed})
topscan_compress(${PROJECT_SOURCE_DIR}/man/topscan.1 ${compressed}/topscan.1.gz)
topscan_compress(${PROJECT_SOURCE_DIR}/man/topscan-cmd.1 ${compressed}/topscan-cmd.1.gz)
topscan_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${compressed}/changelog.gz)
add_custom_target(topscan-compressed-documentation ALL DEPENDS ${TOPSCAN_COMPRESSED})

install(TARGETS topscan topscan-cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${compressed}/topscan.1.gz ${compressed}/topscan-cmd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/topscan.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME topscan)
# Named for the program rather than the project, as the Debian package is.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${compressed}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/topscan)
# What lintian is told to accept, each with its reason in the file itself.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME topscan)

set(CPACK_PACKAGE_NAME topscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TopScan developers")
set(CPACK_PACKAGE_CONTACT "TopScan developers <topscan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pulls the first lines out of a selection of text files")
# One line of the description a line of the control file; none may be longer than 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "TopScan writes the first line of every selected file into one summary file"
       "and, with a count, the first lines of each file into an excerpt beside it."
       "It keeps the DOS program's behaviour byte for byte (German texts in code"
       "page 437, DOS line rules), with --unix for Unix text files and --names for"
       "a summary that names its files."
       "The package holds topscan and its bundled DOS-style command interpreter,"
       "topscan-cmd.")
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
