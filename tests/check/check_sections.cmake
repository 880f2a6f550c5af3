# Every section of the host reference that the checking layer's findings name is a heading of
# docs/host-reference.md. Run with cmake -DSOURCE=<check/layer.cpp> -DDOC=<host-reference.md> -P.
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" source)
file(STRINGS "${DOC}" headings REGEX "^##+ ")
list(TRANSFORM headings REPLACE "^##+ " "")
# The sections are the layer's string constants (kContract = "...") and the routines' sections
# its table names ("VORAX_GM07: UNIQUAC set-up").
string(REGEX MATCHALL "constexpr const char\\* k[A-Za-z]+ =[ \n]+\"[^\"]+\"" constants "${source}")
string(REGEX MATCHALL "\"VORAX_[A-Z0-9]+( and VORAX_[A-Z0-9]+)?: [^\"%]+\"" routine_sections
       "${source}")
set(named "")
foreach(item IN LISTS constants routine_sections)
  string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" section "${item}")
  list(APPEND named "${section}")
endforeach()
list(LENGTH named count)
if(count LESS 8)
  message(FATAL_ERROR "found only ${count} sections in ${SOURCE}")
endif()
foreach(section IN LISTS named)
  if(NOT section IN_LIST headings)
    message(SEND_ERROR "the layer names the section \"${section}\", which ${DOC} does not have")
  endif()
endforeach()
