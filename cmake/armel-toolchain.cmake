# Cross-building for ARM with Debian's armel cross compiler
# (crossbuild-essential-armel) and a sysroot of the game's libraries made by
# scripts/armel-sysroot.sh:
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake \
#         -DGYROTUBE_SYSROOT=/path/to/sysroot
#
# GYROTUBE_CROSS_PREFIX names another GCC toolchain (a console toolchain:
# "arm-open2x-linux-" or the like); the compiler's own C library stays its
# own, the sysroot only adds the libraries the game links.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(GYROTUBE_CROSS_PREFIX "arm-linux-gnueabi-" CACHE STRING "Cross compiler prefix (PREFIXgcc, PREFIXg++)")
set(GYROTUBE_SYSROOT "" CACHE PATH "Sysroot with the game's ARM libraries (scripts/armel-sysroot.sh)")
set(GYROTUBE_SYSROOT_ARCH "arm-linux-gnueabi" CACHE STRING "Multiarch folder of the sysroot's libraries")
# try_compile projects read this file again: hand them the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GYROTUBE_CROSS_PREFIX GYROTUBE_SYSROOT GYROTUBE_SYSROOT_ARCH)
if(NOT GYROTUBE_SYSROOT)
  message(FATAL_ERROR "Give the sysroot: -DGYROTUBE_SYSROOT=DIR (made by scripts/armel-sysroot.sh DIR)")
endif()

set(CMAKE_C_COMPILER ${GYROTUBE_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GYROTUBE_CROSS_PREFIX}g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GYROTUBE_SYSROOT_ARCH})

# Libraries, headers and package files come from the sysroot only; programs
# (generators, pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${GYROTUBE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GYROTUBE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  "${GYROTUBE_SYSROOT}/usr/lib/${GYROTUBE_SYSROOT_ARCH}/pkgconfig:${GYROTUBE_SYSROOT}/usr/share/pkgconfig")

# The libraries' own dependencies are found in the sysroot at link time (the
# classic SDL's sound library keeps its core in a folder of its own).
set(gyrotube_sysroot_libs "${GYROTUBE_SYSROOT}/lib/${GYROTUBE_SYSROOT_ARCH}")
foreach(dir "" /pulseaudio)
  string(APPEND gyrotube_sysroot_libs ":${GYROTUBE_SYSROOT}/usr/lib/${GYROTUBE_SYSROOT_ARCH}${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${gyrotube_sysroot_libs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${gyrotube_sysroot_libs}")
