# The installed vorax command under PREFIX, run while the build tree it was installed from is
# still there (BUILD_PROGRAM): it must load PREFIX's library and PREFIX's examples, never the
# build tree's, and its run path must be relative to its own location.
foreach(required PREFIX LIBDIR DATADIR BUILD_PROGRAM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_cli.cmake needs -D${required}=...")
  endif()
endforeach()
set(vorax "${PREFIX}/bin/vorax")
if(NOT EXISTS "${vorax}")
  message(FATAL_ERROR "no installed vorax at ${vorax}")
endif()
if(NOT EXISTS "${BUILD_PROGRAM}")
  message(FATAL_ERROR "the build tree's vorax ${BUILD_PROGRAM} is gone; this test needs it there")
endif()
file(REAL_PATH "${PREFIX}" prefix)

# The run path: $ORIGIN-relative, nothing of the build tree.
if(READELF)
  execute_process(COMMAND "${READELF}" -d "${vorax}" OUTPUT_VARIABLE dynamic)
  string(REGEX MATCH "R(UN)?PATH[^\n]*" runpath "${dynamic}")
  if(NOT runpath MATCHES "\\$ORIGIN/\\.\\./${LIBDIR}")
    message(FATAL_ERROR "installed vorax: run path is not relative to the program: ${runpath}")
  endif()
endif()

# The library it loads, as its JSON report names it.
execute_process(COMMAND "${vorax}" demo --json RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installed vorax demo --json failed (${status}): ${err}")
endif()
string(JSON library GET "${out}" library)
file(REAL_PATH "${library}" library)
if(NOT library MATCHES "^${prefix}/${LIBDIR}/libvorax\\.so")
  message(FATAL_ERROR "installed vorax loaded ${library}, not the library under ${prefix}")
endif()

# The examples it runs: a mark put into the installed copy of the demo's example shows up.
set(example "${prefix}/${DATADIR}/vorax/examples/alcohols_water.json")
file(READ "${example}" original)
string(REPLACE "\"title\": \"" "\"title\": \"installed copy: " marked "${original}")
file(WRITE "${example}" "${marked}")
execute_process(COMMAND "${vorax}" demo RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(WRITE "${example}" "${original}")
if(NOT status EQUAL 0 OR NOT out MATCHES "installed copy: ")
  message(FATAL_ERROR "installed vorax demo did not run the installed example (${status}): ${err}")
endif()

# The installed CSV example runs, its table found beside it.
execute_process(COMMAND "${vorax}" check
                        "${prefix}/${DATADIR}/vorax/examples/nrtl_alcohols_water_csv.json"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installed CSV example: ${err}")
endif()
message(STATUS "installed vorax: library ${library}, examples under ${prefix}/${DATADIR}")
