# xmp_web: libxmp compiled for the browser from its source tree
# (LIBXMP_SOURCE_DIR), with the object list libxmp's own makefiles give, so
# the library is the one Debian builds, every format loader included. With
# no LIBXMP_SOURCE_DIR, Debian's source package of the installed libxmp-dev is
# fetched (once, debian-source.sh) into LOADER_WEB_DEPS_DIR.
set(LIBXMP_SOURCE_DIR "" CACHE PATH "libxmp's source tree, unpacked from Debian's source package (empty: fetched)")
set(LOADER_WEB_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/web-deps CACHE PATH "where Debian's libxmp source package is unpacked")
set(xmp_source_dir "${LIBXMP_SOURCE_DIR}")
if(NOT xmp_source_dir)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh ${LOADER_WEB_DEPS_DIR} libxmp-dev
                  OUTPUT_VARIABLE xmp_source_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "libxmp's source package could not be had (see above)")
  endif()
endif()
if(NOT EXISTS ${xmp_source_dir}/src/Makefile)
  message(FATAL_ERROR "${xmp_source_dir} is no libxmp source tree")
endif()
set(list_mk ${CMAKE_CURRENT_BINARY_DIR}/libxmp-objects.mk)
file(WRITE ${list_mk} "include src/Makefile\ninclude src/loaders/Makefile\ninclude src/loaders/prowizard/Makefile\n"
     "include src/depackers/Makefile\nprint-objects:\n\t@echo $(OBJS) $(PROWIZARD_OBJS) $(DEPACKER_OBJS)\n")
execute_process(COMMAND make -s -f ${list_mk} print-objects
                WORKING_DIRECTORY ${xmp_source_dir}
                OUTPUT_VARIABLE xmp_objects OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR xmp_objects STREQUAL "")
  message(FATAL_ERROR "cannot read the object list of libxmp's makefiles in ${xmp_source_dir}")
endif()
separate_arguments(xmp_objects UNIX_COMMAND "${xmp_objects}")
set(xmp_sources)
foreach(obj ${xmp_objects})
  string(REGEX REPLACE "\\.o$" ".c" src ${obj})
  list(APPEND xmp_sources ${xmp_source_dir}/${src})
endforeach()

add_library(xmp_web STATIC ${xmp_sources})
target_include_directories(xmp_web PUBLIC ${xmp_source_dir}/include PRIVATE ${xmp_source_dir}/src)
# What libxmp's configure finds on a POSIX system, less running programs.
target_compile_definitions(xmp_web PUBLIC BUILDING_STATIC XMP_SYM_VISIBILITY PRIVATE
    _REENTRANT HAVE_UNISTD_H=1 HAVE_ALLOCA_H=1 HAVE_DIRENT_H=1 HAVE_MKSTEMP=1
    HAVE_FNMATCH=1 HAVE_UMASK=1 HAVE_ROUND=1 HAVE_POWF=1 HAVE_SYS_TYPES_H=1 HAVE_SYS_STAT_H=1
    HAVE_STDLIB_H=1 HAVE_STRING_H=1 HAVE_STRINGS_H=1 HAVE_INTTYPES_H=1 HAVE_STDINT_H=1)
target_compile_options(xmp_web PRIVATE -O2 -fvisibility=hidden -w)
