# Packaging: the build tree is installed into prefixes under the build directory, then hosts and
# consumers are built against the installation and run, as a host team would build them.
#
#   packaging.install        installs (fixture vorax_installed for every other test here)
#   packaging.layout         what each installation holds
#   packaging.header.<std>   the installed vorax.h compiles as C and C++, warnings as errors
#   packaging.find_package   a C++ consumer through the CMake package, with the reference host
#   packaging.helper_host    a C host through the CMake package that places and reads every
#                            array by the header's helpers (one array outside HOST_WORK)
#   packaging.pkg_config     C hosts through pkg-config (CMake's FindPkgConfig), one linked
#                            with the library, one that loads it with dlopen
#   packaging.host_c         examples/hosts/c, Makefile and pkg-config
#   packaging.host_fortran   examples/hosts/fortran, CMake package and the Fortran module
#
# Each build has a directory of its own under build/packaging, so they run in parallel.

set(vorax_pkg_dir ${PROJECT_BINARY_DIR}/packaging)
set(vorax_pkg_prefix ${vorax_pkg_dir}/full)
set(vorax_pkg_scripts ${CMAKE_CURRENT_LIST_DIR})

# A sanitized library needs the sanitizers' run-time libraries in every host that loads it, which
# the consumers here do not have; the plain build checks the packages.
if(VORAX_SANITIZE OR VORAX_FUZZ)
  return()
