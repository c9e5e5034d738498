# ARM builds: the handheld's core for the console variant, an emulator for the
# tests when the build machine has qemu-user, and the check that the console
# variant's own code stays within the handheld's instruction set.

# GCC notes for every std::vector of 8-byte-aligned records that ARM's
# parameter passing changed in GCC 7.1: everything here is built by one
# compiler, so the note never concerns us.
add_compile_options(-Wno-psabi)

if(GYROTUBE_CONSOLE)
  # The handheld's ARM920T implements ARMv4T: nothing newer may reach the
  # game's own objects (libraries linked from a distribution's sysroot are
  # another matter, see README).
  add_compile_options(-march=armv4t -mtune=arm920t)
endif()

# Tests run under qemu-user. The wrapper is also the way to run any program of
# the build by hand: build/arm-run build/bin/gyrotube
find_program(GYROTUBE_QEMU qemu-arm)
if(GYROTUBE_QEMU AND GYROTUBE_SYSROOT)
  set(GYROTUBE_ARM_RUN ${CMAKE_BINARY_DIR}/arm-run)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/arm-run.in ${GYROTUBE_ARM_RUN}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GYROTUBE_ARM_RUN})
endif()
set(GYROTUBE_REFERENCE_BIN_DIR "" CACHE PATH
  "An x86 build's bin/ folder: its gyrotube-check's report is compared with this build's")

if(GYROTUBE_CONSOLE AND GYROTUBE_TESTS)
  enable_language(ASM)  # the ARMv4T check's fixtures, below
endif()

# The package and the check need the game's targets and content, made after
# this file is read.
function(gyrotube_arm_targets)
  # The console package, <build>/gp2x/gyrotube-gp2x.zip: what a player copies
  # onto the console's storage (README, "Building for the handheld").
  set(GYROTUBE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/gp2x)
  set(GYROTUBE_PACKAGE ${GYROTUBE_PACKAGE_DIR}/gyrotube-gp2x.zip)
  add_custom_command(
    OUTPUT ${GYROTUBE_PACKAGE}
    COMMAND ${CMAKE_COMMAND} -DBIN_DIR=${GYROTUBE_BIN_DIR} -DOUT=${GYROTUBE_PACKAGE_DIR}
      -DLAUNCHER=${CMAKE_SOURCE_DIR}/dist/gp2x/gyrotube.gpe -DSTRIP=${CMAKE_STRIP}
      -P ${CMAKE_SOURCE_DIR}/cmake/gp2x_package.cmake
    DEPENDS gyrotube ${GYROTUBE_CONTENT_STAMP} ${CMAKE_SOURCE_DIR}/dist/gp2x/gyrotube.gpe
      ${CMAKE_SOURCE_DIR}/cmake/gp2x_package.cmake
    COMMENT "Packing the game for the console"
    VERBATIM)
  add_custom_target(gp2x_package ALL DEPENDS ${GYROTUBE_PACKAGE})

  # The ARMv4T check, run as a test over the game's own objects (the core
  # library and the game's main), and over two fixtures it must reject.
  if(GYROTUBE_CONSOLE AND GYROTUBE_TESTS)
    add_library(armv4t_fixtures OBJECT
      ${CMAKE_SOURCE_DIR}/tests/arm/fixtures/newer_arch.S
      ${CMAKE_SOURCE_DIR}/tests/arm/fixtures/newer_encoding.S)
    add_test(NAME arm.armv4t_check
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/arm/armv4t_check_test.sh ${CMAKE_READELF} ${CMAKE_OBJDUMP}
        $<TARGET_FILE:gyrotube_core> "$<TARGET_OBJECTS:gyrotube>"
        --fixtures "$<TARGET_OBJECTS:armv4t_fixtures>"
      COMMAND_EXPAND_LISTS)
    set_tests_properties(arm.armv4t_check PROPERTIES LABELS arm)
  endif()

  # The package's contents and launcher, and the checker against the x86
  # build's, under the emulator (the console variant stops at the hardware
  # register window, so it has no process tests beyond its launcher).
  if(GYROTUBE_TESTS AND GYROTUBE_ARM_RUN)
    set(emulator GYROTUBE_QEMU=${GYROTUBE_QEMU} GYROTUBE_SYSROOT=${GYROTUBE_SYSROOT})
    set(variant desktop)
    if(GYROTUBE_CONSOLE)
      set(variant console)
    endif()
    add_test(NAME arm.package
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/arm/package_test.sh ${GYROTUBE_BIN_DIR} ${GYROTUBE_PACKAGE} ${variant})
    set_tests_properties(arm.package PROPERTIES LABELS arm ENVIRONMENT "${emulator}" TIMEOUT 300)
    if(GYROTUBE_REFERENCE_BIN_DIR AND NOT GYROTUBE_CONSOLE)
      # Emulated, the route search takes minutes (two or three on two idle
      # cores, over ten on a busy machine): the timeout only catches a hang.
      add_test(NAME arm.checker
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/arm/checker_test.sh ${GYROTUBE_BIN_DIR} ${GYROTUBE_REFERENCE_BIN_DIR})
      set_tests_properties(arm.checker PROPERTIES LABELS arm ENVIRONMENT "${emulator}" TIMEOUT 1800)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL gyrotube_arm_targets)
