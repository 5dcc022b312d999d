# The built programs as processes: start-up to the first frame, peak memory.
add_executable(process_bench ${CMAKE_CURRENT_SOURCE_DIR}/process_bench.cpp)
target_link_libraries(process_bench PRIVATE benchmark::benchmark util)
target_compile_definitions(process_bench PRIVATE KWZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(process_bench appform reqform)
