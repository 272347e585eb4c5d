# add_listed_subdirectories(DIR... [NATIVE DIR...] [SKIP DIR...]): adds the
# named subfolders of the current folder, in that order. Folders after NATIVE
# hold host programs only (generators, tools, tests) and are left out of the
# page's build; folders after SKIP are known but not built here. A
# subfolder with a CMakeLists.txt that is not named stops the configuration,
# so a folder is never left out of the build unseen.
function(add_listed_subdirectories)
  cmake_parse_arguments(L "" "" "NATIVE;SKIP" ${ARGN})
  set(dirs ${L_UNPARSED_ARGUMENTS})
  if(NOT EMSCRIPTEN)
    list(APPEND dirs ${L_NATIVE})
  endif()
  foreach(dir ${dirs})
    add_subdirectory(${dir})
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt
       AND NOT entry IN_LIST L_UNPARSED_ARGUMENTS AND NOT entry IN_LIST L_NATIVE AND NOT entry IN_LIST L_SKIP)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${entry} has a CMakeLists.txt but is not listed")
    endif()
  endforeach()
endfunction()
