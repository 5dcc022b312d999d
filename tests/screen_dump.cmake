# The screen dumps as the display shows them, against the pixel model.
kwz_test(screen_dump_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_dump_test.cpp LIBS kwz_appform)
