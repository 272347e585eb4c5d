# Writes OUT, the page IN with the board's title in its <title>: the text of
# TITLE (page_title.html, made by the board kit and escaped for HTML) is put
# in as it stands, never read as a pattern or as CMake code.
file(READ ${TITLE} title)
file(READ ${IN} page)
string(FIND "${page}" "<title>" open)
string(FIND "${page}" "</title>" close)
if(open EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "${IN}: no <title>...</title>")
endif()
math(EXPR open "${open} + 7")
string(SUBSTRING "${page}" 0 ${open} head)
string(SUBSTRING "${page}" ${close} -1 tail)
file(WRITE ${OUT} "${head}${title}${tail}")
