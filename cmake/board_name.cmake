# The rule that names a board's intro after its folder: the folder's name in
# lower case, each run of characters other than a-z and 0-9 made one "-",
# none at either end ("Rust Belt" gives rust-belt; "board" when nothing is
# left). The start command and the Debian package are SLUG-loader.
#
# Included, it defines loader_board_slug(FOLDER OUT_VAR). Run as a script,
# `cmake -DBOARD=FOLDER -P board_name.cmake` prints SLUG-loader, for the
# scripts that name the package before any build.
function(loader_board_slug folder out)
  get_filename_component(name "${folder}" NAME)
  string(TOLOWER "${name}" slug)
  string(REGEX REPLACE "[^a-z0-9]+" "-" slug "${slug}")
  string(REGEX REPLACE "^-+|-+$" "" slug "${slug}")
  if(slug STREQUAL "")
    set(slug board)
  endif()
  set(${out} "${slug}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED BOARD)
    message(FATAL_ERROR "usage: cmake -DBOARD=FOLDER -P board_name.cmake")
  endif()
  loader_board_slug("${BOARD}" slug)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${slug}-loader")
endif()
