# The one key table through the key script, the terminal's byte decoder and the window's key map.
kwz_test(key_table_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/key_table_test.cpp
         LIBS kwz_host_bytes kwz_host_window PkgConfig::SDL2)
