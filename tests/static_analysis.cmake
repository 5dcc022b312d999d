# clang-tidy and cppcheck over the project's own code (tools/static_analysis.sh, with .clang-tidy
# and tools/cppcheck-suppressions.txt), as a test of the ordinary build: the sanitizer build
# compiles the same sources. Any finding fails it; without either tool it is skipped. It is the
# longest test, so ctest starts it first.
if(NOT KWZ_SANITIZE)
  add_test(NAME static_analysis
           COMMAND sh ${CMAKE_SOURCE_DIR}/tools/static_analysis.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(static_analysis PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 COST 100000)
endif()
