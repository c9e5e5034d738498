# libFuzzer targets (Clang only): every fuzz/*_fuzz.cpp against gyrotube_core,
# which GYROTUBE_FUZZ builds with coverage for the fuzzer. Seed corpora are
# made at build time from the game's own files (fuzz/make_seeds.sh) into
# ${CMAKE_BINARY_DIR}/fuzz-seeds; scripts/fuzz.sh runs the targets.

file(GLOB GYROTUBE_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${GYROTUBE_FUZZERS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE gyrotube_core)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()

set(GYROTUBE_FUZZ_SEEDS_STAMP ${CMAKE_BINARY_DIR}/fuzz-seeds.stamp)
add_custom_command(
  OUTPUT ${GYROTUBE_FUZZ_SEEDS_STAMP}
  COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.sh ${GYROTUBE_BIN_DIR} ${CMAKE_BINARY_DIR}/fuzz-seeds
  COMMAND ${CMAKE_COMMAND} -E touch ${GYROTUBE_FUZZ_SEEDS_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.sh gyrotube_content_data
  COMMENT "Making the fuzzers' seed corpora"
  VERBATIM)
add_custom_target(gyrotube_fuzz_seeds ALL DEPENDS ${GYROTUBE_FUZZ_SEEDS_STAMP})
