# vorax_layout_table(OUT): writes OUT, the table of every array of include/vorax_layout.h with a
# slot, cells per entry and a shape, by name, from the header itself: one initialiser
#   {"GM15_PARAMETERS", VORAX_GM15_PARAMETERS_SLOT, VORAX_GM15_PARAMETERS_CELLS, VORAX_GM15_PARAMETERS_SHAPE},
# per line, for code that walks the header's arrays (the Python module's layout names, the
# routine table's test against the header).
function(vorax_layout_table out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/include/vorax_layout.h slot_defines
    REGEX "^#define VORAX_[A-Z0-9_]+_SLOT ")
  set(layouts "")
  foreach(line IN LISTS slot_defines)
    string(REGEX MATCH "^#define VORAX_([A-Z0-9_]+)_SLOT " _ "${line}")
    set(name ${CMAKE_MATCH_1})
    string(APPEND layouts
      "{\"${name}\", VORAX_${name}_SLOT, VORAX_${name}_CELLS, VORAX_${name}_SHAPE},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${layouts}" @ONLY)
endfunction()
