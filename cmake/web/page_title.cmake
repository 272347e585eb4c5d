# Writes OUT, the page IN with the board's window title (the string of
# LOADER_WINDOW_TITLE in TITLE_HEADER, written by the board kit) in its
# <title>, HTML-escaped. The title is put in as it stands, never read as a
# pattern or as CMake code, so any name the kit takes gives its page.
include(${CMAKE_CURRENT_LIST_DIR}/../window_title.cmake)
file(READ ${IN} page)
string(FIND "${page}" "<title>" open)
string(FIND "${page}" "</title>" close)
if(open EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "${IN}: no <title>...</title>")
endif()
math(EXPR open "${open} + 7")
string(SUBSTRING "${page}" 0 ${open} head)
string(SUBSTRING "${page}" ${close} -1 tail)
file(WRITE ${OUT} "${head}${TITLE_XML}${tail}")
