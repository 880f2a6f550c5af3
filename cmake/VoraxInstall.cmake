# Install rules, and the CMake and pkg-config packages through which a host finds vorax.
#
# Layout under the prefix (GNUInstallDirs; LIBDIR and INCLUDEDIR as configured):
#
#   component runtime      LIBDIR/libvorax.so.<version>, LIBDIR/libvorax.so.1 (the SONAME)
#   component development  LIBDIR/libvorax.so (the link name), INCLUDEDIR/vorax.h, vorax_layout.h,
#                          INCLUDEDIR/vorax.f90 and vorax_layout.f90 (the Fortran modules
#                          `vorax` and `vorax_layout`, as source: a .mod file belongs to one
#                          compiler), LIBDIR/cmake/vorax/ (the CMake
#                          package: vorax::vorax, vorax::fortran), LIBDIR/pkgconfig/vorax.pc,
#                          DATADIR/vorax/host-names.dynlist (see below)
#   component refhost      LIBDIR/libvorax_refhost.so*, INCLUDEDIR/vorax/refhost.hpp and
#                          vorax::refhost in the CMake package
#
# A host links the dynamic list host-names.dynlist (vorax::vorax and vorax.pc add it to the link
# line): it exports the host's data areas and services from the host executable, all fifteen of
# them, so that the library finds them at load time. Without it the linker exports only the names
# the libvorax.so linked against refers to, and a host built against one library fails to load
# another that refers to one name more, or the library loaded with dlopen.
#
# `cmake --install <build>` installs runtime and development; the reference host is a stand-in
# for a host used by tests and tools, so it is installed only when asked for by name:
# `cmake --install <build> --component refhost`.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/VoraxFortranLayout.cmake)
vorax_write_fortran_layout(${PROJECT_BINARY_DIR}/fortran/vorax_layout.f90)

set(VORAX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/vorax"
  CACHE STRING "Where the CMake package of vorax is installed, relative to the prefix")
mark_as_advanced(VORAX_INSTALL_CMAKEDIR)

# ---- The library and its interface ------------------------------------------------------------

# libvorax.so is made of vorax_core's objects, not linked with it, so the object library is no
# part of the library's link interface and stays out of the export set.
install(TARGETS vorax
  EXPORT voraxTargets
  LIBRARY
    DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime
    NAMELINK_COMPONENT development)
install(FILES
    ${PROJECT_SOURCE_DIR}/include/vorax.h
    ${PROJECT_SOURCE_DIR}/include/vorax_layout.h
    ${PROJECT_SOURCE_DIR}/fortran/vorax.f90
    ${PROJECT_BINARY_DIR}/fortran/vorax_layout.f90
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/host-names.dynlist
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vorax
  COMPONENT development)

install(EXPORT voraxTargets
  NAMESPACE vorax::
  DESTINATION ${VORAX_INSTALL_CMAKEDIR}
  COMPONENT development)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/voraxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/voraxConfig.cmake
  INSTALL_DESTINATION ${VORAX_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_DATADIR)
# The binary interface is fixed within a major version; the version file also turns away a
# consumer whose pointer size differs (the library is LP64 only).
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/voraxConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/voraxConfig.cmake
    ${PROJECT_BINARY_DIR}/package/voraxConfigVersion.cmake
  DESTINATION ${VORAX_INSTALL_CMAKEDIR}
  COMPONENT development)

# vorax.pc names absolute paths, and the prefix is the one given at install time
# (`cmake --install --prefix`), not the one configured, so the file is written while installing.
configure_file(${CMAKE_CURRENT_LIST_DIR}/VoraxPkgConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/VoraxPkgConfig.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/package/VoraxPkgConfig.cmake COMPONENT development)

# ---- The reference host, on request only -------------------------------------------------------

set_target_properties(vorax_refhost PROPERTIES EXPORT_NAME refhost)
install(TARGETS vorax_refhost
  EXPORT voraxRefhostTargets
  LIBRARY
    DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT refhost
    NAMELINK_COMPONENT refhost
  EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/refhost/include/vorax/refhost.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorax
  COMPONENT refhost
  EXCLUDE_FROM_ALL)
install(EXPORT voraxRefhostTargets
  NAMESPACE vorax::
  DESTINATION ${VORAX_INSTALL_CMAKEDIR}
  COMPONENT refhost
  EXCLUDE_FROM_ALL)
