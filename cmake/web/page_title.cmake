# Writes OUT, the page IN with the board's window title (the string of
# LOADER_WINDOW_TITLE in TITLE_HEADER, written by the board kit) in its
# <title>, HTML-escaped.
include(${CMAKE_CURRENT_LIST_DIR}/../window_title.cmake)
file(READ ${IN} page)
string(REGEX REPLACE "<title>[^<]*</title>" "<title>${TITLE_XML}</title>" page "${page}")
file(WRITE ${OUT} "${page}")
