# A German locale (decimal comma) for tests/locale_test.cpp, compiled from the C library's
# locale sources into the build tree, since a host machine may have none but C and POSIX.
# The test points LOCPATH at it. When it cannot be made (no localedef, no locale sources: the
# Debian package `locales`), the build says so and goes on, and the test fails: it never passes
# without having switched to a decimal comma.
if(NOT vorax_test_sources MATCHES "/locale_test\\.cpp")
  return()
endif()

set(vorax_locale_dir "${CMAKE_CURRENT_BINARY_DIR}/locales")
set(vorax_locale_name "de_DE.UTF-8")
add_custom_command(
  OUTPUT "${vorax_locale_dir}/${vorax_locale_name}/LC_NUMERIC"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${vorax_locale_dir}"
  # localedef's status 1 means warnings only; the locale is written all the same.
  COMMAND sh -c "localedef -i de_DE -f UTF-8 '${vorax_locale_dir}/${vorax_locale_name}' \
|| test -f '${vorax_locale_dir}/${vorax_locale_name}/LC_NUMERIC' \
|| echo 'cannot generate the de_DE.UTF-8 locale: install localedef and the locales package; \
the locale test will fail' >&2"
  COMMENT "Generating the de_DE.UTF-8 locale for the locale test"
  VERBATIM)
add_custom_target(vorax_test_locale DEPENDS "${vorax_locale_dir}/${vorax_locale_name}/LC_NUMERIC")
add_dependencies(vorax_tests vorax_test_locale)
set_property(SOURCE locale_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  VORAX_TEST_LOCPATH="${vorax_locale_dir}" VORAX_TEST_LOCALE="${vorax_locale_name}")
