# Where `cmake --install` puts things, and the Debian package `cpack -G DEB` builds from them:
# both programs in bin/, the man pages, and the pattern library in share/zolt/patterns.
include(GNUInstallDirs)

install(TARGETS zolt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zolt-convert)
  install(TARGETS zolt-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The man pages carry the version: the sources are templates (.in), filled in the build
# tree only.
foreach(page zolt.6 zolt-convert.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

foreach(lines 25 43)
  if(EXISTS ${PROJECT_SOURCE_DIR}/patterns/library/${lines})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/patterns/library/${lines}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zolt/patterns)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME zolt)
set(CPACK_PACKAGE_VENDOR "The ZOLT developers")
set(CPACK_PACKAGE_CONTACT "The ZOLT developers <zolt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colony game for text terminals, with a pattern converter")
# One string: several would be joined by ';' as a CMake list, which would begin every
# continuation line of the package's description. CPack indents the lines itself.
set(CPACK_PACKAGE_DESCRIPTION
    "ZOLT grows a colony of cells on an 80-column colour text screen: draw a
pattern with the mouse or load one, and watch it evolve. zolt-convert reads
and writes RLE, plaintext, Life 1.05 (read only) and Life 1.06 patterns. A
library of classic patterns comes with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
