# The window's frame costs, its first frame after the start and the CPU of an idle window, on
# a private Xvfb (XDamage sees the first frame).
pkg_check_modules(KWZ_BENCH_X11 REQUIRED IMPORTED_TARGET x11 xdamage)
add_executable(window_bench ${CMAKE_CURRENT_SOURCE_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE kwz_host_window PkgConfig::SDL2 kwz_launch benchmark::benchmark PkgConfig::KWZ_BENCH_X11)
target_compile_definitions(window_bench PRIVATE KWZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(window_bench appform)
