# `cmake --install`: the program folder (the executables and what ships beside them) under
# lib/tesuvo/ of the prefix, and bin/tesuvo and bin/tesuvoctl as links into it. The program finds
# its folder through /proc/self/exe, so the links keep its meaning; an installed folder below
# /usr/ is never taken as a portable one, so settings and the cache go to the user's folders.
set(TESUVO_INSTALL_PROGRAM_DIR lib/tesuvo)
install(TARGETS tesuvo tesuvoctl tesuvo-gs RUNTIME DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR})
install(TARGETS vexlor archive LIBRARY DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR}/DefaultSPIs)
install(DIRECTORY ${TESUVO_PROGRAM_DIR}/TesuvoShader ${TESUVO_PROGRAM_DIR}/BaseTextures
        DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR})
install(FILES ${TESUVO_PROGRAM_DIR}/manual.html DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${TESUVO_PROGRAM_DIR}/manual DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR})
foreach(program tesuvo tesuvoctl)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${TESUVO_INSTALL_PROGRAM_DIR}/${program}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
endforeach()
# A language catalogue, when one has been put beside the program.
install(FILES ${TESUVO_PROGRAM_DIR}/TesuvoLang.qm DESTINATION ${TESUVO_INSTALL_PROGRAM_DIR}
        OPTIONAL)

# Desktop integration: the menu entry, the software-centre description and the icon.
set(TESUVO_APP_ID io.github.tesuvo.Tesuvo)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TESUVO_APP_ID}.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TESUVO_APP_ID}.metainfo.xml
        DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/tesuvo.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/tesuvo.svg DESTINATION share/icons/hicolor/scalable/apps)

# The manual pages, printed by the programs themselves from the tables their --help prints, so the
# two cannot drift apart; compressed as Debian keeps them.
set(TESUVO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${TESUVO_MAN_DIR})
foreach(program tesuvo tesuvoctl)
  add_custom_command(
    OUTPUT ${TESUVO_MAN_DIR}/${program}.1.gz
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/gzip-output.sh ${TESUVO_MAN_DIR}/${program}.1.gz
            $<TARGET_FILE:${program}> --man
    DEPENDS ${program}
    COMMENT "Writing the manual page of ${program}")
  list(APPEND TESUVO_MAN_PAGES ${TESUVO_MAN_DIR}/${program}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TESUVO_MAN_PAGES})
install(FILES ${TESUVO_MAN_PAGES} DESTINATION share/man/man1)
add_custom_command(
  OUTPUT ${TESUVO_MAN_DIR}/changelog.gz
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/gzip-output.sh ${TESUVO_MAN_DIR}/changelog.gz
          cat ${CMAKE_SOURCE_DIR}/data/debian/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog)
add_custom_target(package_changelog ALL DEPENDS ${TESUVO_MAN_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright ${TESUVO_MAN_DIR}/changelog.gz
        DESTINATION share/doc/tesuvo)

include(cmake/TesuvoPackage.cmake)
