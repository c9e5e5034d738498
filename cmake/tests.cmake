# Unit tests: every tests/unit/*_test.cpp is its own GoogleTest program, and
# every test case runs in a process of its own, so module state starts fresh.
# Their main (tests/support) picks SDL's headless drivers.
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)
include(GoogleTest)

# What the tests test, gyrotube_core, keeps the build's optimisation and
# debug information. The tests' own code, mostly GoogleTest's macros and most
# of the suite's build, is compiled for speed of compiling: in an optimised
# build with -Og, which takes well under half the time of -O2, and without
# debug information, a third of what is left (GoogleTest's messages name the
# file and line); in a sanitizer build (-O1) unoptimised, with its debug
# information.
if(GYROTUBE_SANITIZE)
  set(GYROTUBE_TEST_CODE_OPTIONS -O0)
else()
  set(GYROTUBE_TEST_CODE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og;-g0>")
endif()

file(GLOB GYROTUBE_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(gyrotube_testsupport STATIC ${GYROTUBE_TEST_SUPPORT})
target_include_directories(gyrotube_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(gyrotube_testsupport PUBLIC gyrotube_core PNG::PNG GTest::gtest)
target_compile_options(gyrotube_testsupport PRIVATE ${GYROTUBE_TEST_CODE_OPTIONS})
# GoogleTest's header, the heaviest part of every test file, is parsed once
# a build: precompiled here and reused by every test program, which is
# compiled with the same options (-Winvalid-pch would say otherwise).
target_precompile_headers(gyrotube_testsupport PRIVATE <gtest/gtest.h>)

# A timeout only catches a hang. A sanitizer build runs several times
# slower, and a test of many death cases (a process each) took over two
# minutes under AddressSanitizer on a loaded machine.
set(GYROTUBE_UNIT_TIMEOUT 120)
if(GYROTUBE_SANITIZE)
  set(GYROTUBE_UNIT_TIMEOUT 600)
endif()
file(GLOB GYROTUBE_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
foreach(source ${GYROTUBE_UNIT_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE gyrotube_testsupport gyrotube_core)
  target_compile_options(${name} PRIVATE ${GYROTUBE_TEST_CODE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM gyrotube_testsupport)
  gtest_discover_tests(${name}
    PROPERTIES LABELS unit TIMEOUT ${GYROTUBE_UNIT_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endforeach()

# Process tests: shell scripts that run the real binaries. Each gets the
# folder that holds the game as its first argument. A cross build runs its
# own choice of them under an emulator (cmake/arm.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  file(GLOB GYROTUBE_PROCESS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/process/*_test.sh)
  foreach(script ${GYROTUBE_PROCESS_TESTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME process.${name} COMMAND bash ${script} ${GYROTUBE_BIN_DIR})
    set_tests_properties(process.${name} PROPERTIES LABELS process TIMEOUT 180)
  endforeach()

  # The few that open a window (in a virtual X server of their own) take the
  # window lock with the end-to-end tests and the label "window": the game
  # keeps a real-time clock, one windowed game at a time keeps it honest.
  # The rest run side by side. (COST: see cmake/e2e.cmake.)
  foreach(name game_best_time_test loading_screen_test shell_test)
    set_tests_properties(process.${name} PROPERTIES LABELS "process;window" RESOURCE_LOCK game_window COST 100)
  endforeach()

  # The sanitizer build runs these too (test.sh), with the label "sanitized":
  # the replay tests, which drive the whole game through thousands of rides
  # (the ghost's too); and the hostile cases, where the sanitizers watch the
  # code that refuses them: replay files, pictures refused before decoding
  # (the chunk walk), a session's end (recording targets, signals, a chain
  # and the checker stopped at SIGINT), the checker's faults and usage,
  # replays at the limits of their updates, the records' folder by the
  # environment. The end-to-end tests stay in the plain build: they time a
  # real window's game, which the sanitizers slow several times over.
  foreach(name replay_checker_routes_test replay_soak_test replay_refusal_test ghost_routes_test
               picture_refusal_test game_session_end_test checker_faults_test long_replays_test
               records_folder_test)
    set_tests_properties(process.${name} PROPERTIES LABELS "process;sanitized")
    # Several times slower there, like the unit tests (GYROTUBE_UNIT_TIMEOUT).
    if(GYROTUBE_SANITIZE)
      set_tests_properties(process.${name} PROPERTIES TIMEOUT ${GYROTUBE_UNIT_TIMEOUT})
    endif()
  endforeach()
  # The longest there, a minute or more each: started first, beside the
  # unit tests, rather than last with nothing beside them.
  if(GYROTUBE_SANITIZE)
    set_tests_properties(process.game_session_end_test process.ghost_routes_test process.checker_faults_test
      PROPERTIES COST 1000)
  endif()

  # The checker rides every level of both shipped sets, minutes of racing,
  # the suite's longest work: it runs once, first, and the tests that read
  # its reports and routes share them (<build>/checked-replays).
  add_test(NAME process.checker_reports
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/process/checker_reports_fixture.sh ${GYROTUBE_BIN_DIR})
  set_tests_properties(process.checker_reports PROPERTIES LABELS process TIMEOUT 900
    COST 10000 FIXTURES_SETUP checker_reports)
  set_tests_properties(process.checker_shipped_sets_test process.replay_checker_routes_test
    process.ghost_routes_test PROPERTIES FIXTURES_REQUIRED checker_reports)
endif()

# Benchmarks are built with the tests but never run as timed tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB GYROTUBE_BENCHMARKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(source ${GYROTUBE_BENCHMARKS})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE gyrotube_core benchmark::benchmark)
  endforeach()
endif()
