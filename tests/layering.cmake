# The layers as the build and the loader see them.
kwz_test(layering_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/layering_test.cpp)
add_dependencies(layering_test appform reqform)
