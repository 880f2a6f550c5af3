# The layout table for Fortran hosts: the module `vorax_layout`, made from include/vorax_layout.h
# when the project is configured, so that the slots, cells per entry and shapes are written in
# the C header alone. Every object-like VORAX_ constant of an array (_SLOT, _CELLS, _SHAPE) and
# every shape becomes a default-kind integer parameter of the same name, and every array with a
# slot a vorax_array parameter; the rest of the module, its index and address functions, is
# fortran/vorax_layout.f90.in. The fixed areas' extents are the module `vorax`'s own.
#
#   vorax_write_fortran_layout(<output file>)
function(vorax_write_fortran_layout output)
  set(header ${PROJECT_SOURCE_DIR}/include/vorax_layout.h)
  file(STRINGS ${header} defines REGEX "^#define VORAX_[A-Z0-9_]+ +[A-Z0-9_]+")
  set(body "")
  set(arrays "")
  foreach(line IN LISTS defines)
    string(REGEX MATCH "^#define (VORAX_[A-Z0-9_]+) +([A-Z0-9_]+)" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(name MATCHES "_(SLOT|CELLS|SHAPE)$" OR name MATCHES "^VORAX_SHAPE_"
       OR name STREQUAL "VORAX_CSMOSI_BLOCKS" OR name STREQUAL "VORAX_CELL_BYTES")
      string(APPEND body "  integer, parameter, public :: ${name} = ${value}\n")
    endif()
    if(name MATCHES "^(VORAX_[A-Z0-9_]+)_SLOT$")
      list(APPEND arrays ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # An array with a slot as one value, as the C header's VORAX_ARRAY(name) gives it.
  foreach(array IN LISTS arrays)
    string(APPEND body "  type(vorax_array), parameter, public :: ${array} = &\n"
                       "    vorax_array(${array}_SLOT, ${array}_CELLS, ${array}_SHAPE)\n")
  endforeach()
  set(VORAX_LAYOUT_CONSTANTS "${body}")
  configure_file(${PROJECT_SOURCE_DIR}/fortran/vorax_layout.f90.in ${output} @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
