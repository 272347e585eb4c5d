# The make page's screen editor: the font file it draws cells with,
# make/vga-font.bin in the site, written from the program's own glyph tables
# and text colours by a small program built for the page and run under node
# (cmake/web/editor_font.cpp), with its gzip and brotli copies. Included from
# the site's build (cmake/web/site.cmake).
add_executable(editor_font ${CMAKE_CURRENT_LIST_DIR}/editor_font.cpp)
target_link_libraries(editor_font PRIVATE pc_core)
# The real file system under node, for the file it writes; the WebAssembly
# inside the script, which this emscripten's loader would otherwise fetch
# with node's fetch, which takes no file paths.
target_link_options(editor_font PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1)

# node itself: emcmake's emulator line adds an option today's node refuses.
find_program(NODE node REQUIRED)   # Debian: nodejs
set(editor_font_file ${LOADER_DIST_DIR}/make/vga-font.bin)
add_custom_command(
  OUTPUT ${editor_font_file} ${editor_font_file}.gz ${editor_font_file}.br
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LOADER_DIST_DIR}/make
  COMMAND ${NODE} $<TARGET_FILE:editor_font> ${editor_font_file}
  COMMAND ${GZIP} -9 -n -k -f ${editor_font_file}
  COMMAND ${BROTLI} -q 11 -k -f ${editor_font_file}
  COMMAND ${CMAKE_COMMAND} -E touch ${editor_font_file}.gz ${editor_font_file}.br
  DEPENDS editor_font
  COMMENT "Writing the screen editor's font file from the program's glyph tables"
  VERBATIM)
add_custom_target(editor_font_file ALL DEPENDS ${editor_font_file})
