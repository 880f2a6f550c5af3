# Builds a host or consumer against an installed vorax in a fresh directory of its own, runs it,
# and fails on any error or a non-zero exit status. Run with cmake -P and these -D settings:
#
#   KIND      cmake (a CMake project) or make (a Makefile, found through pkg-config)
#   SOURCE    its source directory          BINARY   its build directory (emptied first)
#   PREFIX    the vorax install prefix      PROGRAM  the programs built, relative to BINARY,
#                                                    separated by "|", run in turn
#   LIBDIR    the prefix's library directory, relative to it (pkg-config looks in its pkgconfig)
#   GENERATOR, C_COMPILER, CXX_COMPILER, Fortran_COMPILER, MAKE: the toolchain to use
#   OPTIONS   further configure options (CMake) or make variables, separated by "|"
#   NM        when given, each program must export all of the host's names (the dynamic list)

foreach(required KIND SOURCE BINARY PREFIX PROGRAM LIBDIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "build_and_run.cmake needs -D${required}=...")
  endif()
endforeach()
string(REPLACE "|" ";" options "${OPTIONS}")
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${BINARY}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
endfunction()

file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${BINARY}")

if(KIND STREQUAL "cmake")
  set(toolchain "")
  foreach(lang C CXX Fortran)
    if(${lang}_COMPILER)
      list(APPEND toolchain "-DCMAKE_${lang}_COMPILER=${${lang}_COMPILER}")
    endif()
  endforeach()
  run("configure" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
      "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${toolchain} ${options})
  run("build" "${CMAKE_COMMAND}" --build "${BINARY}")
elseif(KIND STREQUAL "make")
  run("make" "${MAKE}" -f "${SOURCE}/Makefile" "CC=${C_COMPILER}" ${options})
else()
  message(FATAL_ERROR "KIND must be cmake or make, not '${KIND}'")
endif()

string(REPLACE "|" ";" programs "${PROGRAM}")
foreach(program IN LISTS programs)
  run("${program}" "${BINARY}/${program}")
  if(NM)
    execute_process(COMMAND "${NM}" -D --defined-only "${BINARY}/${program}"
      OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${NM} failed on ${program}")
    endif()
    foreach(name WORK PLOC CLOC NCOMP RCON ICON MSGBUF MSGCTL PRIV
                 MSGCHECK MSGPRINT OPTGET OPTUSE PARFETCH UNITWRITE)
      if(NOT symbols MATCHES " HOST_${name}\n")
        message(FATAL_ERROR "${program} does not export HOST_${name} to the library")
      endif()
    endforeach()
  endif()
endforeach()
