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
foreach(program tesuvo tesuvoctl)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${TESUVO_INSTALL_PROGRAM_DIR}/${program}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
endforeach()
