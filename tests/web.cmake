# The web host: its pieces (the frame changes, the register stream), the server and its
# sessions through WebSocket clients of our own (Beast), and the page in Debian's
# Chromium through selenium (skipped, with the reason, where Chromium cannot start).
kwz_test(web_pieces_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/web_pieces_test.cpp LIBS kwz_host_web)
kwz_test(web_server_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/web_server_test.cpp
         LIBS kwz_host_web kwz_host_headless Boost::headers)
add_dependencies(web_server_test appform reqform)
add_test(NAME web_browser COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web_browser_test.py ${CMAKE_BINARY_DIR})
# The two browser tests take turns (each starts its own Chromium and sound server) and start
# first, beside the tests that mostly wait; COST is their seconds in a run.
set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK browser COST 130)
# The page's OPL2 synthesiser under Node against the program's own sound of each tune in the tree.
find_program(NODE_PROGRAM NAMES node nodejs)
if(NODE_PROGRAM)
  add_test(NAME opl2_fidelity COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/opl2_fidelity_test.js
           $<TARGET_FILE:tune_render> ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}
           ${CMAKE_BINARY_DIR}/hosts/web/page_constants.js $<TARGET_FILE:tune_compiler> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/opl2_features.tune)
  set_tests_properties(opl2_fidelity PROPERTIES TIMEOUT 600 COST 21)
else()
  message(WARNING "node not found: the page's synthesiser is not tested (make test installs nodejs)")
endif()
# The group's inbox: its password file, its logins and refusals, its list and downloads through
# HTTP clients; the pieces that read a form.
kwz_test(inbox_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inbox_test.cpp
         LIBS kwz_host_web Boost::headers)
add_dependencies(inbox_test appform)
# The inbox in Chromium: a web visitor's and a board caller's forms seen, opened and downloaded;
# what strangers try refused.
add_test(NAME inbox_browser COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/inbox_browser_test.py ${CMAKE_BINARY_DIR})
set_tests_properties(inbox_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK browser COST 102)
