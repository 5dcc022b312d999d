kwz_test(art_canvas_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/art_canvas_test.cpp
         ${CMAKE_SOURCE_DIR}/tools/art/canvas.cpp ${CMAKE_SOURCE_DIR}/tools/art/pixels.cpp
         ${CMAKE_SOURCE_DIR}/tools/art/font.cpp ${CMAKE_SOURCE_DIR}/tools/art/house_style.cpp)
target_link_libraries(art_canvas_test PRIVATE kwz_cp437)
