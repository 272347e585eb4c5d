// The program file's data block: written by the board kit, read by the
// stand-in before the program runs.
#include "platform/pc/program_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

// Packs named tables into a data block, and on the way back finds such a block at the end of a
// program file, checks it and copies its tables into the program's memory. Loading is a chain:
// read_end fetches the file's last bytes, find_data_block places the block by its trailer,
// read_data_block splits it into tables, and fill_slots matches these to slots by name. A step
// that fails leaves one reason in *why, and the steps after it do not run.
constexpr char kHeaderMagic[8] = {'L', 'D', 'R', 'B', 'O', 'A', 'R', 'D'};
constexpr char kTrailerMagic[8] = {'L', 'D', 'R', 'B', 'L', 'O', 'C', 'K'};

// Little-endian numbers and magics written into a block made to its length.
void put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
bool magic_at(const uint8_t* p, const char (&magic)[8]) { return std::memcmp(p, magic, 8) == 0; }

// A table's name as the index holds it: up to eight letters, digits or
// dashes, NUL-padded; empty for anything else.
std::string index_name(const uint8_t* p) {
  size_t n = 0;
  while (n < kMaxTableName && p[n] != 0) ++n;
  // Goes through all eight bytes, not just the first n: those before n must be name characters,
  // those from n on must be zero. "AB", NUL, "C" is therefore refused, and an all-zero field gives
  // n = 0 and an empty name.
  for (size_t i = 0; i < kMaxTableName; ++i) {
    const uint8_t c = p[i];
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (i < n ? !name_char : c != 0) return "";
  }
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Makes a name fit for a one-line message: bytes outside 32..126 become '?'.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name) out += c >= 32 && c < 127 ? c : '?';
  return "'" + out + "'";
}

}  // namespace

std::vector<uint8_t> data_block(const std::vector<DataTable>& tables) {
  size_t length = kDataBlockHeaderBytes + kDataBlockTrailerBytes + tables.size() * kDataBlockIndexBytes;
  for (const DataTable& t : tables) length += t.bytes.size();
  // The zero fill is also what pads names shorter than eight bytes in the index.
  std::vector<uint8_t> out(length, 0);
  uint8_t* p = out.data();
  std::memcpy(p, kHeaderMagic, 8);
  put16(p + 8, kDataBlockVersion);
  put16(p + 10, static_cast<uint16_t>(tables.size()));
  put32(p + 12, static_cast<uint32_t>(length));
  // Table bytes start after the whole index, and `at` moves on by each length until it stands at
  // the trailer. Tables of 3 and 5 bytes make a block of 16 + 24 + 8 + 12 = 60: they go to 40 and
  // 43, the trailer to 48.
  size_t at = kDataBlockHeaderBytes + tables.size() * kDataBlockIndexBytes;
  for (size_t i = 0; i < tables.size(); ++i) {
    uint8_t* entry = p + kDataBlockHeaderBytes + i * kDataBlockIndexBytes;
    const DataTable& t = tables[i];
    // A name field of fixed width, padded with zeros, not a C string.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(entry, t.name.data(), std::min(t.name.size(), kMaxTableName));
    put32(entry + 8, static_cast<uint32_t>(t.bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!t.bytes.empty()) std::memcpy(p + at, t.bytes.data(), t.bytes.size());
    at += t.bytes.size();
  }
  put32(p + at, static_cast<uint32_t>(length));
  std::memcpy(p + at + 4, kTrailerMagic, 8);
  return out;
}

std::optional<ImageLayout> find_data_block(std::span<const uint8_t> end, uint64_t file_bytes, std::string* why) {
  const size_t need = kTailBytes + kDataBlockTrailerBytes;
  // Must come before the trailer pointer is formed, which steps back 131620 bytes from the end of
  // the span.
  if (file_bytes < need || end.size() < need || end.size() > file_bytes) {
    *why = "is too short to hold the board's data, the picture and the speech module";
    return std::nullopt;
  }
  // The trailer ends where the tail begins.
  const uint8_t* trailer = end.data() + end.size() - kTailBytes - kDataBlockTrailerBytes;
  if (!magic_at(trailer + 4, kTrailerMagic)) {
    // Written in the wrong order, the block is the file's last part.
    if (magic_at(end.data() + end.size() - 8, kTrailerMagic))
      *why = "has its board data block after the picture and the speech module, which must end the file";
    else *why = "carries no board data block (loader-board make writes a program file with one)";
    return std::nullopt;
  }
  const uint64_t length = get32(trailer);
  const uint64_t before_tail = file_bytes - kTailBytes;
  // The length counts header and trailer too, so 28 is the least possible. The last test keeps the
  // subtraction below from wrapping. In a file of 200000 bytes the tail begins at 68392, so a
  // 60-byte block gives offset 68332.
  if (length < kDataBlockHeaderBytes + kDataBlockTrailerBytes || length > kMaxDataBlockBytes || length > before_tail) {
    *why = "has a damaged board data block (a length of " + std::to_string(length) + " bytes)";
    return std::nullopt;
  }
  return ImageLayout{before_tail - length, length};
}

std::optional<std::vector<DataTable>> read_data_block(std::span<const uint8_t> block, std::string* why) {
  const auto damaged = [&](const std::string& what) {
    *why = "has a damaged board data block (" + what + ")";
    return std::nullopt;
  };
  if (block.size() < kDataBlockHeaderBytes + kDataBlockTrailerBytes) return damaged("it is cut short");
  const uint8_t* p = block.data();
  if (!magic_at(p, kHeaderMagic)) return damaged("no header where the block begins");
  // Compared before the lengths and the index, so a block of another version is reported as that
  // and not as damage.
  if (const uint16_t version = get16(p + 8); version != kDataBlockVersion) {
    *why = "has a board data block of version " + std::to_string(version) + "; this program reads version " +
           std::to_string(kDataBlockVersion) + " (make the board again with this program's loader-board)";
    return std::nullopt;
  }
  // find_data_block took the block's size from the trailer, so this compares the two stored
  // lengths.
  if (get32(p + 12) != block.size()) return damaged("its header and trailer give different lengths");
  const size_t count = get16(p + 10);
  const size_t tables_at = kDataBlockHeaderBytes + count * kDataBlockIndexBytes;
  // Also sets up the loop: from here on `at` never passes the start of the trailer, so the
  // subtraction in the length test cannot wrap.
  if (tables_at + kDataBlockTrailerBytes > block.size()) return damaged("its index runs past the block");
  std::vector<DataTable> tables;
  size_t at = tables_at;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = p + kDataBlockHeaderBytes + i * kDataBlockIndexBytes;
    DataTable t{index_name(entry), {}};
    const size_t length = get32(entry + 8);
    if (t.name.empty()) return damaged("table " + std::to_string(i + 1) + " has no name of letters and digits");
    if (length > block.size() - kDataBlockTrailerBytes - at)
      return damaged("table " + shown(t.name) + " runs past the block");
    // fill_slots takes the first table of a name, so a second one would be ignored without a word.
    for (const DataTable& seen : tables)
      if (seen.name == t.name) return damaged("table " + shown(t.name) + " comes twice");
    t.bytes.assign(p + at, p + at + length);
    at += length;
    tables.push_back(std::move(t));
  }
  // The tables must end exactly at the trailer: in a 60-byte block, at 48.
  if (at != block.size() - kDataBlockTrailerBytes) return damaged("bytes left over after its tables");
  return tables;
}

