// ans-probe: the screen codec's .ans reading and writing (and its UTF-8 to
// code page 437), run by the tests that hold the screen editor's own codec
// (web/make/ans.js) equal to it. One line of JSON for each file given:
//   ans-probe read DEPTH [--full-rows-end-at-break] FILE...  {"cells":HEX,"wrapped":[ROWS]} or {"error":TEXT}
//   ans-probe write DEPTH FILE...                           {"ans":HEX} (FILE: a .bin of 80 x DEPTH cells)
//   ans-probe cp437 FILE...                                 {"cp437":HEX} (FILE: UTF-8 text)
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "assets/textscreen/screen_codec.h"

namespace {

std::string hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) s += digits[b >> 4], s += digits[b & 15];
  return s;
}

std::string quoted(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

int usage() {
  std::fprintf(stderr,
               "usage: ans-probe read|write DEPTH [--full-rows-end-at-break] FILE... | ans-probe cp437 FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  int first = 2, depth = 0;
  if (command == "read" || command == "write") {
    depth = std::atoi(argv[2]);
    if (depth != 25 && depth != 50) return usage();
    first = 3;
  } else if (command != "cp437") {
    return usage();
  }
  bool ends_full_row = false;
  if (command == "read" && first < argc && std::strcmp(argv[first], "--full-rows-end-at-break") == 0) {
    ends_full_row = true;
    ++first;
  }
  for (int k = first; k < argc; ++k) {
    std::string error;
    const auto data = screen::read_file(argv[k], &error);
    std::string line;
    if (!data) {
      line = "{\"error\":" + quoted(error) + "}";
    } else if (command == "read") {
      screen::AnsReport report;
      report.break_ends_full_row = ends_full_row;
      const auto cells = screen::parse_ans(*data, depth, &error, &report);
      if (!cells) {
        line = "{\"error\":" + quoted(error) + "}";
      } else {
        line = "{\"cells\":\"" + hex(cells->bytes) + "\",\"wrapped\":[";
        for (size_t i = 0; i < report.wrapped_breaks.size(); ++i)
          line += (i ? "," : "") + std::to_string(report.wrapped_breaks[i]);
        line += "]}";
      }
    } else if (command == "write") {
      const auto cells = screen::cells_from_bin(*data, depth, &error);
      line = cells ? "{\"ans\":\"" + hex(screen::write_ans(*cells)) + "\"}" : "{\"error\":" + quoted(error) + "}";
    } else {
      const std::string text = screen::cp437_from_utf8(std::string(data->begin(), data->end()));
      line = "{\"cp437\":\"" + hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) + "\"}";
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
