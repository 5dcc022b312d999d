kwz_test(file_layer_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/file_layer_test.cpp LIBS kwz_platform)
