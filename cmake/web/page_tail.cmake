# Writes OUT, the page's program file: the program file's tail alone (the
# 64000-byte picture PICTURE, then the 67608-byte speech module MODULE), as
# the native program file ends. Put together beside OUT and renamed into place.
file(SIZE ${PICTURE} plen)
file(SIZE ${MODULE} mlen)
if(NOT plen EQUAL 64000 OR NOT mlen EQUAL 67608)
  message(FATAL_ERROR "payload sizes: picture ${plen} bytes (64000 expected), module ${mlen} bytes (67608 expected)")
endif()
set(tmp ${OUT}.part)
file(COPY_FILE ${PICTURE} ${tmp})
execute_process(COMMAND sh -c "cat \"$0\" >> \"$1\"" ${MODULE} ${tmp} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${tmp})
  message(FATAL_ERROR "writing the page's program file failed")
endif()
file(RENAME ${tmp} ${OUT})
