# Checks what the installations of install_prefixes.cmake hold: -DDIR=<their directory>,
# -DVERSION=<the project's version>, -DLIBRARY_VERSION=<the library file's version>,
# -DBUILD=<build tree>, -DSOURCE=<source tree>, the install directories -DLIBDIR, -DINCLUDEDIR,
# -DDATADIR and -DCMAKEDIR relative to the prefix, optionally -DREADELF=<readelf>.
foreach(required DIR VERSION LIBRARY_VERSION BUILD SOURCE LIBDIR INCLUDEDIR DATADIR CMAKEDIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_layout.cmake needs -D${required}=...")
  endif()
endforeach()

function(fail text)
  message(SEND_ERROR "${text}")
endfunction()

function(expect_files prefix)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS "${DIR}/${prefix}/${file}" AND NOT IS_SYMLINK "${DIR}/${prefix}/${file}")
      fail("${prefix}: ${file} is missing")
    endif()
  endforeach()
endfunction()

# Nothing in the prefix, file or directory, whose path relative to it matches one of the regular
# expressions.
function(expect_no_files prefix)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE "${DIR}/${prefix}" "${DIR}/${prefix}/*")
  foreach(path IN LISTS found)
    foreach(regex IN LISTS ARGN)
      if(path MATCHES "${regex}")
        fail("${prefix}: holds ${path}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The link name and the SONAME link point at the library itself.
function(expect_link prefix link target)
  if(NOT IS_SYMLINK "${DIR}/${prefix}/${link}")
    fail("${prefix}: ${link} is not a symbolic link")
    return()
  endif()
  file(READ_SYMLINK "${DIR}/${prefix}/${link}" points_at)
  if(NOT points_at STREQUAL "${target}")
    fail("${prefix}: ${link} points at ${points_at}, not ${target}")
  endif()
endfunction()

set(library ${LIBDIR}/libvorax.so.${LIBRARY_VERSION})
set(development_files
  ${LIBDIR}/libvorax.so ${INCLUDEDIR}/vorax.h ${INCLUDEDIR}/vorax_layout.h ${INCLUDEDIR}/vorax.f90
  ${INCLUDEDIR}/vorax_layout.f90
  ${DATADIR}/vorax/host-names.dynlist ${LIBDIR}/pkgconfig/vorax.pc
  ${CMAKEDIR}/voraxConfig.cmake ${CMAKEDIR}/voraxConfigVersion.cmake
  ${CMAKEDIR}/voraxTargets.cmake)
set(refhost_files
  ${LIBDIR}/libvorax_refhost.so ${INCLUDEDIR}/vorax/refhost.hpp
  ${CMAKEDIR}/voraxRefhostTargets.cmake)

# The run-time installation: the library and its SONAME link, nothing to build with.
expect_files(runtime ${library} ${LIBDIR}/libvorax.so.1)
expect_link(runtime ${LIBDIR}/libvorax.so.1 libvorax.so.${LIBRARY_VERSION})
expect_no_files(runtime "^${INCLUDEDIR}" "^${CMAKEDIR}" "^${LIBDIR}/pkgconfig" "^${DATADIR}"
  "^${LIBDIR}/libvorax\\.so$" "refhost" "libvorax_check")

# The default installation adds what a host builds with, and no reference host.
# The checking layer, in its own component, comes with the default installation too.
expect_files(default ${library} ${LIBDIR}/libvorax.so.1 ${development_files}
  ${LIBDIR}/libvorax_check.so)
expect_link(default ${LIBDIR}/libvorax.so libvorax.so.1)
expect_no_files(default "refhost" "\\.o$" "vorax_core")
expect_files(full ${development_files} ${refhost_files})

if(READELF)
  execute_process(COMMAND "${READELF}" -d "${DIR}/default/${library}" OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libvorax\\.so\\.1\\]")
    fail("the library's SONAME is not libvorax.so.1")
  endif()
endif()

# The CMake package names no path of the build or source tree: it finds everything relative to
# where it is installed.
file(GLOB package_files "${DIR}/full/${CMAKEDIR}/*.cmake")
foreach(file IN LISTS package_files)
  file(READ "${file}" text)
  foreach(tree "${BUILD}" "${SOURCE}")
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      fail("${file} names ${tree}")
    endif()
  endforeach()
endforeach()

# vorax.pc names the prefix it was installed into.
file(READ "${DIR}/default/${LIBDIR}/pkgconfig/vorax.pc" pc)
string(FIND "${pc}" "prefix=${DIR}/default\n" prefix_at)
string(FIND "${pc}" "\nVersion: ${VERSION}\n" version_at)
if(NOT prefix_at EQUAL 0 OR version_at EQUAL -1)
  fail("vorax.pc does not name prefix ${DIR}/default and version ${VERSION}:\n${pc}")
endif()
