# add_listed_subdirectories(name ...): adds the named subfolders of the current
# folder, in that order. A subfolder with a CMakeLists.txt that is not named
# stops the configuration, so a folder is never left out of the build unseen.
function(add_listed_subdirectories)
  foreach(dir ${ARGN})
    add_subdirectory(${dir})
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt AND NOT entry IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${entry} has a CMakeLists.txt but is not listed")
    endif()
  endforeach()
endfunction()
