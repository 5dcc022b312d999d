kwz_test(appform_screens_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/appform_screens_test.cpp
         LIBS kwz_appform)
