# The board door: its pieces as tables (drop files, the telnet line, the session's folder and
# log, the options), then the built programs as doors behind real servers and clients.
kwz_test(door_units_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/door_drop_file_test.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/door_telnet_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/session_folder_test.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/door_options_test.cpp
         LIBS kwz_host_door)
# The socket door behind a test board, with Debian's telnet client as the caller.
kwz_test(door_socket_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/door_socket_test.cpp
         LIBS kwz_reqform kwz_appform PkgConfig::VTERM util)
add_dependencies(door_socket_test appform reqform)
# The standard-I/O door behind Debian's OpenSSH server, with its client as the caller.
kwz_test(door_ssh_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/door_ssh_test.cpp
         LIBS kwz_appform PkgConfig::VTERM util)
add_dependencies(door_ssh_test appform)
# The line's checks and refusals of both programs, a caller without ANSI, reqform's handle.
kwz_test(door_line_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/door_line_test.cpp
         LIBS kwz_reqform kwz_appform PkgConfig::VTERM util)
add_dependencies(door_line_test appform reqform)
# The standard-I/O door behind inetutils telnetd, started per connection as inetd would.
kwz_test(door_telnetd_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/door_telnetd_test.cpp
         LIBS kwz_appform PkgConfig::VTERM util)
add_dependencies(door_telnetd_test appform)
