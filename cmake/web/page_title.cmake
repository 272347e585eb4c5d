# Writes OUT, the page IN with the board's window title (the string of
# LOADER_WINDOW_TITLE in TITLE_HEADER, written by the board kit) in its
# <title>, HTML-escaped.
file(STRINGS ${TITLE_HEADER} line REGEX "^#define LOADER_WINDOW_TITLE ")
if(NOT line MATCHES "^#define LOADER_WINDOW_TITLE \"(.*)\"$")
  message(FATAL_ERROR "${TITLE_HEADER}: no LOADER_WINDOW_TITLE string")
endif()
set(title "${CMAKE_MATCH_1}")
string(REPLACE "\\\"" "\"" title "${title}")
string(REPLACE "\\\\" "\\" title "${title}")
string(REPLACE "&" "&amp;" title "${title}")
string(REPLACE "<" "&lt;" title "${title}")
string(REPLACE ">" "&gt;" title "${title}")
file(READ ${IN} page)
string(REGEX REPLACE "<title>[^<]*</title>" "<title>${title}</title>" page "${page}")
file(WRITE ${OUT} "${page}")
