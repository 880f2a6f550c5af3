# Warning flags shared by every target of the project; VORAX_WERROR turns them into errors
# (CI builds with it on).
function(vorax_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VORAX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports -Wrestrict inside std::string's own code when a literal is added to
    # a string (GCC bug 105329, a false positive). Keep it a warning there, so Release builds
    # with warnings as errors still build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

# The stricter set for the library and the reference host: a local that hides another name and
# an implicit conversion that can change a value are both warned about (errors with VORAX_WERROR).
# The command line, the tests and the benchmarks keep the shared set.
function(vorax_strict_warnings target)
  vorax_warnings(${target})
  target_compile_options(${target} PRIVATE -Wshadow -Wconversion)
endfunction()
