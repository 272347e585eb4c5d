// The program file's board data block: found from the file's end, read back
// table for table, and every damaged or misplaced block refused with a line
// that says how.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/pc/program_image.h"
#include "tests/support/run_dir.h"

namespace {

using pc::DataTable;

// Builds small program files in memory, a program proper, a board data block and a fixed-length
// tail in that order, and runs them through the pc functions that write, find and read the block.
// Many of the damaged files are the good one with a single field overwritten, so the offsets used
// there follow the block's layout and must change with it. The helper read chains finding and
// reading, so a case does not tell which of the two refused. The last tests put the tables into
// slots of fixed size, first from memory, then from a file on disk.
const std::vector<DataTable> kTables = {{"pal", std::vector<uint8_t>(768, 7)}, {"name", {'R', 'U', 'S', 'T'}}};

std::vector<uint8_t> proper() { return std::vector<uint8_t>(1000, 0x90); }
std::vector<uint8_t> tail() { return std::vector<uint8_t>(pc::kTailBytes, 0x42); }

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Overwrites four bytes in place, lowest byte first: 5000 (0x1388) becomes 88 13 00 00. The index
// is not checked, so at + 3 must lie inside b.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a whole program file's bytes as the stand-in does from a file.
std::optional<std::vector<DataTable>> read(const std::vector<uint8_t>& file, std::string* why) {
  // The whole file is passed as its own end, with its size as the total, so the offset in the
  // layout can index file directly.
  const auto layout = pc::find_data_block(file, file.size(), why);
  if (!layout) return std::nullopt;
  return pc::read_data_block(std::span(file).subspan(layout->block_offset, layout->block_bytes), why);
}

TEST(ProgramImage, TheBlockBetweenTheProgramAndTheTailIsReadBackTableForTable) {
  const auto block = pc::data_block(kTables);
  const auto file = join({proper(), block, tail()});
  std::string why;
  const auto layout = pc::find_data_block(file, file.size(), &why);
  ASSERT_TRUE(layout) << why;
  // The block begins where the 1000 bytes of proper() stop, and its length takes in the header and
  // trailer that data_block wrote.
  EXPECT_EQ(layout->block_offset, 1000u);
  EXPECT_EQ(layout->block_bytes, block.size());
  const auto tables = read(file, &why);
  ASSERT_TRUE(tables) << why;
  ASSERT_EQ(tables->size(), 2u);
  EXPECT_EQ((*tables)[0].name, "pal");
  EXPECT_EQ((*tables)[0].bytes, kTables[0].bytes);
  EXPECT_EQ((*tables)[1].bytes, kTables[1].bytes);
  // Only the file's end is needed: the program proper may be any length, or none.
  const auto bare = join({block, tail()});
  EXPECT_TRUE(read(bare, &why)) << why;
}

TEST(ProgramImage, DamagedAndMisplacedBlocksAreRefusedWithTheirReason) {
  const auto block = pc::data_block(kTables);
  const size_t at = 1000;  // where the block begins in a good file
  const struct {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    const char* says;
  } cases[] = {
      {"no block",
       [] {
         return join({proper(), tail()});
       },
       "carries no board data block"},
      {"shorter than the tail", [] { return std::vector<uint8_t>(pc::kTailBytes - 1, 0); }, "is too short"},
      {"block after the tail",
       [&] {
         return join({proper(), tail(), block});
       },
       "has its board data block after the picture and the speech module"},
      {"block cut short at its start",
       [&] {
         // With 20 bytes gone and no program proper before it, the length in the trailer reaches
         // back past the file's first byte. Bytes in front would hide that, and the search would
         // look for a header among them.
         return join({std::vector<uint8_t>(block.begin() + 20, block.end()), tail()});
       },
       "has a damaged board data block (a length of"},
      {"another version",
       [&] {
         auto f = join({proper(), block, tail()});
         f[at + 8] = 2;
         return f;
       },
       "has a board data block of version 2; this program reads version 1"},
      {"a table's length runs past the block",
       [&] {
         auto f = join({proper(), block, tail()});
         // The tables' entries start 16 bytes into the block and take 12 bytes each, with the
         // length 8 bytes into the entry. The two tables hold 768 + 4 = 772 bytes, far fewer than
         // 5000.
         put32(f, at + 16 + 8, 5000);
         return f;
       },
       "table 'pal' runs past the block"},
      {"a table's length short of the block",
       [&] {
         auto f = join({proper(), block, tail()});
         // This is the second entry's length: 3 in place of 4 leaves one byte of the block that no
         // table claims.
         put32(f, at + 16 + 12 + 8, 3);
         return f;
       },
       "bytes left over after its tables"},
      {"header and trailer disagree",
       [&] {
         auto f = join({proper(), block, tail()});
         put32(f, at + 12, static_cast<uint32_t>(block.size() + 1));
         return f;
       },
       "its header and trailer give different lengths"},
      {"a length past the file",
       [&] {
         auto f = join({proper(), block, tail()});
         // The trailer's length sits 12 bytes before the block's end. The header keeps the right
         // length, so the expected text also shows that the range is checked before the two are
         // compared.
         put32(f, at + block.size() - 12, 1 << 19);
         return f;
       },
       "has a damaged board data block (a length of 524288 bytes)"},
      {"no header where the trailer points",
       [&] {
         auto f = join({proper(), block, tail()});
         f[at] = 'X';
         return f;
       },
       "no header where the block begins"},
      {"a table twice",
       [] {
         return join({proper(), pc::data_block({kTables[0], kTables[0]}), tail()});
       },
       "table 'pal' comes twice"},
      {"bytes after a name's end",
       [&] {
         auto f = join({proper(), block, tail()});
         f[at + 16 + 12 + 5] = 0xFF;  // "name\0" then a stray byte
         return f;
       },
       "table 2 has no name of letters and digits"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(read(c.file(), &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

TEST(ProgramImage, SlotsTakeTheirTablesOrSayWhichIsWrong) {
  uint8_t pal[768] = {}, name[60] = {};
  size_t name_length = 0;
  // A slot without a length pointer must be filled exactly, here with 768 bytes; one with a
  // pointer takes up to its capacity of 60 and reports the length it got.
  const pc::DataSlot slots[] = {{"pal", pal}, {"name", name, &name_length}};
  std::string why;
  ASSERT_TRUE(pc::fill_slots(kTables, slots, &why)) << why;
  EXPECT_EQ(pal[767], 7);
  EXPECT_EQ(name_length, 4u);
  EXPECT_EQ(std::memcmp(name, "RUST", 4), 0);

  const struct {
    const char* name;
    std::vector<DataTable> tables;
    const char* says;
  } cases[] = {
      {"missing", {kTables[0]}, "without the table 'name'"},
      {"wrong length", {{"pal", std::vector<uint8_t>(767)}, kTables[1]}, "table 'pal' has 767 bytes, 768 expected"},
      {"too long", {kTables[0], {"name", std::vector<uint8_t>(61, 'A')}}, "table 'name' has 61 bytes, at most 60"},
      {"unknown", {kTables[0], kTables[1], {"logo", {1}}}, "a table 'logo' this program does not know"},
  };
  // The reason string is not cleared between cases. The texts looked for all differ, so one left
  // by the case before cannot satisfy the next.
  for (const auto& c : cases) {
    EXPECT_FALSE(pc::fill_slots(c.tables, slots, &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

TEST(ProgramImage, AProgramFileIsLoadedFromItsEndOnDisk) {
  testing_support::ScratchDir dir;
  testing_support::write_file(dir.file("loader"), join({proper(), pc::data_block(kTables), tail()}));
  uint8_t pal[768] = {}, name[60] = {};
  size_t name_length = 0;
  const pc::DataSlot slots[] = {{"pal", pal}, {"name", name, &name_length}};
  std::string why;
  EXPECT_TRUE(pc::load_program_data(dir.file("loader"), slots, &why)) << why;
  EXPECT_EQ(name_length, 4u);
  EXPECT_FALSE(pc::load_program_data(dir.file("none"), slots, &why));
  // The reason leaves out the path and begins with a verb, so that a caller can put the file's
  // name in front.
  EXPECT_EQ(why, "cannot be read: No such file or directory");
  EXPECT_FALSE(pc::load_program_data(dir.path.string(), slots, &why));
  EXPECT_EQ(why, "is not a regular file");
}

}  // namespace
