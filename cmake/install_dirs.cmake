# Where `cmake --install` puts the intro, and the names it is installed under.
# The installed commands find everything else from their own folder, so the
# tree runs under any root (an unpacked package, a prefix moved elsewhere).
include(GNUInstallDirs)

# The window program's name: the board folder's name, made fit for a command
# and a Debian package ("nightfall" gives nightfall-loader); never a bare
# "loader" in a system folder.
include(${CMAKE_CURRENT_LIST_DIR}/board_name.cmake)
loader_board_slug("${LOADER_BOARD}" board_slug)
set(LOADER_INSTALL_NAME "" CACHE STRING "installed name of the window program (default: BOARD-loader)")
if(LOADER_INSTALL_NAME STREQUAL "")
  set(LOADER_NAME ${board_slug}-loader)
else()
  set(LOADER_NAME ${LOADER_INSTALL_NAME})
endif()
# The sample's tools keep their own names; another board's recorder (it
# carries that board's texts and screens) is named after its board, and the
# kit's tools come with the sample alone, so two boards' packages never hold
# one file.
if(LOADER_BUILDS_SAMPLE)
  set(LOADER_RECORDER_NAME loader-record)
  set(LOADER_INSTALLS_KIT ON)
else()
  set(LOADER_RECORDER_NAME ${LOADER_NAME}-record)
  set(LOADER_INSTALLS_KIT OFF)
endif()

# The program file and the data beside the commands' folder, and the paths
# from that folder to them.
set(LOADER_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${LOADER_NAME})
set(LOADER_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${LOADER_NAME})
set(LOADER_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${LOADER_NAME})
foreach(dir BINDIR LIBEXECDIR DATADIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix, so the installed tree can move")
  endif()
endforeach()
file(RELATIVE_PATH LOADER_INSTALLED_LIBEXEC /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBEXECDIR})
file(RELATIVE_PATH LOADER_INSTALLED_DATAROOT /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR})
file(RELATIVE_PATH LOADER_INSTALLED_DATA_FROM_LIBEXEC /prefix/${CMAKE_INSTALL_LIBEXECDIR} /prefix/${CMAKE_INSTALL_DATADIR})
