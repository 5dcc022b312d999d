# The option table against the manual pages, its defaults, parsed command lines, the keys file.
kwz_test(option_table_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/option_table_test.cpp)