endif()
foreach(dir IN ITEMS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_DATADIR
                     VORAX_INSTALL_CMAKEDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(STATUS "packaging tests skipped: ${dir} is an absolute path")
    return()
  endif()
endforeach()

if(TARGET vorax_cli)
  set(vorax_pkg_cli ON)
else()
  set(vorax_pkg_cli OFF)
endif()
add_test(NAME packaging.install
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DDIR=${vorax_pkg_dir}
          -DCLI=${vorax_pkg_cli} -P ${vorax_pkg_scripts}/install_prefixes.cmake)
set_tests_properties(packaging.install PROPERTIES FIXTURES_SETUP vorax_installed)
set(vorax_pkg_tests packaging.install)

add_test(NAME packaging.layout
  COMMAND ${CMAKE_COMMAND} -DDIR=${vorax_pkg_dir} -DVERSION=${PROJECT_VERSION}
          -DLIBRARY_VERSION=$<TARGET_PROPERTY:vorax,VERSION>
          -DBUILD=${PROJECT_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
          -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
          -DDATADIR=${CMAKE_INSTALL_DATADIR} -DCMAKEDIR=${VORAX_INSTALL_CMAKEDIR}
          -DREADELF=${CMAKE_READELF}
          -P ${vorax_pkg_scripts}/check_layout.cmake)
list(APPEND vorax_pkg_tests packaging.layout)

# The installed header, used as a host uses it, as C and as C++.
set(vorax_strict -Wall -Wextra -Wpedantic -Werror)
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
  foreach(std IN ITEMS c99 c11)
    add_test(NAME packaging.header.${std}
      COMMAND ${CMAKE_C_COMPILER} -std=${std} ${vorax_strict} -Wstrict-prototypes
              -Wmissing-prototypes -O2 -c -o /dev/null -I${vorax_pkg_prefix}/${CMAKE_INSTALL_INCLUDEDIR}
              ${vorax_pkg_scripts}/header_use.c)
    list(APPEND vorax_pkg_tests packaging.header.${std})
  endforeach()
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  foreach(std IN ITEMS c++11 c++20)
    add_test(NAME packaging.header.${std}
      COMMAND ${CMAKE_CXX_COMPILER} -x c++ -std=${std} ${vorax_strict} -O2 -c -o /dev/null
              -I${vorax_pkg_prefix}/${CMAKE_INSTALL_INCLUDEDIR} ${vorax_pkg_scripts}/header_use.c)
    list(APPEND vorax_pkg_tests packaging.header.${std})
  endforeach()
endif()

# Consumers and hosts: build_and_run.cmake builds one in a fresh directory and runs it.
set(vorax_pkg_run
  ${CMAKE_COMMAND} -DPREFIX=${vorax_pkg_prefix} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
  -DGENERATOR=${CMAKE_GENERATOR} -DC_COMPILER=${CMAKE_C_COMPILER})
set(vorax_pkg_cmake_options "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}")

add_test(NAME packaging.find_package
  COMMAND ${vorax_pkg_run} -DKIND=cmake -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
          -DSOURCE=${vorax_pkg_scripts}/find_package -DBINARY=${vorax_pkg_dir}/find_package
          -DPROGRAM=consumer
          "-DOPTIONS=${vorax_pkg_cmake_options}|-DVORAX_EXPECTED_VERSION=${PROJECT_VERSION}|-DVORAX_EXPECTED_PREFIX=${vorax_pkg_prefix}|-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror"
          -P ${vorax_pkg_scripts}/build_and_run.cmake)
list(APPEND vorax_pkg_tests packaging.find_package)

# A C host that places and reads every array through the installed header's helpers alone.
add_test(NAME packaging.helper_host
  COMMAND ${vorax_pkg_run} -DKIND=cmake
          -DSOURCE=${vorax_pkg_scripts}/helper_host -DBINARY=${vorax_pkg_dir}/helper_host
          -DPROGRAM=helper_host -DNM=${CMAKE_NM}
          "-DOPTIONS=${vorax_pkg_cmake_options}|-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Wconversion -Werror"
          -P ${vorax_pkg_scripts}/build_and_run.cmake)
list(APPEND vorax_pkg_tests packaging.helper_host)

find_program(VORAX_PKG_CONFIG NAMES pkg-config pkgconf)
find_program(VORAX_MAKE NAMES gmake make)
if(VORAX_PKG_CONFIG)
  add_test(NAME packaging.pkg_config
    COMMAND ${vorax_pkg_run} -DKIND=cmake
            -DSOURCE=${vorax_pkg_scripts}/pkg_config -DBINARY=${vorax_pkg_dir}/pkg_config
            "-DPROGRAM=consumer|dlopen_host" -DNM=${CMAKE_NM}
            "-DOPTIONS=${vorax_pkg_cmake_options}|-DVORAX_EXPECTED_VERSION=${PROJECT_VERSION}|-DPKG_CONFIG_EXECUTABLE=${VORAX_PKG_CONFIG}|-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Werror"
            -P ${vorax_pkg_scripts}/build_and_run.cmake)
  list(APPEND vorax_pkg_tests packaging.pkg_config)
  if(VORAX_MAKE)
    add_test(NAME packaging.host_c
      COMMAND ${vorax_pkg_run} -DKIND=make -DMAKE=${VORAX_MAKE}
              -DSOURCE=${PROJECT_SOURCE_DIR}/examples/hosts/c -DBINARY=${vorax_pkg_dir}/host_c
              -DPROGRAM=vorax_host_c -DNM=${CMAKE_NM}
              "-DOPTIONS=PKG_CONFIG=${VORAX_PKG_CONFIG}|CFLAGS=-O2 -Wall -Wextra -Wpedantic -Werror"
              -P ${vorax_pkg_scripts}/build_and_run.cmake)
    list(APPEND vorax_pkg_tests packaging.host_c)
  endif()
else()
  message(STATUS "pkg-config not found: the pkg-config consumer and the C host are not tested")
endif()

include(CheckLanguage)
check_language(Fortran)
if(CMAKE_Fortran_COMPILER)
  set(vorax_pkg_fortran_flags "")
  if(CMAKE_Fortran_COMPILER MATCHES "gfortran")
    # Standard Fortran 2008, warnings as errors; the services leave some arguments unused.
    set(vorax_pkg_fortran_flags
      "|-DCMAKE_Fortran_FLAGS=-std=f2008 -pedantic -Wall -Wextra -Werror -Wno-unused-dummy-argument")
  endif()
  add_test(NAME packaging.host_fortran
    COMMAND ${vorax_pkg_run} -DKIND=cmake -DFortran_COMPILER=${CMAKE_Fortran_COMPILER}
            -DSOURCE=${PROJECT_SOURCE_DIR}/examples/hosts/fortran
            -DBINARY=${vorax_pkg_dir}/host_fortran -DPROGRAM=vorax_host_fortran -DNM=${CMAKE_NM}
            "-DOPTIONS=${vorax_pkg_cmake_options}${vorax_pkg_fortran_flags}"
            -P ${vorax_pkg_scripts}/build_and_run.cmake)
  list(APPEND vorax_pkg_tests packaging.host_fortran)
else()
  message(STATUS "no Fortran compiler: the Fortran host is not tested")
endif()

# The installed vorax command, with the build tree it came from still present: it loads the
# library and finds the examples under its own prefix.
if(vorax_pkg_cli)
  add_test(NAME packaging.cli
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${vorax_pkg_dir}/cli -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DDATADIR=${CMAKE_INSTALL_DATADIR} -DBUILD_PROGRAM=$<TARGET_FILE:vorax_cli>
            -DREADELF=${CMAKE_READELF} -P ${vorax_pkg_scripts}/check_cli.cmake)
  list(APPEND vorax_pkg_tests packaging.cli)
endif()

list(REMOVE_ITEM vorax_pkg_tests packaging.install)
set_tests_properties(${vorax_pkg_tests} PROPERTIES FIXTURES_REQUIRED vorax_installed)
set_tests_properties(packaging.install ${vorax_pkg_tests} PROPERTIES LABELS packaging TIMEOUT 180)
