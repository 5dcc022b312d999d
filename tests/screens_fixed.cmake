# The fixed cells of the form screens and the info page, checked on the compiled images.
kwz_test(screens_fixed_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens_fixed_test.cpp)
kwz_screens(screens_fixed_test ${CMAKE_SOURCE_DIR}/appform/screens/form.screen
            ${CMAKE_SOURCE_DIR}/appform/screens/info_page.screen
            ${CMAKE_SOURCE_DIR}/reqform/screens/request_form.screen)
