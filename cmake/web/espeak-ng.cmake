# The voice of the page that makes a board: espeak-ng compiled for the
# browser from Debian's source package (fetched once into LOADER_WEB_DEPS_DIR,
# espeak-ng-source.sh), with only the data it needs to speak US and UK
# English (made once in the build folder by espeak-ng's own compilers built for
# this machine, espeak-ng-data.sh). It goes into the site's make/ folder:
# espeak-ng.js and espeak-ng.wasm, the module, and espeak-ng.data, its data
# folder packed (espeak-ng-data.sh says how), each with gzip and brotli copies. web/make/voice.js loads
# them, from beside itself, only when the sysop types words.
set(ESPEAK_NG_SOURCE_DIR "" CACHE PATH "espeak-ng's source tree, unpacked from Debian's source package (empty: fetched)")
set(LOADER_WEB_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/web-deps CACHE PATH "where Debian's source packages are unpacked")
set(espeak_src "${ESPEAK_NG_SOURCE_DIR}")
if(NOT espeak_src)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-source.sh ${LOADER_WEB_DEPS_DIR}
                  OUTPUT_VARIABLE espeak_src OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "espeak-ng's source package could not be had (see above)")
  endif()
endif()
if(NOT EXISTS ${espeak_src}/src/libespeak-ng/speech.c)
  message(FATAL_ERROR "${espeak_src} is no espeak-ng source tree")
endif()

# The data, compiled on this machine (its compilers are not WebAssembly).
set(espeak_data_dir ${CMAKE_BINARY_DIR}/espeak-ng)
set(espeak_data_stamp ${espeak_data_dir}/espeak-ng-data/.made)
add_custom_command(
  OUTPUT ${espeak_data_stamp} ${espeak_data_dir}/espeak-ng.data
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-data.sh ${espeak_src} ${espeak_data_dir}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-data.sh ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-data.c
          ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-config.h
  COMMENT "Compiling espeak-ng's English data"
  VERBATIM)

# The library as Debian builds it, less its sound output, mbrola, the Klatt
# voices and sonic (see espeak-ng-config.h), and less its data compilers,
# which the page never runs (the linker drops what nothing calls).
file(GLOB espeak_sources ${espeak_src}/src/libespeak-ng/*.c ${espeak_src}/src/ucd-tools/src/*.c)
list(FILTER espeak_sources EXCLUDE REGEX "/(klatt|sPlayer|mbrowrap|espeak_command|event|fifo)\\.c$")
configure_file(${CMAKE_CURRENT_LIST_DIR}/espeak-ng-config.h ${CMAKE_BINARY_DIR}/espeak-ng-include/config.h COPYONLY)
set(espeak_out ${LOADER_WEB_SITE}/make)
file(MAKE_DIRECTORY ${espeak_out})
add_executable(espeak-ng ${CMAKE_CURRENT_LIST_DIR}/espeak-ng-glue.c ${espeak_sources})
target_include_directories(espeak-ng PRIVATE ${CMAKE_BINARY_DIR}/espeak-ng-include ${espeak_src}/src/include
                           ${espeak_src}/src/ucd-tools/src/include ${espeak_src}/src/libespeak-ng)
target_compile_options(espeak-ng PRIVATE -Os -w)
set_target_properties(espeak-ng PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${espeak_out} SUFFIX .js)
# The data folder comes apart from the module (voice.js writes it into the
# module's file system), so the module is the same bytes wherever it is built.
target_link_options(espeak-ng PRIVATE -Os -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=espeakNg
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_voice_start','_voice_speak','_voice_samples','_voice_message','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','HEAP16','HEAPU8','UTF8ToString','stringToUTF8','lengthBytesUTF8']")
add_custom_command(
  OUTPUT ${espeak_out}/espeak-ng.data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${espeak_data_dir}/espeak-ng.data ${espeak_out}/espeak-ng.data
  DEPENDS ${espeak_data_dir}/espeak-ng.data
  VERBATIM)

find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli REQUIRED)
set(espeak_copies)
foreach(f espeak-ng.js espeak-ng.wasm espeak-ng.data)
  if(f STREQUAL espeak-ng.data)
    set(made_by ${espeak_out}/${f})
  else()
    set(made_by espeak-ng)
  endif()
  add_custom_command(
    OUTPUT ${espeak_out}/${f}.gz ${espeak_out}/${f}.br
    COMMAND ${GZIP} -9 -n -k -f ${espeak_out}/${f}
    COMMAND ${BROTLI} -q 11 -k -f ${espeak_out}/${f}
    COMMAND ${CMAKE_COMMAND} -E touch ${espeak_out}/${f}.gz ${espeak_out}/${f}.br
    DEPENDS ${made_by}
    COMMENT "Compressing ${f}"
    VERBATIM)
  list(APPEND espeak_copies ${espeak_out}/${f}.gz ${espeak_out}/${f}.br)
endforeach()
add_custom_target(voice_site ALL DEPENDS ${espeak_copies})
