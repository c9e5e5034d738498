# The game's content: pictures, sounds and the default level set, made at
# build time by tools/content from the readable sources in content/ and put
# beside the game in ${GYROTUBE_BIN_DIR}/data and ${GYROTUBE_BIN_DIR}/levels.

if(CMAKE_CROSSCOMPILING AND GYROTUBE_HOST_BUILD)
  # The generator runs during the build, on the build machine: the host
  # build's (cmake/tunnel.cmake), or else one built for it here.
  set(GYROTUBE_CONTENT_TOOL ${GYROTUBE_HOST_BUILD}/bin/gyrotube_content)
  set(GYROTUBE_CONTENT_TOOL_TARGET ${GYROTUBE_CONTENT_TOOL})
elseif(CMAKE_CROSSCOMPILING)
  # Built with the host's own compiler, as a project of its own.
  include(ExternalProject)
  set(GYROTUBE_CONTENT_TOOL ${GYROTUBE_BIN_DIR}/gyrotube_content)
  ExternalProject_Add(gyrotube_content_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/content
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools/content
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${GYROTUBE_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${GYROTUBE_BIN_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${GYROTUBE_CONTENT_TOOL})
  set(GYROTUBE_CONTENT_TOOL_TARGET gyrotube_content_host)
else()
  find_package(PNG REQUIRED)
  include(${CMAKE_SOURCE_DIR}/tools/content/sources.cmake)
  add_executable(gyrotube_content ${GYROTUBE_CONTENT_SOURCES})
  target_link_libraries(gyrotube_content PRIVATE PNG::PNG)
  set(GYROTUBE_CONTENT_TOOL $<TARGET_FILE:gyrotube_content>)
  set(GYROTUBE_CONTENT_TOOL_TARGET gyrotube_content)
endif()

file(GLOB GYROTUBE_CONTENT_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/*.txt ${CMAKE_SOURCE_DIR}/content/maps/*.txt
  ${CMAKE_SOURCE_DIR}/content/maps/*.track)
set(GYROTUBE_CONTENT_STAMP ${CMAKE_BINARY_DIR}/content.stamp)
set(GYROTUBE_CONTENT_FILES "")
foreach(file splash.png throttler.png ghost.png icon.png font.png numbers.png engine.wav bell.wav crash.wav sparks.wav jump.wav)
  list(APPEND GYROTUBE_CONTENT_FILES ${GYROTUBE_BIN_DIR}/data/${file})
endforeach()
list(APPEND GYROTUBE_CONTENT_FILES ${GYROTUBE_BIN_DIR}/levels/default.txt ${GYROTUBE_BIN_DIR}/levels/expert.txt)

add_custom_command(
  OUTPUT ${GYROTUBE_CONTENT_STAMP}
  BYPRODUCTS ${GYROTUBE_CONTENT_FILES}
  COMMAND ${GYROTUBE_CONTENT_TOOL} ${CMAKE_SOURCE_DIR}/content ${GYROTUBE_BIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${GYROTUBE_CONTENT_STAMP}
  DEPENDS ${GYROTUBE_CONTENT_TOOL_TARGET} ${GYROTUBE_CONTENT_INPUTS}
  COMMENT "Generating the game's pictures, sounds and default levels"
  VERBATIM)
add_custom_target(gyrotube_content_data ALL DEPENDS ${GYROTUBE_CONTENT_STAMP})

# The content tests read the generated files, so they are built after them.
# Their targets are made later in the top-level list, hence the deferred call.
function(gyrotube_content_test_deps)
  if(TARGET content_test)
    add_dependencies(content_test gyrotube_content_data)
  endif()
  # The track form's tests build its expander, plain C++, on its own.
  if(TARGET track_test)
    target_sources(track_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/content/track.cpp)
    target_include_directories(track_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/content)
  endif()
endfunction()
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.19)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL gyrotube_content_test_deps)
endif()
