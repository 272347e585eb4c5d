# Makes the finished program file OUT: the built program EXE, then the board's
# data block BLOCK, the picture PICTURE and the speech module MODULE, nothing
# after them. With no EXE (the page's program file) OUT is the block and the
# tail alone. The file is put together beside OUT and renamed into place.
file(SIZE ${PICTURE} plen)
file(SIZE ${MODULE} mlen)
if(NOT plen EQUAL 64000 OR NOT mlen EQUAL 67608)
  message(FATAL_ERROR "payload sizes: picture ${plen} bytes (64000 expected), module ${mlen} bytes (67608 expected)")
endif()
set(tmp ${OUT}.part)
if(DEFINED EXE AND NOT EXE STREQUAL "")
  file(COPY_FILE ${EXE} ${tmp})
else()
  file(WRITE ${tmp} "")
endif()
execute_process(COMMAND sh -c "cat \"$0\" \"$1\" \"$2\" >> \"$3\"" ${BLOCK} ${PICTURE} ${MODULE} ${tmp}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${tmp})
  message(FATAL_ERROR "appending the payload failed")
endif()
file(CHMOD ${tmp} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME ${tmp} ${OUT})
