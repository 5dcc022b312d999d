# The door's readers of what a board and a caller send: the drop file and the telnet line.
kwz_fuzz(drop_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drop_file_fuzz.cpp LIBS kwz_host_door)
kwz_fuzz(telnet_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/telnet_line_fuzz.cpp LIBS kwz_host_door)
