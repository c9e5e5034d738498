# The browser's page (scripts/web-build.sh configures it with Emscripten):
# bin/index.html, index.js, index.wasm and index.data, the last packing the
# game's data/ and levels/ (both shipped level sets). A site serves the bin/
# folder's four files as they are.
set_target_properties(gyrotube PROPERTIES OUTPUT_NAME index SUFFIX ".html")
add_dependencies(gyrotube gyrotube_content_data)
set(gyrotube_web_shell ${CMAKE_SOURCE_DIR}/dist/web/shell.html)
target_link_options(gyrotube PRIVATE
  # Debian's Emscripten fails minifying an .html page.
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The player's files in the browser's storage (IndexedDB).
  -lidbfs.js
  "SHELL:--shell-file ${gyrotube_web_shell}"
  "SHELL:--preload-file ${GYROTUBE_BIN_DIR}/data@/data"
  "SHELL:--preload-file ${GYROTUBE_BIN_DIR}/levels@/levels")
set_property(TARGET gyrotube APPEND PROPERTY LINK_DEPENDS ${gyrotube_web_shell} ${GYROTUBE_CONTENT_STAMP})
# glibc's error reporting, which the browser's C library lacks.
target_include_directories(gyrotube_core PUBLIC ${CMAKE_SOURCE_DIR}/src/web)
# The libraries' folder: CMake's search, kept to Emscripten's own folder when
# cross-compiling, does not find them from their pkg-config files.
target_link_directories(gyrotube_core PUBLIC ${GYROTUBE_WEB_LIBRARIES}/lib)
