# The page's own files in its run folder LOADER_DIST_DIR, beside the program
# (intro), the program file and the main module that main/CMakeLists.txt puts
# there; included from there, they join its list dist_files. The page (web/)
# titled as the board's window and told the sizes of the files it loads, its
# script, style and service worker; made from those: the web app manifest and
# embedded.js (the program and its files, for the page opened as a file); the
# icons, cut from the portrait by the native build's loader-icon.
set(page ${CMAKE_SOURCE_DIR}/web)
set(title_header ${LOADER_DATA_DIR}/window_title.h)
set(title_script ${CMAKE_SOURCE_DIR}/cmake/web/page_title.cmake)
set(sizes_script ${CMAKE_SOURCE_DIR}/cmake/web/page_sizes.cmake)
add_custom_command(
  OUTPUT ${LOADER_DIST_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DIN=${page}/index.html -DTITLE_HEADER=${title_header}
          -DOUT=${LOADER_DIST_DIR}/index.html -P ${title_script}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${LOADER_DIST_DIR}/index.html -DDIR=${LOADER_DIST_DIR} -P ${sizes_script}
  DEPENDS ${page}/index.html ${title_header} ${title_script} ${CMAKE_SOURCE_DIR}/cmake/window_title.cmake
          ${sizes_script} intro ${LOADER_PROGRAM_FILE} ${LOADER_DIST_DIR}/apocalyp.669
  VERBATIM)
list(APPEND dist_files ${LOADER_DIST_DIR}/index.html)
foreach(f page.js page.css sw.js)
  add_custom_command(
    OUTPUT ${LOADER_DIST_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page}/${f} ${LOADER_DIST_DIR}/${f}
    DEPENDS ${page}/${f}
    VERBATIM)
  list(APPEND dist_files ${LOADER_DIST_DIR}/${f})
endforeach()

find_program(NODE node REQUIRED)
set(made_files manifest.webmanifest embedded.js)
list(TRANSFORM made_files PREPEND ${LOADER_DIST_DIR}/)
set(site_files_script ${CMAKE_SOURCE_DIR}/cmake/web/site_files.mjs)
add_custom_command(
  OUTPUT ${made_files}
  COMMAND ${NODE} ${site_files_script} ${LOADER_DIST_DIR}
  DEPENDS ${site_files_script} ${LOADER_DIST_DIR}/index.html ${LOADER_PROGRAM_FILE}
          ${LOADER_DIST_DIR}/apocalyp.669 intro
  COMMENT "Writing the page's manifest and embedded.js"
  VERBATIM)
set(icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(page_icons favicon.png icon-192.png icon-512.png)
list(TRANSFORM page_icons PREPEND ${LOADER_DIST_DIR}/)
add_custom_command(
  OUTPUT ${page_icons}
  COMMAND loader-icon ${LOADER_DATA_DIR}/picture.raw ${LOADER_DATA_DIR}/pal.bin ${icons} icon 32 192 512
  COMMAND ${CMAKE_COMMAND} -E copy ${icons}/32x32/apps/icon.png ${LOADER_DIST_DIR}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icons}/192x192/apps/icon.png ${LOADER_DIST_DIR}/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icons}/512x512/apps/icon.png ${LOADER_DIST_DIR}/icon-512.png
  DEPENDS loader-icon ${LOADER_DATA_DIR}/picture.raw ${LOADER_DATA_DIR}/pal.bin
  COMMENT "Cutting the page's icons from the portrait"
  VERBATIM)
list(APPEND dist_files ${made_files} ${page_icons})
