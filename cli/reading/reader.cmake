# The problem-file reader of the vorax command line and the host it fills: a library of its own,
# shared by the command line, the Python module and the reader's fuzz target (which builds
# without the command line). It holds the models (../models/): the routine table is made of
# their entries, and their notes are written as the problem is read; their explanations work on
# a plain view of a run that the report provides.
if(NOT TARGET vorax_cli_reader)
  set(vorax_cli_reading_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(vorax_cli_reader STATIC
    ${vorax_cli_reading_dir}/cell_values.cpp
    ${vorax_cli_reading_dir}/zero_pages.cpp
    ${vorax_cli_reading_dir}/input_file.cpp
    ${vorax_cli_reading_dir}/problem.cpp
    ${vorax_cli_reading_dir}/problem_events.cpp
    ${vorax_cli_reading_dir}/problem_check.cpp
    ${vorax_cli_reading_dir}/problem_schema.cpp
    ${vorax_cli_reading_dir}/problem_reader.cpp
    ${vorax_cli_reading_dir}/problem_notes.cpp
    ${vorax_cli_reading_dir}/problem_csv.cpp
    ${vorax_cli_reading_dir}/problem_arrays.cpp
    ${vorax_cli_reading_dir}/csv.cpp
    ${vorax_cli_reading_dir}/routines.cpp
    ${vorax_cli_reading_dir}/layout.cpp
    ${vorax_cli_reading_dir}/memory.cpp
    ${vorax_cli_reading_dir}/threads.cpp
    ${vorax_cli_reading_dir}/host.cpp
    ${vorax_cli_reading_dir}/numbers.cpp
    ${vorax_cli_reading_dir}/../models/arrays.cpp
    ${vorax_cli_reading_dir}/../models/reconciled.cpp
    ${vorax_cli_reading_dir}/../models/records.cpp
    ${vorax_cli_reading_dir}/../models/coefficients.cpp
    ${vorax_cli_reading_dir}/../models/nrtl.cpp
    ${vorax_cli_reading_dir}/../models/wilson.cpp
    ${vorax_cli_reading_dir}/../models/uniquac.cpp
    ${vorax_cli_reading_dir}/../models/van_laar.cpp
    ${vorax_cli_reading_dir}/../models/gmwipb.cpp
    ${vorax_cli_reading_dir}/../models/pair_product.cpp
    ${vorax_cli_reading_dir}/../models/water_pairs.cpp
    ${vorax_cli_reading_dir}/../models/ten_value_pairs.cpp
    ${vorax_cli_reading_dir}/../models/combined_record.cpp
    ${vorax_cli_reading_dir}/../models/group_size_chain.cpp
    ${vorax_cli_reading_dir}/../models/group_size_exponent.cpp)
  # Sources include each other by folder: "reading/host.hpp", "report/report.hpp".
  target_include_directories(vorax_cli_reader PUBLIC ${vorax_cli_reading_dir}/..)
  set_target_properties(vorax_cli_reader PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(vorax_cli_reader PUBLIC vorax_refhost nlohmann_json::nlohmann_json)
  vorax_warnings(vorax_cli_reader)
endif()
