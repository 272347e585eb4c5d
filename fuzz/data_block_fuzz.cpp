// The program file's board data block: whatever lies before the tail, the
// reader finds a block or says why not, never reads outside the file, and a
// block it takes fills the program's tables and is written back byte for
// byte by the kit's writer.
#include <cstring>
#include <vector>

#include "platform/pc/program_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input, then a tail: only the bytes before the tail are the fuzzer's.
  std::vector<uint8_t> file(data, data + size);
  file.resize(size + pc::kTailBytes, 0);
  std::string why;
  const auto layout = pc::find_data_block(file, file.size(), &why);
  if (!layout) return 0;
  if (layout->block_offset + layout->block_bytes + pc::kTailBytes != file.size()) __builtin_trap();
  const std::span<const uint8_t> block(file.data() + layout->block_offset, layout->block_bytes);
  const auto tables = pc::read_data_block(block, &why);
  if (!tables) return 0;
  const std::vector<uint8_t> again = pc::data_block(*tables);
  if (again.size() != block.size() || std::memcmp(again.data(), block.data(), block.size()) != 0) __builtin_trap();
  // The program's tables, of the sizes the program gives them.
  static uint8_t pal[768], texte[484], font[27201], frame[11201], start[800], end[2901], name[60];
  size_t name_length = 0;
  const pc::DataSlot slots[] = {{"pal", pal},
                                {"texte", texte},
                                {"font", font},
                                {"frame", frame},
                                {"start", start},
                                {"end", end},
                                {"name", name, &name_length}};
  if (pc::fill_slots(*tables, slots, &why) && name_length > sizeof name) __builtin_trap();
  return 0;
}
