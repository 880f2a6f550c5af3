# Installs the build tree BUILD into three fresh prefixes under DIR, the way a host team would:
#   DIR/runtime  --component runtime: what a program that uses vorax needs at run time
#   DIR/default  the default installation (runtime and development, no reference host)
#   DIR/full     the default installation, then --component refhost
#   DIR/cli      with CLI=ON: the full installation, then --component cli (the vorax command)
foreach(required BUILD DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "install_prefixes.cmake needs -D${required}=...")
  endif()
endforeach()

function(install_into prefix)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${DIR}/${prefix}"
    ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} into ${prefix} failed (${status})")
  endif()
endfunction()

foreach(prefix runtime default full cli)
  file(REMOVE_RECURSE "${DIR}/${prefix}")
endforeach()
install_into(runtime --component runtime)
install_into(default)
install_into(full)
install_into(full --component refhost)
if(CLI)
  install_into(cli)
  install_into(cli --component refhost)
  install_into(cli --component cli)
endif()
