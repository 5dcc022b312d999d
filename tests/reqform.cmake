kwz_test(reqform_start_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reqform_start_test.cpp
         LIBS kwz_reqform)
kwz_test(reqform_form_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reqform_form_test.cpp
         LIBS kwz_reqform)
kwz_test(reqform_file_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reqform_file_test.cpp
         LIBS kwz_reqform)
