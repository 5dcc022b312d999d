# The VGA glyphs and the text picture; the glyph compiler and the built programs are run too.
kwz_test(glyphs_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/glyphs_test.cpp LIBS kwz_launch)
add_dependencies(glyphs_test glyph_compiler appform reqform kwz_sdl)
