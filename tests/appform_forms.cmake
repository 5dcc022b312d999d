kwz_test(application_form_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/application_form_test.cpp
         LIBS kwz_appform)
kwz_test(application_file_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/application_file_test.cpp
         LIBS kwz_appform)
add_dependencies(application_file_test appform)
kwz_test(after_save_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/after_save_test.cpp LIBS kwz_appform)
add_dependencies(after_save_test appform)
kwz_test(form_fuzz_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/form_fuzz_test.cpp LIBS kwz_appform)
