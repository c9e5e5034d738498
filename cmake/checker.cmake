# gyrotube-check: the level-set checker and route search for level authors,
# built beside the game so it finds levels/ and level pictures as the game does.

add_executable(gyrotube-check
  ${CMAKE_SOURCE_DIR}/tools/checker/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/checker/level_set_check.cpp
  ${CMAKE_SOURCE_DIR}/tools/checker/route_search.cpp
  ${CMAKE_SOURCE_DIR}/tools/checker/route_ride.cpp)
target_link_libraries(gyrotube-check PRIVATE gyrotube_core)
# The game's rand() and sparks_update for its sparks, which the checker never
# shows, and audio_play, for sounds it never plays, become cheap stand-ins
# (tools/checker/route_ride.cpp). The C++ names are the mangled ones.
target_link_options(gyrotube-check PRIVATE -Wl,--wrap=rand -Wl,--wrap=_Z13sparks_updateP5Sparkii
  -Wl,--wrap=_Z10audio_playPK6Sampletjh)
set_target_properties(gyrotube-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GYROTUBE_BIN_DIR})


# The route pictures (--draw) are written with the content generator's PNG
# writer.
find_package(PNG REQUIRED)
target_sources(gyrotube-check PRIVATE ${CMAKE_SOURCE_DIR}/tools/checker/route_draw.cpp
  ${CMAKE_SOURCE_DIR}/tools/content/png.cpp)
target_link_libraries(gyrotube-check PRIVATE PNG::PNG)
