#include "tools/board/screens.h"

#include "assets/textscreen/screen_codec.h"

namespace board {
namespace {

struct Label {
  int row;  // from 1
  const char* text;
  const char* field;
};
constexpr Label kLabels[] = {{15, "Sound Device", "the sound-device field (row 16, columns 33 to 49)"},
                             {18, "Computer Speed", "the processor field (row 19, columns 38 to 42)"}};
constexpr int kFieldRows[] = {16, 19};

// First column (from 1) of a row that is not blank on black, or 0.
int first_drawn(const screen::Cells& c, int row) {
  for (int col = 0; col < screen::kWidth; ++col)
    if (!screen::shows_nothing(c, col, row - 1)) return col + 1;
  return 0;
}

std::string row_text(const screen::Cells& c, int row) {
  std::string s;
  for (int col = 0; col < screen::kWidth; ++col) s += static_cast<char>(c.ch(col, row - 1));
  return s;
}

bool fits(const screen::Cells& cells, int rows, int limit, const std::string& file, Problems* problems) {
  const size_t bytes = screen::crunch(cells, rows).size();
  if (bytes <= static_cast<size_t>(limit)) return true;
  problems->push_back({file, 0, 0,
                       "the screen crunches to " + std::to_string(bytes) + " bytes and " + std::to_string(limit) +
                           " fit, " + std::to_string(bytes - limit) +
                           " too many: use fewer colour changes and longer runs of one character"});
  return false;
}

}  // namespace

bool check_start_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems) {
  std::string error;
  const auto cells = screen::parse_ans(ans, kStartRows, &error);
  if (!cells) {
    problems->push_back({file, 0, 0, error + " (the start screen is 80 x 25)"});
    return false;
  }
  const size_t before = problems->size();
  auto at = [&](int row, int col, const std::string& text) {
    problems->push_back({file, 0, 0, "row " + std::to_string(row) + (col > 0 ? ", column " + std::to_string(col) : "") +
                                         ": " + text});
  };
  for (int row : kFieldRows)
    if (const int col = first_drawn(*cells, row))
      at(row, col, "the form draws a field on this row; keep the whole row blank on black");
  for (int row = kStartDrawnRows; row <= kStartRows; ++row)
    if (const int col = first_drawn(*cells, row))
      at(row, col, "the start screen ends at row 22; rows 23 to 25 stay blank (the form's prompt uses row 25)");
  for (const Label& l : kLabels)
    if (row_text(*cells, l.row).find(l.text) == std::string::npos)
      at(l.row, 0, std::string("must carry the label \"") + l.text + "\" over " + l.field);
  if (problems->size() == before) fits(*cells, kStartDrawnRows, kStartBlockBytes, file, problems);
  return problems->size() == before;
}

bool check_end_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems) {
  std::string error;
  const auto cells = screen::parse_ans(ans, kEndRows, &error);
  if (!cells) {
    problems->push_back({file, 0, 0, error + " (the end screen is 80 x 50)"});
    return false;
  }
  return fits(*cells, kEndRows, kEndBlockBytes, file, problems);
}

}  // namespace board
