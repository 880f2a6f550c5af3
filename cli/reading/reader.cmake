# The problem-file reader of the vorax command line and the host it fills: a library of its own,
# shared by the command line, the Python module and the reader's fuzz target (which builds
# without the command line).
if(NOT TARGET vorax_cli_reader)
  set(vorax_cli_reading_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(vorax_cli_reader STATIC
    ${vorax_cli_reading_dir}/input_file.cpp
    ${vorax_cli_reading_dir}/problem.cpp
    ${vorax_cli_reading_dir}/problem_events.cpp
    ${vorax_cli_reading_dir}/problem_check.cpp
    ${vorax_cli_reading_dir}/problem_schema.cpp
    ${vorax_cli_reading_dir}/problem_reader.cpp
    ${vorax_cli_reading_dir}/problem_notes.cpp
    ${vorax_cli_reading_dir}/problem_csv.cpp
    ${vorax_cli_reading_dir}/csv.cpp
    ${vorax_cli_reading_dir}/routines.cpp
    ${vorax_cli_reading_dir}/layout.cpp
    ${vorax_cli_reading_dir}/memory.cpp
    ${vorax_cli_reading_dir}/host.cpp
    ${vorax_cli_reading_dir}/numbers.cpp)
  # Sources include each other by folder: "reading/host.hpp", "report/report.hpp".
  target_include_directories(vorax_cli_reader PUBLIC ${vorax_cli_reading_dir}/..)
  set_target_properties(vorax_cli_reader PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(vorax_cli_reader PUBLIC vorax_refhost nlohmann_json::nlohmann_json)
  vorax_warnings(vorax_cli_reader)
endif()
