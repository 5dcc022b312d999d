add_executable(music_bench ${CMAKE_CURRENT_SOURCE_DIR}/music_bench.cpp)
target_link_libraries(music_bench PRIVATE kwz_music kwz_appform_tunes kwz_reqform_tunes benchmark::benchmark)
