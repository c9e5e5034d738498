# Lays out the console package and archives it; run by the gp2x_package
# target as   cmake -DBIN_DIR=... -DLAUNCHER=... -DSTRIP=... -DOUT=... -P
# Inside the archive, one folder as the console's menu lists it: the game,
# its launcher and the launcher's icon (same name, .png), data/ and levels/.
set(folder ${OUT}/gyrotube)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${folder})
file(COPY ${BIN_DIR}/gyrotube ${LAUNCHER} DESTINATION ${folder} USE_SOURCE_PERMISSIONS)
if(STRIP)
  execute_process(COMMAND ${STRIP} ${folder}/gyrotube COMMAND_ERROR_IS_FATAL ANY)
endif()
file(COPY_FILE ${BIN_DIR}/data/icon.png ${folder}/gyrotube.png)
# Best-times files a run left in the build are no part of a fresh game.
file(COPY ${BIN_DIR}/data ${BIN_DIR}/levels DESTINATION ${folder} PATTERN "*.hi" EXCLUDE)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf gyrotube-gp2x.zip --format=zip gyrotube
  WORKING_DIRECTORY ${OUT} COMMAND_ERROR_IS_FATAL ANY)
