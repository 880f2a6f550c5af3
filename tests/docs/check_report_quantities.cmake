# Checks that docs/report-quantities.md explains every table and every per-component quantity the
# report prints: cmake -DVORAX=<vorax> -DDOC=<document> -DSOURCE=<source tree>
#   -P check_report_quantities.cmake
#
# Runs `vorax run --json` on the bundled examples and the command line's test problems, which
# between them run every routine, and looks up in the document
# - every table title, without its ", data set N" and ": value N" (so "NRTL parameters: alpha
#   (value 3)" and "tau array" are looked for);
# - every column of a component table (corner "component"), by the name the JSON document gives
#   it, in backquotes: `q_prime`, `first_factor`, `UNIQUAC constant`.
# The large synthetic example is left out: the small ones show the same tables.
cmake_minimum_required(VERSION 3.25)

foreach(required VORAX DOC SOURCE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_report_quantities.cmake needs -D${required}=...")
  endif()
endforeach()

# The document as one line: a name may be wrapped across two lines of the text.
file(READ "${DOC}" doc)
string(REGEX REPLACE "[ \n]+" " " doc "${doc}")

file(GLOB problems "${SOURCE}/examples/*.json" "${SOURCE}/cli/tests/problems/*.json")
list(FILTER problems EXCLUDE REGEX "/synthetic_[^/]*\\.json$")

set(missing "")
set(looked 0)
foreach(problem IN LISTS problems)
  execute_process(COMMAND "${VORAX}" run --json "${problem}" OUTPUT_VARIABLE report
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vorax run --json ${problem} ended with ${status}: ${err}")
  endif()
  string(JSON routines LENGTH "${report}" routines)
  math(EXPR last_routine "${routines} - 1")
  foreach(r RANGE ${last_routine})
    string(JSON tables LENGTH "${report}" routines ${r} tables)
    if(tables EQUAL 0)
      continue()
    endif()
    math(EXPR last_table "${tables} - 1")
    foreach(t RANGE ${last_table})
      string(JSON table GET "${report}" routines ${r} tables ${t})
      string(JSON title GET "${table}" title)
      string(REGEX REPLACE ", data set [0-9]+$" "" title "${title}")
      string(REGEX REPLACE ": value [0-9]+$" "" title "${title}")
      math(EXPR looked "${looked} + 1")
      string(FIND "${doc}" "${title}" at)
      if(at EQUAL -1)
        list(APPEND missing "table \"${title}\" (${problem})")
      endif()
      string(JSON corner GET "${table}" corner)
      if(NOT corner STREQUAL "component")
        continue()
      endif()
      string(JSON columns LENGTH "${table}" columns)
      math(EXPR last_column "${columns} - 1")
      foreach(c RANGE ${last_column})
        string(JSON column GET "${table}" columns ${c})
        math(EXPR looked "${looked} + 1")
        string(FIND "${doc}" "`${column}`" at)
        if(at EQUAL -1)
          list(APPEND missing "quantity `${column}` of table \"${title}\" (${problem})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES missing)
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${DOC} does not explain:\n  ${text}")
endif()
message(STATUS "${looked} table titles and quantities found in ${DOC}")
