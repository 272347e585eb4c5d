# xmp_web: libxmp compiled for the browser from its source tree
# (LIBXMP_SOURCE_DIR), with the object list libxmp's own makefiles give, so
# the library is the one Debian builds, every format loader included.
set(list_mk ${CMAKE_CURRENT_BINARY_DIR}/libxmp-objects.mk)
file(WRITE ${list_mk} "include src/Makefile\ninclude src/loaders/Makefile\ninclude src/loaders/prowizard/Makefile\n"
     "include src/depackers/Makefile\nprint-objects:\n\t@echo $(OBJS) $(PROWIZARD_OBJS) $(DEPACKER_OBJS)\n")
execute_process(COMMAND make -s -f ${list_mk} print-objects
                WORKING_DIRECTORY ${LIBXMP_SOURCE_DIR}
                OUTPUT_VARIABLE xmp_objects OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR xmp_objects STREQUAL "")
  message(FATAL_ERROR "cannot read the object list of libxmp's makefiles in ${LIBXMP_SOURCE_DIR}")
endif()
separate_arguments(xmp_objects UNIX_COMMAND "${xmp_objects}")
set(xmp_sources)
foreach(obj ${xmp_objects})
  string(REGEX REPLACE "\\.o$" ".c" src ${obj})
  list(APPEND xmp_sources ${LIBXMP_SOURCE_DIR}/${src})
endforeach()

add_library(xmp_web STATIC ${xmp_sources})
target_include_directories(xmp_web PUBLIC ${LIBXMP_SOURCE_DIR}/include PRIVATE ${LIBXMP_SOURCE_DIR}/src)
# What libxmp's configure finds on a POSIX system, less running programs.
target_compile_definitions(xmp_web PUBLIC BUILDING_STATIC XMP_SYM_VISIBILITY PRIVATE
    _REENTRANT HAVE_UNISTD_H=1 HAVE_ALLOCA_H=1 HAVE_DIRENT_H=1 HAVE_MKSTEMP=1
    HAVE_FNMATCH=1 HAVE_UMASK=1 HAVE_ROUND=1 HAVE_POWF=1 HAVE_SYS_TYPES_H=1 HAVE_SYS_STAT_H=1
    HAVE_STDLIB_H=1 HAVE_STRING_H=1 HAVE_STRINGS_H=1 HAVE_INTTYPES_H=1 HAVE_STDINT_H=1)
target_compile_options(xmp_web PRIVATE -O2 -fvisibility=hidden -w)
