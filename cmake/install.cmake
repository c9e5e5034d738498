# Installing the desktop game: cmake --install BUILD [--prefix PREFIX].
#
#   bin/gyrotube, bin/gyrotube-check         the game and the level-set checker
#   share/gyrotube/data, share/gyrotube/levels  its pictures, sounds and level sets
#   share/applications/gyrotube.desktop      the menu entry
#   share/icons/hicolor/32x32/apps/gyrotube.png
#   share/man/man6/gyrotube.6, gyrotube-check.6
#
# Programs go to bin, not games: bin is on every distribution's PATH and,
# as ~/.local/bin, on a player's own, so the menu entry can name the game
# plainly. The folders are CMake cache settings: a packager who wants the
# games layout sets CMAKE_INSTALL_BINDIR=games and
# GYROTUBE_INSTALL_DATADIR=share/games/gyrotube.
include(GNUInstallDirs)
set(GYROTUBE_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/gyrotube" CACHE STRING
  "Folder of the game's data and level sets, relative to the install prefix")

# The game looks for its files beside itself, then in the installed data
# folder. That folder is kept relative to the installed programs, so the
# prefix given to cmake --install (or a moved tree) needs no rebuild.
get_filename_component(gyrotube_full_bindir "${CMAKE_INSTALL_BINDIR}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
get_filename_component(gyrotube_full_datadir "${GYROTUBE_INSTALL_DATADIR}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
file(RELATIVE_PATH GYROTUBE_INSTALLED_DATA "${gyrotube_full_bindir}" "${gyrotube_full_datadir}")
if(GYROTUBE_CONSOLE OR EMSCRIPTEN)
  set(GYROTUBE_INSTALLED_DATA_VALUE "nullptr")
else()
  set(GYROTUBE_INSTALLED_DATA_VALUE "\"${GYROTUBE_INSTALLED_DATA}\"")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/install_paths.h.in ${CMAKE_BINARY_DIR}/generated/install_paths.h @ONLY)

# The handheld build keeps everything in the game's own folder, and the
# browser's page is its folder (cmake/web.cmake): nothing to install.
if(NOT GYROTUBE_CONSOLE AND NOT EMSCRIPTEN)
  install(TARGETS gyrotube gyrotube-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Best-times files left in the build folder by earlier versions stay there.
  install(DIRECTORY ${GYROTUBE_BIN_DIR}/data ${GYROTUBE_BIN_DIR}/levels
    DESTINATION ${GYROTUBE_INSTALL_DATADIR} PATTERN "*.hi" EXCLUDE)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/gyrotube.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${GYROTUBE_BIN_DIR}/data/icon.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME gyrotube.png)
  # The manual pages carry the version and the data folder of this build.
  set(GYROTUBE_MAN_DATADIR "${gyrotube_full_datadir}")
  foreach(page gyrotube.6 gyrotube-check.6)
    configure_file(${CMAKE_SOURCE_DIR}/dist/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endforeach()
endif()
