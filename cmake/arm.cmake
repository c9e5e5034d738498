# ARM builds: the handheld's core for the console variant, an emulator for the
# tests when the build machine has qemu-user.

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
