# The host reference's table of C names and Fortran names covers every name of the C headers, and
# the Fortran modules give what it says: cmake -DDOC=<host-reference.md> -DHEADER=<vorax_layout.h>
# -DC_HEADER=<vorax.h> -DLAYOUT=<the generated vorax_layout.f90> -DMODULE=<fortran/vorax.f90>
# -P check_fortran_names.cmake
#
# - Every "#define VORAX_NAME" of the header that is not one array's _SLOT, _CELLS or _SHAPE, and
#   every function of the two headers, is named in the section "Fortran hosts".
# - The module vorax_layout defines every constant of the header under its own name, as an
#   integer(c_int64_t), but the three the module vorax gives (in lower case) instead.
cmake_minimum_required(VERSION 3.25)
foreach(required DOC HEADER C_HEADER LAYOUT MODULE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_fortran_names.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${DOC}" doc)
string(FIND "${doc}" "\n## Fortran hosts\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${DOC} has no section \"Fortran hosts\"")
endif()
string(SUBSTRING "${doc}" ${begin} -1 section)
string(SUBSTRING "${section}" 1 -1 rest)
string(FIND "${rest}" "\n## " next)
if(next GREATER -1)
  math(EXPR next "${next} + 1")
  string(SUBSTRING "${section}" 0 ${next} section)
endif()

file(STRINGS "${HEADER}" defines REGEX "^#define VORAX_[A-Z0-9_]+ +[A-Z0-9_]+")
file(STRINGS "${HEADER}" functions REGEX "^static inline [a-z0-9_ *]+[ *]vorax_[a-z_]+\\(")
file(STRINGS "${C_HEADER}" c_functions REGEX "^static inline [a-z0-9_ *]+[ *]vorax_[a-z_]+\\(")
list(APPEND functions ${c_functions})
file(READ "${LAYOUT}" layout)
file(READ "${MODULE}" module)
set(moved_to_vorax VORAX_PLOC_SLOTS VORAX_CLOC_SLOTS VORAX_NAME_LENGTH)
foreach(line IN LISTS defines)
  string(REGEX MATCH "^#define (VORAX_[A-Z0-9_]+)" _ "${line}")
  set(name ${CMAKE_MATCH_1})
  if(name IN_LIST moved_to_vorax)
    string(TOLOWER "${name}" lower)
    if(NOT module MATCHES "parameter, public :: ${lower} =")
      message(SEND_ERROR "the module vorax does not give ${lower}")
    endif()
  elseif(NOT layout MATCHES "integer\\(c_int64_t\\), parameter, public :: ${name} =")
    message(SEND_ERROR "the module vorax_layout does not give ${name} as an integer(c_int64_t)")
  endif()
  if(name MATCHES "^VORAX_[A-Z0-9]+_[A-Z0-9_]+_(SLOT|CELLS|SHAPE)$" AND
     NOT name MATCHES "^VORAX_AGTAUIJ_TAU_")
    continue()  # an array's own constants: the table's "<routine>_<array>" rows
  endif()
  string(FIND "${section}" "`${name}`" at)
  if(at EQUAL -1)
    message(SEND_ERROR "\"Fortran hosts\" does not name ${name}")
  endif()
endforeach()
foreach(line IN LISTS functions)
  string(REGEX MATCH "(vorax_[a-z_]+)\\($" _ "${line}")
  string(FIND "${section}" "${CMAKE_MATCH_1}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "\"Fortran hosts\" does not name the function ${CMAKE_MATCH_1}")
  endif()
endforeach()
