# The site: the page's files that are the same for every board, in
# LOADER_DIST_DIR beside the program (intro.js, intro.wasm) that
# main/CMakeLists.txt puts there; included from there. The page's template
# (web/index.html, whose title and file sizes the kit fills for each board),
# its script, style and service worker, and gzip and brotli copies of each
# file a browser fetches. Then the sample's page in LOADER_WEB_OUT, written by
# the native build's board kit from the site, as for any board. The site
# holds the make page too (make-page.cmake).
set(page ${CMAKE_SOURCE_DIR}/web)
set(site ${LOADER_DIST_DIR})
set(site_files)
foreach(f index.html page.js page.css sw.js)
  add_custom_command(
    OUTPUT ${site}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page}/${f} ${site}/${f}
    DEPENDS ${page}/${f}
    VERBATIM)
  list(APPEND site_files ${site}/${f})
endforeach()

# The copies a server sends as they are (scripts/serve-web.mjs, nginx's
# gzip_static): of every file of the site but the template, which no browser
# fetches as it is.
find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli REQUIRED)   # Debian: brotli
foreach(f page.js page.css sw.js intro.js intro.wasm)
  if(f MATCHES "^intro\\.")
    set(made_by intro)
  else()
    set(made_by ${site}/${f})
  endif()
  add_custom_command(
    OUTPUT ${site}/${f}.gz ${site}/${f}.br
    COMMAND ${GZIP} -9 -n -k -f ${site}/${f}
    COMMAND ${BROTLI} -q 11 -k -f ${site}/${f}
    # Both keep the file's time; the copies are newer than it.
    COMMAND ${CMAKE_COMMAND} -E touch ${site}/${f}.gz ${site}/${f}.br
    DEPENDS ${made_by}
    COMMENT "Compressing ${f}"
    VERBATIM)
  list(APPEND site_files ${site}/${f}.gz ${site}/${f}.br)
endforeach()
# The make page, and the list of the site's files.
include(${CMAKE_CURRENT_LIST_DIR}/make-page.cmake)
add_custom_target(site ALL DEPENDS ${site_files})
add_dependencies(site intro)
include(${CMAKE_CURRENT_LIST_DIR}/editor.cmake)

# The sample's page, made as every board's is.
file(GLOB sample_files CONFIGURE_DEPENDS ${LOADER_SAMPLE_BOARD}/*)
set(sample_stamp ${CMAKE_CURRENT_BINARY_DIR}/sample-page.stamp)
add_custom_command(
  OUTPUT ${sample_stamp}
  COMMAND loader-board page ${LOADER_SAMPLE_BOARD} ${LOADER_WEB_OUT} --site ${site}
  COMMAND ${CMAKE_COMMAND} -E touch ${sample_stamp}
  DEPENDS loader-board ${site_files} intro ${sample_files}
  COMMENT "Writing the sample board's page from the site with the board kit"
  VERBATIM)
add_custom_target(sample_page ALL DEPENDS ${sample_stamp})
add_dependencies(sample_page site)
