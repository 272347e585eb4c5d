# Programs the build runs on the build machine (the font generator, the
# screen cruncher, the board kit). The native build exports them to
# host-tools.cmake in its build folder; the page's build, whose own programs
# are WebAssembly, imports them from there under the same names
# (cmake/web/page.cmake), so the rules that run them are written once.

# loader_host_tool(TARGET...): TARGET is such a program. Define it inside
# if(NOT EMSCRIPTEN): the page's build has it imported.
function(loader_host_tool)
  set_property(GLOBAL APPEND PROPERTY LOADER_HOST_TOOLS ${ARGN})
endfunction()

# Writes host-tools.cmake and the target host-tools that builds them all.
function(loader_export_host_tools)
  get_property(tools GLOBAL PROPERTY LOADER_HOST_TOOLS)
  export(TARGETS ${tools} FILE ${CMAKE_BINARY_DIR}/host-tools.cmake)
  add_custom_target(host-tools DEPENDS ${tools})
endfunction()
