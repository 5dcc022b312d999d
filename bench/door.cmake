# Many socket doors at once on two cores, each caller scripted over 127.0.0.1.
add_executable(door_bench ${CMAKE_CURRENT_SOURCE_DIR}/door_bench.cpp)
target_link_libraries(door_bench PRIVATE kwz_cp437 PkgConfig::VTERM benchmark::benchmark)
target_compile_definitions(door_bench PRIVATE KWZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(door_bench appform)
