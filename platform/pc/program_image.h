// The program file as the stand-in loads it, the way DOS loaded a program's
// image: the program proper, then the board's data block, then the tail (the
// picture and the speech module, which the program reads itself from the
// last kTailBytes of its own file). The block carries the program's
// initialised data: the tables that differ from board to board. Before the
// program runs, each of its tables is filled from the block, so one built
// program serves every board.
//
// The block is our own format, all numbers little-endian:
//
//   header   "LDRBOARD" (8 bytes), version (2), table count (2), block length (4)
//   index    per table: its name (8 bytes, NUL-padded), its length (4)
//   tables   the tables' bytes, one after the other, in the index's order
//   trailer  block length (4), "LDRBLOCK" (8 bytes)
//
// The trailer ends right where the tail begins, so the block is found from
// the end of the file whatever the program proper's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc {

// The tail: a 64000-byte picture, then a 67608-byte speech module.
constexpr size_t kTailBytes = 64000 + 67608;
constexpr uint16_t kDataBlockVersion = 1;
constexpr size_t kDataBlockHeaderBytes = 16, kDataBlockIndexBytes = 12, kDataBlockTrailerBytes = 12;
// Far more than any board's tables take (about 44 KB); a length past it is damage.
constexpr size_t kMaxDataBlockBytes = 1 << 20;
constexpr size_t kMaxTableName = 8;

struct DataTable {
  std::string name;  // at most kMaxTableName bytes
  std::vector<uint8_t> bytes;
};

// The block holding the tables, in their order.
std::vector<uint8_t> data_block(const std::vector<DataTable>& tables);

// Where a program file's parts lie, found from its end.
struct ImageLayout {
  uint64_t block_offset = 0;  // = the program proper's length
  uint64_t block_bytes = 0;
};

// The layout of a program file of file_bytes whose last bytes are `end`
// (its whole end from some offset on, at least the trailer and the tail);
// nullopt with a one-line reason when it carries no data block.
std::optional<ImageLayout> find_data_block(std::span<const uint8_t> end, uint64_t file_bytes, std::string* why);
// The tables of a block found by find_data_block; nullopt with a one-line
// reason when it is damaged or of another version.
std::optional<std::vector<DataTable>> read_data_block(std::span<const uint8_t> block, std::string* why);

// Both, on the program file at path: what the stand-in reads at start. The
// reasons read after the file's name ("PATH carries no board data block").
std::optional<std::vector<DataTable>> read_program_data(const std::string& path, std::string* why);
// The layout of the program file at path.
std::optional<ImageLayout> program_layout(const std::string& path, std::string* why);

// One of the program's tables, to be filled from the block: exactly
// into.size() bytes, or with length given up to into.size() bytes (the
// length taken goes to *length).
struct DataSlot {
  const char* name;
  std::span<uint8_t> into;
  size_t* length = nullptr;
};

// Fills every slot from the table of its name; false with a one-line reason
// when a table is missing, of the wrong length or not the program's.
bool fill_slots(const std::vector<DataTable>& tables, std::span<const DataSlot> slots, std::string* why);

// read_program_data and fill_slots: the program's data loaded from its file.
bool load_program_data(const std::string& path, std::span<const DataSlot> slots, std::string* why);

}  // namespace pc
