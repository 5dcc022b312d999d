kwz_test(glyphs_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/glyphs_test.cpp LIBS kwz_launch)
