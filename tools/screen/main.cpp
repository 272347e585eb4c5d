// loader-screen: crunches, decodes, renders and exports text screens for the
// loader's start and end screens, or for a sysop's own.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "host/png_file.h"
#include "host/whole_file.h"
#include "tools/screen/decode.h"

namespace {

enum class Kind { kAns, kBin, kCrunched };

// Goes by the file name's ending alone, in any letter case, and never looks at the contents. A
// name with another ending, or none, counts as a crunched block.
Kind kind_of(const std::string& path) {
  auto ends_with = [&](const char* ext) {
    const std::string e(ext);
    // Without this test the subtraction below would wrap around for a name shorter than the
    // ending, and substr would throw.
    if (path.size() < e.size()) return false;
    std::string tail = path.substr(path.size() - e.size());
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == e;
  };
  if (ends_with(".ans")) return Kind::kAns;
  if (ends_with(".bin")) return Kind::kBin;
  return Kind::kCrunched;
}

// Thrown by the helpers below for input or output that cannot be used; main catches it, prints the
// message as one error and exits with 1.
struct Failure {
  std::string message;
};

std::vector<uint8_t> read(const std::string& path) {
  std::string error;
  auto data = screen::read_file(path, &error);
  if (!data) throw Failure{path + ": " + error};
  return *data;
}

void write(const std::string& path, std::span<const uint8_t> data) {
  std::string error;
  if (!host::write_whole_file(path, data, &error)) throw Failure{error};
}

void write(const std::string& path, const std::string& text) {
  write(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Depth for an input: as given, or for a .bin from its size.
int depth_for(Kind kind, size_t size, int depth) {
  // 0 stands for "not given", which the option's own check (25 or 50) keeps apart from real
  // values.
  if (depth != 0) return depth;
  // At 160 bytes a row, 8000 bytes are 50 rows. Other sizes fall through to 25 and are left to the
  // parser to judge.
  if (kind == Kind::kBin && size == 8000) return 50;
  return 25;
}

// Cells from a .bin, an .ans or a crunched block.
screen::Cells load_cells(const std::string& path, int depth_option, int* depth_out = nullptr) {
  const Kind kind = kind_of(path);
  const std::vector<uint8_t> data = read(path);
  const int depth = depth_for(kind, data.size(), depth_option);
  if (depth_out) *depth_out = depth;
  std::string error;
  std::optional<screen::Cells> cells;
  // The three readers share one way of failing: no cells, and the reason in error, which gets the
  // path put in front below.
  switch (kind) {
    case Kind::kBin: cells = screen::cells_from_bin(data, depth, &error); break;
    case Kind::kAns: cells = screen::parse_ans(data, depth, &error); break;
    case Kind::kCrunched: cells = screen::decode(data, depth, &error); break;
  }
  if (!cells) throw Failure{path + ": " + error};
  return *cells;
}

// The crunched block of an input: a crunched file as it is, a .bin or .ans
// crunched over `rows` rows and checked by decoding it again.
std::vector<uint8_t> load_block(const std::string& path, int depth_option, int rows, size_t pad, int* depth) {
  if (kind_of(path) == Kind::kCrunched) {
    std::vector<uint8_t> block = read(path);
    *depth = depth_option == 0 ? 25 : depth_option;
    std::string error;
    // Decoded only to check that the block can be drawn at this depth; the cells are dropped and
    // the block's own bytes are kept.
    if (!screen::decode(block, *depth, &error)) throw Failure{path + ": " + error};
    screen::pad_block(&block, pad);
    return block;
  }
  // This also sets *depth, which the row checks below depend on, so it has to come first.
  const screen::Cells cells = load_cells(path, depth_option, depth);
  // 0 means the whole screen.
  if (rows == 0) rows = *depth;
  if (rows > *depth)
    throw Failure{"--rows " + std::to_string(rows) + " is more than the depth " + std::to_string(*depth)};
  // Rows past --rows are not in the block: refuse to drop what they show.
  for (int row = rows; row < *depth; ++row)
    for (int col = 0; col < screen::kWidth; ++col)
      if (!screen::shows_nothing(cells, col, row))
        throw Failure{path + ": row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) +
                      " shows something, but --rows " + std::to_string(rows) + " keeps only rows 1 to " +
                      std::to_string(rows) + "; clear rows " + std::to_string(rows + 1) + " to " +
                      std::to_string(*depth) + " or give --rows " + std::to_string(*depth)};
  std::vector<uint8_t> block = screen::crunch(cells, rows);
  std::string error;
  const auto back = screen::decode(block, *depth, &error);
  // Only the rows that were crunched are compared. Those after them were merely found to show
  // nothing, so their bytes may differ from the cleared screen that decoding starts from.
  const size_t compared = static_cast<size_t>(rows) * screen::kRowBytes;
  if (!back || !std::equal(back->bytes.begin(), back->bytes.begin() + static_cast<std::ptrdiff_t>(compared),
                           cells.bytes.begin()))
    throw Failure{path + ": the crunched block does not decode back to the input"};
  // Padding comes after the comparison, so the check above is made on the block as crunched.
  screen::pad_block(&block, pad);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Crunches, decodes, renders and exports 80x25 and 80x50 text screens."};
  // Exactly one subcommand is required, which lets the final else further down stand for the two
  // exports.
  app.require_subcommand(1);
  // All subcommands bind their options to these same variables; as one subcommand runs at a time,
  // they cannot overwrite each other's values.
  std::string in, out;
  int depth = 0, rows = 0;
  size_t pad = 0;

  auto add_common = [&](CLI::App* sub, const char* out_help) {
    sub->add_option("IN", in, "input: .ans, .bin (160 bytes a row) or a crunched block")->required();
    sub->add_option("-o,--output", out, out_help)->required();
    sub->add_option("--depth", depth, "screen rows: 25 or 50 (default 25; a .bin's from its size)")
        ->check(CLI::IsMember({25, 50}));
  };
  auto add_crunch_options = [&](CLI::App* sub) {
    sub->add_option("--rows", rows, "crunch only the first N rows (default: all)")->check(CLI::Range(1, 50));
    sub->add_option("--pad", pad, "pad the block with no-op codes to this length")->check(CLI::Range(0, 32767));
  };

  CLI::App* crunch = app.add_subcommand("crunch", "crunch a .bin or .ans screen into a block");
  add_common(crunch, "crunched block to write");
  add_crunch_options(crunch);
  CLI::App* decode = app.add_subcommand("decode", "decode a crunched block into a .bin of cells");
  add_common(decode, ".bin to write");
  CLI::App* png = app.add_subcommand("png", "render a block, .bin or .ans as the screen shows it");
  add_common(png, ".png to write");
  CLI::App* pascal = app.add_subcommand("export-pascal", "write a block as a Pascal constant");
  add_common(pascal, "Pascal source to write");
  add_crunch_options(pascal);
  CLI::App* c = app.add_subcommand("export-c", "write a block as a C array");
  add_common(c, "C source to write");
  add_crunch_options(c);

  app.set_version_flag("--version", std::string("loader-screen ") + LOADER_VERSION);

  try {
    // Help and version requests also leave parse as exceptions, so the handler has to tell them
    // from real usage errors.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version go to standard output with 0; a usage error is
    // one line and 2.
    if (e.get_exit_code() == 0 || dynamic_cast<const CLI::CallForHelp*>(&e) ||
        dynamic_cast<const CLI::CallForAllHelp*>(&e) || dynamic_cast<const CLI::CallForVersion*>(&e))
      return app.exit(e) == 0 ? 0 : 2;
    std::string what = e.what();
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    // Line breaks inside the message become spaces, which keeps the report on one line.
    for (char& ch : what)
      if (ch == '\n') ch = ' ';
    std::fprintf(stderr, "loader-screen: %s (see --help)\n", what.c_str());
    return 2;
  }

  try {
    if (crunch->parsed()) {
      // load_block would accept a crunched file and pass it on, so the refusal has to be made
      // here.
      if (kind_of(in) == Kind::kCrunched) throw Failure{in + ": crunch takes a .bin or .ans file"};
      int d = 0;
      // The resolved depth is needed inside load_block for its checks but is not part of the
      // written block, so d is not used further.
      write(out, load_block(in, depth, rows, pad, &d));
    } else if (decode->parsed()) {
      // load_cells reads all three kinds, so without this test a .bin or .ans would be turned into
      // cells as well.
      if (kind_of(in) != Kind::kCrunched) throw Failure{in + ": decode takes a crunched block"};
      write(out, load_cells(in, depth).bytes);
    } else if (png->parsed()) {
      // Any of the three kinds will do here, since rendering starts from cells and not from a
      // block.
      const host::Image img = screen::render(load_cells(in, depth));
      std::string error;
      if (!host::write_png(out, img, &error)) throw Failure{error};
    } else {
      int d = 0;
      const std::vector<uint8_t> block = load_block(in, depth, rows, pad, &d);
      // Both exports get the depth load_block settled on, not the option, which may still be 0.
      write(out, pascal->parsed() ? screen::export_pascal(block, d) : screen::export_c(block, d));
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "loader-screen: %s\n", f.message.c_str());
    // 1 means the work itself failed; a wrong command line has already returned 2 above.
    return 1;
  }
  return 0;
}
