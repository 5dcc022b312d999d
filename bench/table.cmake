# The table maker that `make bench` runs over the benchmark programs' JSON results.
add_executable(bench_table ${CMAKE_CURRENT_SOURCE_DIR}/bench_table.cpp)
