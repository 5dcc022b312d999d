kwz_test(file_layer_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/file_layer_test.cpp LIBS kwz_launch)
kwz_test(field_editor_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/field_editor_test.cpp
         LIBS kwz_forms kwz_console kwz_launch)
kwz_test(key_prompt_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/key_prompt_test.cpp
         LIBS kwz_forms kwz_console kwz_launch)
