# The layout table for Fortran hosts: the module `vorax_layout`, made from include/vorax_layout.h
# when the project is configured, so that the slots, cells per entry, shapes and the areas' cell
# names are written in the C header alone. Every object-like VORAX_ constant of the header becomes
# a 64-bit integer parameter (integer(c_int64_t), the kind of the module's functions and of the
# areas' cells) of the same name, but the three the module `vorax` already gives under the same
# name (VORAX_PLOC_SLOTS, VORAX_CLOC_SLOTS, VORAX_NAME_LENGTH: a host that uses both modules would
# otherwise see one name twice). Every array with a slot becomes a vorax_array parameter, and the
# tau argument one with slot 0 (it has none); the rest of the module, its index and address
# functions, is fortran/vorax_layout.f90.in.
#
#   vorax_write_fortran_layout(<output file>)
function(vorax_write_fortran_layout output)
  set(header ${PROJECT_SOURCE_DIR}/include/vorax_layout.h)
  file(STRINGS ${header} defines REGEX "^#define VORAX_[A-Z0-9_]+ +[A-Z0-9_]+")
  set(body "")
  set(arrays "")
  set(cells_without_slot "")
  foreach(line IN LISTS defines)
    string(REGEX MATCH "^#define (VORAX_[A-Z0-9_]+) +([A-Z0-9_]+)" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(NOT name MATCHES "^VORAX_(PLOC_SLOTS|CLOC_SLOTS|NAME_LENGTH)$")
      if(value MATCHES "^[0-9]+$")
        set(value "${value}_c_int64_t")
      endif()
      string(APPEND body "  integer(c_int64_t), parameter, public :: ${name} = ${value}\n")
    endif()
    if(name MATCHES "^(VORAX_[A-Z0-9_]+)_SLOT$")
      list(APPEND arrays ${CMAKE_MATCH_1})
    elseif(name MATCHES "^(VORAX_[A-Z0-9_]+)_SHAPE$")
      list(APPEND cells_without_slot ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # Arrays with cells per entry and a shape but no slot.
  foreach(array IN LISTS arrays)
    list(REMOVE_ITEM cells_without_slot ${array})
  endforeach()
  # An array with a slot as one value, as the C header's VORAX_ARRAY(name) gives it.
  foreach(array IN LISTS arrays)
    string(APPEND body "  type(vorax_array), parameter, public :: ${array} = &\n"
                       "    vorax_array(${array}_SLOT, ${array}_CELLS, ${array}_SHAPE)\n")
  endforeach()
  # An array passed as an argument (the tau array): slot 0, it has none.
  foreach(array IN LISTS cells_without_slot)
    string(APPEND body "  type(vorax_array), parameter, public :: ${array} = &\n"
                       "    vorax_array(0_c_int64_t, ${array}_CELLS, ${array}_SHAPE)\n")
  endforeach()
  set(VORAX_LAYOUT_CONSTANTS "${body}")
  configure_file(${PROJECT_SOURCE_DIR}/fortran/vorax_layout.f90.in ${output} @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
