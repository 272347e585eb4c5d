# Fills the template IN into OUT: @TITLE@ is the board's window title (read
# from TITLE_HEADER, written by the board kit), escaped as FORMAT says (xml,
# scdoc or desktop); VALUES holds the other KEY=VALUE pairs, and FILES
# KEY=PATH pairs whose @KEY@ is the file's content as it is. Without
# TITLE_HEADER, VALUES gives TITLE too (a value "@KEY@" keeps the
# placeholder for the board kit to fill).
if(TITLE_HEADER)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/window_title.cmake)
  if(FORMAT STREQUAL "xml")
    set(TITLE "${TITLE_XML}")
  elseif(FORMAT STREQUAL "scdoc")
    string(REGEX REPLACE "([\\\\*_])" "\\\\\\1" TITLE "${TITLE}")
  elseif(FORMAT STREQUAL "desktop")
    string(REPLACE "\\" "\\\\" TITLE "${TITLE}")
  endif()
endif()
foreach(pair ${VALUES})
  string(REGEX MATCH "^[^=]*" key "${pair}")
  string(LENGTH "${key}=" skip)
  string(SUBSTRING "${pair}" ${skip} -1 value)
  set(${key} "${value}")
endforeach()
foreach(pair ${FILES})
  string(REGEX MATCH "^[^=]*" key "${pair}")
  string(LENGTH "${key}=" skip)
  string(SUBSTRING "${pair}" ${skip} -1 path)
  file(READ "${path}" ${key})
endforeach()
configure_file(${IN} ${OUT} @ONLY)