namespace {

// The program file's last bytes, up to the largest block and the tail.
std::optional<std::vector<uint8_t>> read_end(const std::string& path, uint64_t* file_bytes, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = fd < 0 ? std::string("cannot be read: ") + std::strerror(errno) : "is not a regular file";
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  *file_bytes = static_cast<uint64_t>(st.st_size);
  const uint64_t want = std::min<uint64_t>(*file_bytes, kMaxDataBlockBytes + kDataBlockTrailerBytes + kTailBytes);
  std::vector<uint8_t> end(want);
  size_t got = 0;
  // pread may return less than asked, so it is repeated from where it stopped. An interrupted call
  // is tried again; an error or an early end of file leaves got short of want.
  while (got < want) {
    const ssize_t n = pread(fd, end.data() + got, want - got, static_cast<off_t>(*file_bytes - want + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != want) {
    *why = "could not be read whole";
    return std::nullopt;
  }
  return end;
}

}  // namespace

// Looks at the trailer only, so a layout can be returned for a block whose header or index
// read_data_block would refuse.
std::optional<ImageLayout> program_layout(const std::string& path, std::string* why) {
  uint64_t file_bytes = 0;
  const auto end = read_end(path, &file_bytes, why);
  return end ? find_data_block(*end, file_bytes, why) : std::nullopt;
}

std::optional<std::vector<DataTable>> read_program_data(const std::string& path, std::string* why) {
  uint64_t file_bytes = 0;
  const auto end = read_end(path, &file_bytes, why);
  if (!end) return std::nullopt;
  const auto layout = find_data_block(*end, file_bytes, why);
  if (!layout) return std::nullopt;
  // Turns a file offset into an index into `end`, counting both from the file's end. The block's
  // length limit in find_data_block keeps it within the bytes read_end fetched.
  const size_t from = end->size() - static_cast<size_t>(file_bytes - layout->block_offset);
  return read_data_block(std::span(*end).subspan(from, static_cast<size_t>(layout->block_bytes)), why);
}

// Checks everything before it writes anything, so on false no slot has changed.
bool fill_slots(const std::vector<DataTable>& tables, std::span<const DataSlot> slots, std::string* why) {
  for (const DataTable& t : tables)
    if (std::none_of(slots.begin(), slots.end(), [&](const DataSlot& s) { return t.name == s.name; })) {
      *why = "has a board data block with a table " + shown(t.name) + " this program does not know";
      return false;
    }
  for (const DataSlot& s : slots) {
    const auto t = std::find_if(tables.begin(), tables.end(), [&](const DataTable& d) { return d.name == s.name; });
    if (t == tables.end()) {
      *why = std::string("has a board data block without the table '") + s.name + "'";
      return false;
    }
    const bool fits = s.length ? t->bytes.size() <= s.into.size() : t->bytes.size() == s.into.size();
    if (!fits) {
      *why = std::string("has a board data block whose table '") + s.name + "' has " + std::to_string(t->bytes.size()) +
             " bytes, " + (s.length ? "at most " : "") + std::to_string(s.into.size()) + " expected";
      return false;
    }
  }
  // The first pass found a fitting table for every slot, so the search cannot fail here.
  for (const DataSlot& s : slots) {
    const auto t = std::find_if(tables.begin(), tables.end(), [&](const DataTable& d) { return d.name == s.name; });
    // Clears the whole slot first, so a table of 6 bytes in a slot of 10 leaves four zeros after
    // it, not old contents.
    std::fill(s.into.begin(), s.into.end(), uint8_t{0});
    std::copy(t->bytes.begin(), t->bytes.end(), s.into.begin());
    if (s.length) *s.length = t->bytes.size();
  }
  return true;
}

bool load_program_data(const std::string& path, std::span<const DataSlot> slots, std::string* why) {
  const auto tables = read_program_data(path, why);
  return tables && fill_slots(*tables, slots, why);
}

}  // namespace pc
