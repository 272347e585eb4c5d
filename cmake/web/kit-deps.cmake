# What the board kit links, for the make page's kit.wasm and brotli.wasm:
# zlib, libpng and brotli's encoder compiled from Debian's source packages of the installed
# zlib1g-dev, libpng-dev and libbrotli-dev (fetched once, debian-source.sh,
# into LOADER_WEB_DEPS_DIR, so a second build fetches nothing), each with
# the file list its own build files give; toml++ from Debian's header; libxmp
# as the program has it (libxmp.cmake). Each goes under the name the native
# build finds it by, so the kit's libraries link them unchanged.
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh ${LOADER_WEB_DEPS_DIR}
                        zlib1g-dev libpng-dev libbrotli-dev
                OUTPUT_VARIABLE kit_trees OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the source packages of zlib, libpng and brotli could not be had (see above)")
endif()
string(REPLACE "\n" ";" kit_trees "${kit_trees}")
list(GET kit_trees 0 zlib_source_dir)
list(GET kit_trees 1 png_source_dir)
list(GET kit_trees 2 brotli_source_dir)

# The words of a make-style list `NAME = a b \` ... in FILE (continued lines
# included), those that end in `suffix`, into out.
function(kit_list_from file name suffix out)
  file(READ ${file} text)
  string(REGEX REPLACE "\\\\\r?\n" " " text "${text}")
  string(REGEX MATCH "(^|\n)${name}[ \t]*=[^\n]*" line "${text}")
  if(line STREQUAL "")
    message(FATAL_ERROR "no ${name} in ${file}")
  endif()
  string(REGEX REPLACE "^\n?${name}[ \t]*=" "" line "${line}")
  separate_arguments(words UNIX_COMMAND "${line}")
  set(kept)
  foreach(w ${words})
    if(w MATCHES "${suffix}$")
      list(APPEND kept ${w})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# zlib: the objects of its Makefile.in (OBJZ, OBJG).
kit_list_from(${zlib_source_dir}/Makefile.in OBJZ "\\.o" zlib_objz)
kit_list_from(${zlib_source_dir}/Makefile.in OBJG "\\.o" zlib_objg)
set(zlib_sources)
foreach(obj ${zlib_objz} ${zlib_objg})
  string(REGEX REPLACE "\\.o$" ".c" src ${obj})
  list(APPEND zlib_sources ${zlib_source_dir}/${src})
endforeach()
add_library(zlib_web STATIC ${zlib_sources})
target_include_directories(zlib_web PUBLIC ${zlib_source_dir})
target_compile_definitions(zlib_web PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
target_compile_options(zlib_web PRIVATE -O2 -w)
add_library(ZLIB::ZLIB INTERFACE IMPORTED GLOBAL)
target_link_libraries(ZLIB::ZLIB INTERFACE zlib_web)

# libpng: the sources of its Makefile.am's library, with the configuration
# its scripts give for a build without configure (pnglibconf.h.prebuilt).
kit_list_from(${png_source_dir}/Makefile.am "libpng@PNGLIB_MAJOR@@PNGLIB_MINOR@_la_SOURCES" "\\.c" png_files)
set(png_sources)
foreach(f ${png_files})
  list(APPEND png_sources ${png_source_dir}/${f})
endforeach()
configure_file(${png_source_dir}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
add_library(png_web STATIC ${png_sources})
target_include_directories(png_web PUBLIC ${png_source_dir} ${CMAKE_BINARY_DIR}/libpng)
target_link_libraries(png_web PUBLIC zlib_web)
target_compile_options(png_web PRIVATE -O2 -w)
add_library(PNG::PNG INTERFACE IMPORTED GLOBAL)
target_link_libraries(PNG::PNG INTERFACE png_web)

# brotli's encoder (and the part it shares with the decoder): its sources.lst.
kit_list_from(${brotli_source_dir}/scripts/sources.lst BROTLI_COMMON_C "\\.c" brotli_common)
kit_list_from(${brotli_source_dir}/scripts/sources.lst BROTLI_ENC_C "\\.c" brotli_enc)
set(brotli_sources)
foreach(f ${brotli_common} ${brotli_enc})
  list(APPEND brotli_sources ${brotli_source_dir}/${f})
endforeach()
add_library(brotlienc_web STATIC ${brotli_sources})
target_include_directories(brotlienc_web PUBLIC ${brotli_source_dir}/c/include)
target_compile_options(brotlienc_web PRIVATE -O2 -w)
# The kit reaches the encoder in a module of its own (tools/board/web), so
# what links the kit takes its header alone.
add_library(PkgConfig::BROTLIENC INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::BROTLIENC INTERFACE ${brotli_source_dir}/c/include)

# libxmp, as the program links it.
add_library(PkgConfig::XMP INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::XMP INTERFACE xmp_web)

# toml++: Debian's headers, copied alone into the build (no other system
# header reaches the page), compiled in (header-only).
set(toml_headers /usr/include/toml++)
if(NOT EXISTS ${toml_headers}/toml.h)
  message(FATAL_ERROR "no ${toml_headers}/toml.h: install libtomlplusplus-dev")
endif()
file(GLOB_RECURSE toml_files RELATIVE ${toml_headers} CONFIGURE_DEPENDS ${toml_headers}/*)
foreach(f ${toml_files})
  configure_file(${toml_headers}/${f} ${CMAKE_BINARY_DIR}/tomlplusplus/toml++/${f} COPYONLY)
endforeach()
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED GLOBAL)
target_include_directories(tomlplusplus::tomlplusplus INTERFACE ${CMAKE_BINARY_DIR}/tomlplusplus)
target_compile_definitions(tomlplusplus::tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
