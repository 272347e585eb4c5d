# Makes OUT, the intro's man page in roff with the values the board kit fills
# left as @KEY@ (tools/board/deb.h): IN is the scdoc page filled so by
# fill.cmake, made roff by SCDOC. scdoc takes only a name's characters
# before the section in the page's first line, so the name goes through it
# there as a word of its own and comes back as @NAME@.
set(word loaderkitname)
file(READ ${IN} page)
string(REGEX REPLACE "^@NAME@\\(" "${word}(" page "${page}")
file(WRITE ${OUT}.scd "${page}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUT}.scd OUTPUT_VARIABLE roff RESULT_VARIABLE failed)
file(REMOVE ${OUT}.scd)
if(failed)
  message(FATAL_ERROR "scdoc could not make ${IN} roff")
endif()
string(REPLACE "${word}" "@NAME@" roff "${roff}")
file(WRITE ${OUT} "${roff}")
