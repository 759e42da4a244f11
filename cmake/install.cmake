# What `cmake --install` puts where, and so what the Debian package holds (debian/rules
# installs through these rules): both programs in ZOLT_INSTALL_GAMESDIR (zolt-convert too:
# it makes files for the game, and a package of Debian's games section keeps its programs
# in games/), the man pages, the pattern library in ZOLT_INSTALL_GAMEDATADIR, and the
# desktop entry, its icons and the AppStream metadata that software centres read.
install(TARGETS zolt RUNTIME DESTINATION ${ZOLT_INSTALL_GAMESDIR})
if(TARGET zolt-convert)
  install(TARGETS zolt-convert RUNTIME DESTINATION ${ZOLT_INSTALL_GAMESDIR})
endif()

# The man pages carry the version and the library's path: the sources are templates (.in),
# filled in the build tree only.
foreach(page zolt.6 zolt-convert.6)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

foreach(lines 25 43)
  if(EXISTS ${PROJECT_SOURCE_DIR}/patterns/library/${lines})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/patterns/library/${lines}
            DESTINATION ${ZOLT_INSTALL_GAMEDATADIR}/zolt/patterns)
  endif()
endforeach()

set(ZOLT_APP_ID example.c_seed_2da7fcf2.zolt)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${ZOLT_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${ZOLT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/zolt.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/zolt.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
