# cmake -DIN=block -DOUT=file.inc -P bytes_inc.cmake: writes the bytes of IN as
# a comma-separated list of hex constants, 16 a line, for an array initialiser.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
if(n EQUAL 0)
  message(FATAL_ERROR "${IN} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
get_filename_component(name ${IN} NAME)
file(WRITE ${OUT}.tmp "// Generated from ${name} by bytes_inc.cmake; do not edit.\n${bytes}\n")
file(RENAME ${OUT}.tmp ${OUT})
