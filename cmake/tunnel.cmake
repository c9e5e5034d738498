# The tube's lookup table is generated at build time by a host tool and
# compiled into gyrotube_core as constant data: the console has no FPU, so the
# table's square roots and arctangents must never be worked out on it.
set(GYROTUBE_TUNNEL_TABLE_SOURCE ${CMAKE_BINARY_DIR}/generated/tunnel_table.cpp)
set(GYROTUBE_TUNNEL_TOOL_DIR ${CMAKE_SOURCE_DIR}/tools/tunnel_table)

if(CMAKE_CROSSCOMPILING)
  # The generators run on the build machine. A build of this project for the
  # build machine has them already (test.sh builds both); otherwise each is
  # built in a sub-build of its own with the host's compiler, never with the
  # cross toolchain.
  set(GYROTUBE_HOST_BUILD "" CACHE PATH
    "A build of this project for the build machine, whose generators this cross build runs")
  set(GYROTUBE_HOST_CXX "c++" CACHE STRING "Host C++ compiler for build-time tools")
endif()
if(CMAKE_CROSSCOMPILING AND GYROTUBE_HOST_BUILD)
  set(GYROTUBE_TUNNEL_GENERATOR ${GYROTUBE_HOST_BUILD}/tools/generate_tunnel_table)
  set(tunnel_generator_depends ${GYROTUBE_TUNNEL_GENERATOR})
elseif(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(tunnel_tool_prefix ${CMAKE_BINARY_DIR}/host-tools/tunnel_table)
  set(tunnel_tool_build ${tunnel_tool_prefix}/build)
  set(GYROTUBE_TUNNEL_GENERATOR ${tunnel_tool_build}/generate_tunnel_table)
  # Always asks the sub-build (a no-op when nothing changed) so that edits to
  # the generator reach the table.
  ExternalProject_Add(tunnel_table_host_tool
    SOURCE_DIR ${GYROTUBE_TUNNEL_TOOL_DIR}
    PREFIX ${tunnel_tool_prefix}
    BINARY_DIR ${tunnel_tool_build}
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${GYROTUBE_HOST_CXX}
      -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${GYROTUBE_TUNNEL_GENERATOR}
    BUILD_ALWAYS ON)
  set(tunnel_generator_depends tunnel_table_host_tool ${GYROTUBE_TUNNEL_GENERATOR})
else()
  add_executable(generate_tunnel_table ${GYROTUBE_TUNNEL_TOOL_DIR}/generate_tunnel_table.cpp)
  # A build tool, not part of the game: keep it out of bin/.
  set_target_properties(generate_tunnel_table PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set(GYROTUBE_TUNNEL_GENERATOR $<TARGET_FILE:generate_tunnel_table>)
  set(tunnel_generator_depends generate_tunnel_table)
endif()

add_custom_command(
  OUTPUT ${GYROTUBE_TUNNEL_TABLE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${GYROTUBE_TUNNEL_GENERATOR} ${GYROTUBE_TUNNEL_TABLE_SOURCE}
  DEPENDS ${tunnel_generator_depends}
  COMMENT "Generating the tunnel lookup table"
  VERBATIM)
list(APPEND GYROTUBE_GENERATED_SOURCES ${GYROTUBE_TUNNEL_TABLE_SOURCE})
