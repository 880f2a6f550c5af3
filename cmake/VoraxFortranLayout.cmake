# The layout table for Fortran hosts: the module `vorax_layout`, made from include/vorax_layout.h
# when the project is configured, so that the slots, cells per entry and shapes are written in
# the C header alone. Every object-like VORAX_ constant of an array (_SLOT, _CELLS, _SHAPE) and
# every shape becomes a default-kind integer parameter of the same name; the fixed areas' extents
# are the module `vorax`'s own.
#
#   vorax_write_fortran_layout(<output file>)
function(vorax_write_fortran_layout output)
  set(header ${PROJECT_SOURCE_DIR}/include/vorax_layout.h)
  file(STRINGS ${header} defines REGEX "^#define VORAX_[A-Z0-9_]+ +[A-Z0-9_]+")
  set(body "")
  foreach(line IN LISTS defines)
    string(REGEX MATCH "^#define (VORAX_[A-Z0-9_]+) +([A-Z0-9_]+)" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(name MATCHES "_(SLOT|CELLS|SHAPE)$" OR name MATCHES "^VORAX_SHAPE_" OR name STREQUAL "VORAX_CSMOSI_BLOCKS")
      string(APPEND body "  integer, parameter, public :: ${name} = ${value}\n")
    endif()
  endforeach()
  set(text "!> vorax_layout: every routine's arrays as named constants, made from vorax_layout.h when
!> vorax was built; see there for what each name and each shape means. Element k of the array of
!> slot p is cell HOST_PLOC(p) + k of HOST_WORK.
module vorax_layout
  implicit none
  private
${body}end module vorax_layout
")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
