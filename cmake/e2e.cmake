# End-to-end tests: the real game in its own virtual X server, played with
# key presses and read back from screenshots (kept in <build>/screenshots).
add_executable(screen_probe ${CMAKE_SOURCE_DIR}/tests/e2e/screen_probe.cpp)
target_link_libraries(screen_probe PRIVATE PNG::PNG)
# The screen waits' shots, straight from the X server.
find_package(X11 REQUIRED)
add_executable(screen_grab ${CMAKE_SOURCE_DIR}/tests/e2e/screen_grab.cpp)
target_link_libraries(screen_grab PRIVATE X11::X11 PNG::PNG)

file(GLOB GYROTUBE_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*_test.sh)
foreach(script ${GYROTUBE_E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND bash ${script} ${GYROTUBE_BIN_DIR})
  # The game keeps a 37 fps clock: one played game at a time keeps it honest.
  # The windowed tests run one after another, minutes in all: a high COST
  # starts that chain early, beside the rest rather than after it. The
  # timeout only catches a hang: a test plays in real time and waits on the
  # screen, and on a loaded machine the longest (desktop_test, level_won_test)
  # have taken up to 110 s.
  set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK game_window COST 100)
endforeach()
