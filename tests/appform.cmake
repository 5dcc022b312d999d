kwz_test(appform_menu_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/appform_menu_test.cpp
         LIBS kwz_appform)
kwz_test(cli_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.cpp)
add_dependencies(cli_test appform reqform)
kwz_test(info_page_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/info_page_test.cpp LIBS kwz_appform)
kwz_test(saved_file_view_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/saved_file_view_test.cpp)
add_dependencies(saved_file_view_test appform)
