# A Susie plug-in: a shared object named NAME.spi in the program folder's DefaultSPIs/, exporting
# only the plug-in interface (visibility hidden, plus a version script that keeps the exports
# listed in EXPORTS), finding the libraries it brings beside itself (RPATH $ORIGIN).
#   tesuvo_plugin(NAME SOURCES ... LIBS ... EXPORTS GetPluginInfo IsSupported ... [TEST_ONLY])
# TEST_ONLY plug-ins go to the build tree's tests/plugins/ instead.
function(tesuvo_plugin name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(ARG_TEST_ONLY)
    set(dir ${CMAKE_BINARY_DIR}/tests/plugins)
  else()
    set(dir ${TESUVO_PROGRAM_DIR}/DefaultSPIs)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  list(JOIN ARG_EXPORTS "; " symbols)
  file(WRITE ${script} "{ global: ${symbols}; local: *; };\n")
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".spi" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN" SKIP_BUILD_RPATH OFF)
  target_link_options(${name} PRIVATE -Wl,--version-script=${script})
  if(NOT TESUVO_SANITIZE AND NOT TESUVO_TSAN AND NOT TESUVO_FUZZ)
    # Sanitizer runtimes live in the executable, so only a plain build can insist on this.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
