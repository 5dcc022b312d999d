kwz_test(console_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/console_test.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/fader_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/key_script_test.cpp
         LIBS kwz_console kwz_launch)
