# Robustness builds. Each runs in a build directory of its own:
#
#   VORAX_SANITIZE  the library, the reference host, the command-line host and every test built
#                   with AddressSanitizer and UndefinedBehaviorSanitizer; the first report stops
#                   the program, so a stray read or write, a leak or an undefined operation fails
#                   the test that caused it.
#   VORAX_FUZZ      the libFuzzer targets of tests/fuzz (clang only): the library and the
#                   reference host carry the fuzzer's coverage instrumentation and both
#                   sanitizers, and every target drives one routine family over host states made
#                   from its input bytes.
#
# Both apply to C and C++ only: the gfortran reference program of the renderer's cross-check is
# a source of expected text, not part of what runs inside a host.
option(VORAX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VORAX_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(VORAX_SANITIZE OR VORAX_FUZZ)
  set(vorax_sanitizer_flags
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(VORAX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR
        "VORAX_FUZZ needs clang: configure with CC=clang CXX=clang++ in a fresh build directory")
    endif()
    # Coverage for the fuzzer everywhere; only the targets themselves link its driver.
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link>")
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${vorax_sanitizer_flags}>")
  add_link_options("$<$<LINK_LANGUAGE:C,CXX>:${vorax_sanitizer_flags}>")
endif()

if(VORAX_FUZZ)
  # The library and the reference host it links are defined later; their names are resolved
  # when the build is generated.
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
