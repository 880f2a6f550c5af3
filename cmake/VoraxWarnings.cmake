# Warning flags shared by every target of the project; VORAX_WERROR turns them into errors
# (CI builds with it on).
function(vorax_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VORAX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
