# The engine tests that build for Windows so far, and the tests of the Win32
# layer; all run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, scripts/wine-run).
# Left out until the Windows file services and run exist: files_test,
# run_test, fault_matrix_test, confirmed_rows_test and run_driver.
include(GoogleTest)

add_executable(engine_tests
  catalogue_test.cpp
  hex_signatures_test.cpp
  deepscan_test.cpp
  win32/default_files.cpp
)
# The shared tests' few POSIX calls, over the C runtime.
set_source_files_properties(hex_signatures_test.cpp deepscan_test.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${CMAKE_CURRENT_SOURCE_DIR}/win32/posix_shim.h"
  COMPILE_DEFINITIONS _FILE_OFFSET_BITS=64)
target_link_libraries(engine_tests PRIVATE orvik_engine GTest::gtest_main)
# PRE_TEST: Wine starts when the tests run, not in the build.
gtest_discover_tests(engine_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
