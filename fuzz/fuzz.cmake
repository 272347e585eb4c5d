# libFuzzer targets (clang, -DLOADER_FUZZ=ON); scripts/ci-fuzz.sh builds and
# runs them. Each links the units it drives, built with the fuzzer's coverage.
foreach(t uncrunch screen_readers keys_options module_load payload board_kit data_block)
  add_executable(${t}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp)
  target_link_options(${t}_fuzz PRIVATE -fsanitize=fuzzer)
  set_target_properties(${t}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
target_link_libraries(uncrunch_fuzz PRIVATE ansi_decode)
target_link_libraries(screen_readers_fuzz PRIVATE screen_decode)
target_link_libraries(keys_options_fuzz PRIVATE loader_recorder)
target_link_libraries(module_load_fuzz PRIVATE loader_recorder)
target_link_libraries(payload_fuzz PRIVATE loader_recorder)
target_link_libraries(board_kit_fuzz PRIVATE board_kit)
target_link_libraries(data_block_fuzz PRIVATE pc_image)
