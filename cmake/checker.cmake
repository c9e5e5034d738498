# gyrotube-check: the level-set checker and route search for level authors,
# built beside the game so it finds levels/ and level pictures as the game does.

add_executable(gyrotube-check
  ${CMAKE_SOURCE_DIR}/tools/checker/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/checker/route_search.cpp
  ${CMAKE_SOURCE_DIR}/tools/checker/route_ride.cpp)
target_link_libraries(gyrotube-check PRIVATE gyrotube_core)
set_target_properties(gyrotube-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GYROTUBE_BIN_DIR})


# The route pictures (--draw) are written with the content generator's PNG
# writer.
find_package(PNG REQUIRED)
target_sources(gyrotube-check PRIVATE ${CMAKE_SOURCE_DIR}/tools/checker/route_draw.cpp
  ${CMAKE_SOURCE_DIR}/tools/content/png.cpp)
target_link_libraries(gyrotube-check PRIVATE PNG::PNG)
