# Many visitors of appform --web at once, on two cores, with and without the music.
add_executable(web_bench ${CMAKE_CURRENT_SOURCE_DIR}/web_bench.cpp)
target_link_libraries(web_bench PRIVATE benchmark::benchmark Boost::headers Threads::Threads)
target_compile_definitions(web_bench PRIVATE KWZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(web_bench appform)
