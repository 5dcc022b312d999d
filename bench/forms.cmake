add_executable(forms_bench ${CMAKE_CURRENT_SOURCE_DIR}/forms_bench.cpp)
target_link_libraries(forms_bench PRIVATE kwz_appform kwz_launch benchmark::benchmark)
