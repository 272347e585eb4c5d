# The make page in the site, included by site.cmake: make.html, every file of
# web/make/ (the page's scripts and style, the editor's and the voice
# panel's among them, and the run folder's start script), the board kit
# compiled for it (make/kit-glue.js and make/kit.wasm, with brotli's encoder
# in make/brotli-glue.js and make/brotli.wasm, tools/board/web), the
# sample board it starts from (make/sample/), gzip and brotli copies of what
# a browser fetches that compresses, and the list of the site's files
# (make/site-files.txt), which the page reads to find its parts and to make
# a board's site. Appends to site_files.
file(GLOB make_sources CONFIGURE_DEPENDS ${page}/make/*)
file(GLOB sample_sources CONFIGURE_DEPENDS ${LOADER_SAMPLE_BOARD}/*)
set(make_copied)
foreach(src ${page}/make.html ${make_sources} ${sample_sources})
  file(RELATIVE_PATH rel ${page} ${src})
  if(src IN_LIST sample_sources)
    get_filename_component(name ${src} NAME)
    set(rel make/sample/${name})
  endif()
  add_custom_command(
    OUTPUT ${site}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${site}/${rel}
    DEPENDS ${src}
    VERBATIM)
  list(APPEND make_copied ${rel})
  list(APPEND site_files ${site}/${rel})
endforeach()

# Compressed copies of what compresses (pictures do not); the kit's two
# files are the kit target's.
foreach(rel ${make_copied} make/kit-glue.js make/kit.wasm make/brotli-glue.js make/brotli.wasm)
  if(rel MATCHES "\\.png$")
    continue()
  endif()
  if(rel MATCHES "^make/(kit|brotli)")
    set(made_by kit)
  else()
    set(made_by ${site}/${rel})
  endif()
  add_custom_command(
    OUTPUT ${site}/${rel}.gz ${site}/${rel}.br
    COMMAND ${GZIP} -9 -n -k -f ${site}/${rel}
    COMMAND ${BROTLI} -q 11 -k -f ${site}/${rel}
    COMMAND ${CMAKE_COMMAND} -E touch ${site}/${rel}.gz ${site}/${rel}.br
    DEPENDS ${made_by}
    COMMENT "Compressing ${rel}"
    VERBATIM)
  list(APPEND site_files ${site}/${rel}.gz ${site}/${rel}.br)
endforeach()

# The list, of whatever the site holds once the rest is in it: the screen
# editor's font file (editor.cmake) and espeak-ng's module and data
# (espeak-ng.cmake) among them, which their own targets write.
add_custom_command(
  OUTPUT ${site}/make/site-files.txt
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -P ${CMAKE_CURRENT_LIST_DIR}/site-list.cmake
  DEPENDS ${site_files} kit intro editor_font_file voice_site ${CMAKE_CURRENT_LIST_DIR}/site-list.cmake
  COMMENT "Listing the site's files for the make page"
  VERBATIM)
list(APPEND site_files ${site}/make/site-files.txt)
