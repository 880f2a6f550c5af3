# zstd (Debian's libzstd-dev), which keeps a run's warnings compressed in memory in the command
# line's report: the target PkgConfig::ZSTD where it is found.
if(NOT TARGET PkgConfig::ZSTD)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZSTD QUIET IMPORTED_TARGET GLOBAL libzstd)
  endif()
endif()
