add_executable(reqform_run_bench ${CMAKE_CURRENT_SOURCE_DIR}/reqform_run_bench.cpp)
target_link_libraries(reqform_run_bench PRIVATE kwz_reqform kwz_launch benchmark::benchmark)
