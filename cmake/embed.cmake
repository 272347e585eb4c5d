# loader_embed(TARGET SYMBOL FILE [NAMESPACE ns] [SIZE n]): compiles the bytes
# of FILE into TARGET as `const unsigned char SYMBOL[]` (in namespace ns).
# With SIZE, the build fails when the file has another length.
function(loader_embed target symbol file)
  cmake_parse_arguments(E "" "NAMESPACE;SIZE" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -DNAMESPACE=${E_NAMESPACE} -DSIZE=${E_SIZE}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
