# Faults of the host: every request-file operation failed through the seam, the built
# programs in a pty against real file faults, signals, terminal sizes, no sound, no display.
kwz_test(reqform_save_fault_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reqform_save_fault_test.cpp
         LIBS kwz_reqform)
kwz_test(host_fault_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_fault_test.cpp
         LIBS kwz_launch PkgConfig::VTERM util)
add_dependencies(host_fault_test appform reqform)
kwz_test(host_conditions_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_conditions_test.cpp
         LIBS kwz_appform PkgConfig::VTERM util)
add_dependencies(host_conditions_test appform reqform)
kwz_test(file_hazards_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/file_hazards_test.cpp
         LIBS PkgConfig::VTERM util)
add_dependencies(file_hazards_test appform reqform)
