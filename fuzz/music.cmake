kwz_fuzz(tune_source SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tune_source_fuzz.cpp
         LIBS kwz_tune_source kwz_music)
