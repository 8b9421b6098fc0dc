if(BUILD_TESTING)
  include(GoogleTest)
endif()

# shelflog_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder except the
# *_test.cpp files, with the project root on the include path.
function(shelflog_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# shelflog_tests(NAME [DEPS ...]): one GoogleTest program of every *_test.cpp in the calling folder,
# each test registered with ctest. The program runs in a scratch directory under the build tree, and
# its main (tests/test_main.cpp) gives every test a fresh directory of its own inside it. Nothing is
# built when BUILD_TESTING is off.
function(shelflog_tests name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT TARGET shelflog_test_main)
    add_library(shelflog_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
    target_link_libraries(shelflog_test_main PUBLIC GTest::gtest)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest shelflog_test_main)
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  file(MAKE_DIRECTORY ${workdir})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${workdir}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # The environment is set by a file ctest reads after the discovered tests: handed to
  # gtest_discover_tests, a list value would lose every entry after the first.
  set(environment "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
  set_property(TARGET ${name} PROPERTY SHELFLOG_TEST_ENVIRONMENT "${environment}")
  if("platform_win_testing" IN_LIST ARGN)
    shelflog_whole_run(${name})
  endif()
endfunction()

# shelflog_whole_run(NAME): the test program NAME (made by shelflog_tests) also runs whole, every
# test in one process one after another: a test that passes only in a fresh process (state, windows
# or timers left by the test before it) fails here. Every program of the toolkit's tests has it.
function(shelflog_whole_run name)
  if(NOT BUILD_TESTING OR NOT TARGET ${name})
    return()
  endif()
  get_property(environment TARGET ${name} PROPERTY SHELFLOG_TEST_ENVIRONMENT)
  add_test(NAME ${name}.whole COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()

# shelflog_program_tests(NAME): the tests of a folder of the program. They drive the program, or
# the part under test inside it, as a user meets it, so they link the whole of it (the shell
# library) whatever folder they test, and know where the program, the build folder and the test
# data are.
function(shelflog_program_tests name)
  shelflog_tests(${name} shell platform_win_testing)
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE SHELFLOG_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                               SHELFLOG_PROGRAM="$<TARGET_FILE:shelflog>"
                                               SHELFLOG_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    add_dependencies(${name} shelflog)
  endif()
endfunction()

# shelflog_long_test(NAME PROGRAM FILTER): with SHELFLOG_LONG_TESTS, a ctest entry labelled "long" that
# runs the tests of PROGRAM matching the GoogleTest FILTER with SHELFLOG_SWEEP=full, which makes the
# sweeps among them take every case instead of their fixed sample.
function(shelflog_long_test name program filter)
  if(NOT SHELFLOG_LONG_TESTS OR NOT TARGET ${program})
    return()
  endif()
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${program}_work)
  add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter} WORKING_DIRECTORY ${workdir})
  set_tests_properties(${name} PROPERTIES LABELS long TIMEOUT 3600
    ENVIRONMENT "SHELFLOG_SWEEP=full;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
