# Writes OUT, a substvars file whose loader:Synopsis is the package's
# one-line description, made from the board's window title as the build's
# board kit wrote it into TITLE_HEADER (window_title.h):
# "NAME loader, an advertisement intro for a bulletin board", or "NAME loader"
# where that would not stay under 80 characters. The title holds no line
# break (the kit refuses control characters); "${" is written "$ {" where
# dpkg would read what follows as one of its variables.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/window_title.cmake)
string(REGEX REPLACE "\\$\\{([-:0-9A-Za-z]+)\\}" "$ {\\1}" title "${TITLE}")
set(synopsis "${title}, an advertisement intro for a bulletin board")
string(LENGTH "${synopsis}" bytes)
if(bytes GREATER 79)
  set(synopsis "${title}")
endif()
file(WRITE "${OUT}" "loader:Synopsis=${synopsis}\n")
