// The board's data block and the program file around it.
#include "tools/board/program_file.h"

#include "assets/textscreen/screen_codec.h"
#include "platform/pc/program_image.h"
#include "platform/pc/pstring.h"
#include "tools/board/screens.h"

namespace board {

namespace {

// A screen crunched as the program carries it: over its drawn rows, padded
// with no-op codes to its fixed length. The kit has checked that it fits.
std::vector<uint8_t> crunched(const std::vector<uint8_t>& ans, int depth, int rows, size_t length) {
  std::string ignored;
  const auto cells = screen::parse_ans(ans, depth, &ignored);
  std::vector<uint8_t> block = cells ? screen::crunch(*cells, rows) : std::vector<uint8_t>{};
  screen::pad_block(&block, length);
  return block;
}

}  // namespace

std::vector<uint8_t> data_block(const Board& b) {
  // The pages as the program holds them: 44 strings of ten, each a length
  // byte and its characters.
  std::vector<uint8_t> texte;
  for (const std::string& row : b.rows) {
    const pc::pstr<10> entry(row);
    texte.insert(texte.end(), entry.data, entry.data + sizeof entry.data);
  }
  const std::vector<uint8_t> name(b.name.begin(), b.name.end());
  return pc::data_block({
      {"pal", b.pal},
      {"texte", texte},
      {"font", b.font},
      {"frame", b.frame},
      {"start", crunched(b.start_ans, kStartRows, kStartDrawnRows, kStartBlockBytes)},
      {"end", crunched(b.end_ans, kEndRows, kEndRows, kEndBlockBytes)},
      {"name", name},
  });
}

std::optional<std::vector<uint8_t>> program_proper(const std::string& path, std::string* error) {
  std::string why;
  const auto layout = pc::program_layout(path, &why);
  if (!layout) {
    *error = "the program file " + path + " " + why;
    return std::nullopt;
  }
  auto bytes = screen::read_file(path, error, int64_t{1} << 32);
  if (!bytes) {
    *error = "cannot read the program file " + path + ": " + *error;
    return std::nullopt;
  }
  bytes->resize(static_cast<size_t>(layout->block_offset));
  return bytes;
}

std::vector<uint8_t> program_file(const std::vector<uint8_t>& proper, const std::vector<uint8_t>& block,
                                  const std::vector<uint8_t>& picture, const std::vector<uint8_t>& speech_module) {
  std::vector<uint8_t> out;
  out.reserve(proper.size() + block.size() + picture.size() + speech_module.size());
  for (const auto* part : {&proper, &block, &picture, &speech_module})
    out.insert(out.end(), part->begin(), part->end());
  return out;
}

}  // namespace board
