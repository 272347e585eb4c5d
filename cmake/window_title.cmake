# The board's window title, as the board kit wrote it into TITLE_HEADER
# (LOADER_WINDOW_TITLE, a C string): sets TITLE to it, escapes undone, and
# TITLE_XML to it escaped for HTML and XML. For scripts run with cmake -P.
# Read whole and matched as one string: a line read as a list would take a
# ';' of the title for a separator.
file(READ ${TITLE_HEADER} header)
if(NOT header MATCHES "#define LOADER_WINDOW_TITLE \"([^\n]*)\"\n")
  message(FATAL_ERROR "${TITLE_HEADER}: no LOADER_WINDOW_TITLE string")
endif()
set(TITLE "${CMAKE_MATCH_1}")
string(REPLACE "\\\"" "\"" TITLE "${TITLE}")
string(REPLACE "\\\\" "\\" TITLE "${TITLE}")
string(REPLACE "&" "&amp;" TITLE_XML "${TITLE}")
string(REPLACE "<" "&lt;" TITLE_XML "${TITLE_XML}")
string(REPLACE ">" "&gt;" TITLE_XML "${TITLE_XML}")
