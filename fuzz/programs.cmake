# The two programs driven headless by arbitrary key streams. The harness, the report reader
# and each program's checks are libraries built without the fuzzer's instrumentation; the
# programs' own libraries carry it.
add_library(kwz_fuzz_programs STATIC ${CMAKE_CURRENT_SOURCE_DIR}/program_harness.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/report_grammar.cpp)
target_link_libraries(kwz_fuzz_programs PUBLIC kwz_launch)
add_library(kwz_fuzz_appform STATIC ${CMAKE_CURRENT_SOURCE_DIR}/appform_checks.cpp)
target_link_libraries(kwz_fuzz_appform PUBLIC kwz_fuzz_programs kwz_appform)
add_library(kwz_fuzz_reqform STATIC ${CMAKE_CURRENT_SOURCE_DIR}/reqform_checks.cpp)
target_link_libraries(kwz_fuzz_reqform PUBLIC kwz_fuzz_programs kwz_reqform)

# A whole session per input: longer short runs than the parsers' get.
kwz_fuzz(appform_keys SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/program_entry.cpp LIBS kwz_fuzz_appform SECONDS 30)
kwz_fuzz(reqform_keys SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/program_entry.cpp LIBS kwz_fuzz_reqform SECONDS 30)
