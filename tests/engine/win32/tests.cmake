# The engine tests on Windows, and the tests of the Win32 layer; all run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR, scripts/wine-run). The tests on
# real folders make them through tests/support/scratch.h, the same on both
# systems.
include(GoogleTest)

add_executable(engine_tests
  catalogue_test.cpp
  hex_signatures_test.cpp
  deepscan_test.cpp
  confirmed_rows_test.cpp
  fault_matrix_test.cpp
  files_test.cpp
  killed_run_test.cpp
  run_test.cpp
)
target_link_libraries(engine_tests PRIVATE orvik_engine orvik_test_support GTest::gtest_main)
# PRE_TEST: Wine starts when the tests run, not in the build.
gtest_discover_tests(engine_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# A run in a process of its own, which the killed-run tests end with
# TerminateProcess; started from the folder of engine_tests.exe.
add_executable(run_driver run_driver.cpp)
target_link_libraries(run_driver PRIVATE orvik_engine orvik_test_support)
add_dependencies(engine_tests run_driver)

# The Win32 layer and the console helpers.
target_sources(engine_tests PRIVATE
  win32/win32_native_test.cpp
  win32/win32_console_test.cpp
)
target_link_libraries(engine_tests PRIVATE orvik_win32)
target_compile_definitions(engine_tests PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# Started by the console test from the folder of engine_tests.exe.
add_executable(win32_args_probe win32/args_probe.cpp)
target_link_libraries(win32_args_probe PRIVATE orvik_win32)
add_dependencies(engine_tests win32_args_probe)

# Static linking holds: the programs import only DLLs every Windows has.
foreach(program engine_tests win32_args_probe run_driver)
  orvik_add_imports_test(${program} "KERNEL32|msvcrt|SHELL32")
endforeach()
