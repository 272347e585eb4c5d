/*
 * Checks the start and end screens of a board and draws a picture of what is wrong with them. Both
 * checks go through check_screen, which parses the ANS bytes, runs the rules given to it and
 * collects problems together with marks in a Check. The cells and marks then move into a
 * ScreenView, from which preview renders the screen and paints the marks in red. Rows and columns
 * count from 1 in rules and messages but from 0 in marks and cells. placeholders_left works apart
 * from this, searching parsed cells for placeholder text.
 */
#include "tools/board/screens.h"

#include <algorithm>

#include "assets/screens/design.h"

namespace board {
namespace {

struct Label {
  int row;  // from 1
  const char* text;
  const char* field;
};
constexpr Label kLabels[] = {{15, "Sound Device", "the sound-device field (row 16, columns 33 to 49)"},
                             {18, "Computer Speed", "the processor field (row 19, columns 38 to 42)"}};
// The rows right under the labels' rows, 15 and 18. They must be blank from end to end, not just
// within the field's columns.
constexpr int kFieldRows[] = {16, 19};

// First column (from 1) of a row that is not blank on black, or 0.
int first_drawn(const screen::Cells& c, int row) {
  for (int col = 0; col < screen::kWidth; ++col)
    if (!screen::shows_nothing(c, col, row - 1)) return col + 1;
  return 0;
}

// One byte for each column, so an offset in the string is the column counted from 0. Searches in
// it compare bytes, so case and spacing must match exactly.
std::string row_text(const screen::Cells& c, int row) {
  std::string s;
  for (int col = 0; col < screen::kWidth; ++col) s += static_cast<char>(c.ch(col, row - 1));
  return s;
}

// The problems of one reading of a screen, and where they are.
struct Check {
  const std::string& file;
  Problems* problems;
  std::vector<ScreenView::Mark> marks;

  void add(const std::string& text) { problems->push_back({file, 0, 0, text}); }
  void at(int row, int col, const std::string& text) {  // row and col from 1; col 0: the row
    add("row " + std::to_string(row) + (col > 0 ? ", column " + std::to_string(col) : "") + ": " + text);
    // A col of 0 becomes -1 here, which preview takes as a mark on the whole row.
    marks.push_back({row - 1, col - 1});
  }
  void fits(const screen::Cells& cells, int rows, int limit) {
    const size_t bytes = screen::crunch(cells, rows).size();
    if (bytes > static_cast<size_t>(limit))
      add("the screen crunches to " + std::to_string(bytes) + " bytes and " + std::to_string(limit) + " fit, " +
          std::to_string(bytes - limit) + " too many: use fewer colour changes and longer runs of one character");
  }
};

void start_rules(const screen::Cells& cells, Check& c) {
  const size_t before = c.problems->size();
  for (int row : kFieldRows)
    if (const int col = first_drawn(cells, row))
      c.at(row, col, "the form draws a field on this row; keep the whole row blank on black");
  for (int row = kStartDrawnRows; row <= kStartRows; ++row)
    if (const int col = first_drawn(cells, row))
      c.at(row, col, "the start screen ends at row 22; rows 23 to 25 stay blank (the form's prompt uses row 25)");
  for (const Label& l : kLabels)
    if (row_text(cells, l.row).find(l.text) == std::string::npos)
      c.at(l.row, 0, std::string("must carry the label \"") + l.text + "\" over " + l.field);
  // The size is measured only when the rules above found nothing, so a screen that breaks one of
  // them gets no message about its size until that is mended.
  if (c.problems->size() == before) c.fits(cells, kStartDrawnRows, kStartBlockBytes);
}

void end_rules(const screen::Cells& cells, Check& c) { c.fits(cells, kEndRows, kEndBlockBytes); }

// Reads the screen and applies its rules. When it breaks one, and a full row
// followed by a line break is why (read as an editor that ends the row at the
// break would, the screen keeps every rule), that row is named as the cause.
bool check_screen(std::span<const uint8_t> ans, const std::string& file, int rows, const char* what,
                  void (*rules)(const screen::Cells&, Check&), Problems* problems, ScreenView* view) {
  // The caller's list may already hold problems from elsewhere, so this screen is judged by
  // whether the list grows, not by whether it is empty.
  const size_t before = problems->size();
  Check c{file, problems, {}};
  screen::AnsReport report;
  std::string error;
  ScreenView seen;
  if (const auto cells = screen::parse_ans(ans, rows, &error, &report)) {
    seen.cells = *cells;
    rules(*cells, c);
  } else {
    // The message is copied into the problem here, before the second reading below reuses the same
    // error string.
    c.add(error + " (" + what + ")");
    screen::AnsReport rest;
    rest.drop_below = true;
    // This reading only gives the view something to show: no rules run on its cells, and the last
    // row is marked as the place of the trouble.
    if (const auto shown = screen::parse_ans(ans, rows, &error, &rest)) {
      seen.cells = *shown;
      c.marks.push_back({rows - 1, -1});
    }
  }
  seen.broken = problems->size() != before;
  if (seen.broken && !report.wrapped_breaks.empty()) {
    // The trial reading reports into a list and marks of its own, so whatever it finds never
    // reaches the caller. Only a trial with no problems at all proves the line breaks to be the
    // cause.
    Problems none;
    Check as_edited{file, &none, {}};
    screen::AnsReport ends_rows;
    ends_rows.break_ends_full_row = true;
    const auto cells = screen::parse_ans(ans, rows, &error, &ends_rows);
    if (cells) rules(*cells, as_edited);
    if (cells && none.empty())
      for (int row : report.wrapped_breaks) {
        // wrapped_breaks counts rows from 0. For an entry of 4 the full row is row 5, and the text
        // after it starts on row 7, not row 6.
        c.at(row + 1, 0,
             "this row fills all 80 columns and a line break follows it, so the text after it starts on row " +
                 std::to_string(row + 3) + ", not " + std::to_string(row + 2) +
                 ": DOS goes to the next row after column 80, then the break moves one more (read with the row "
                 "ending at the break, the screen keeps every rule); end a full row without a line break");
      }
  }
  seen.marks = std::move(c.marks);
  // When neither reading gave cells, the caller's view keeps what it held before.
  if (view && !seen.cells.bytes.empty()) *view = std::move(seen);
  return problems->size() == before;
}

}  // namespace

bool check_start_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems, ScreenView* view) {
  return check_screen(ans, file, kStartRows, "the start screen is 80 x 25", start_rules, problems, view);
}

bool check_end_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems, ScreenView* view) {
  return check_screen(ans, file, kEndRows, "the end screen is 80 x 50", end_rules, problems, view);
}

std::vector<std::string> placeholders_left(const screen::Cells& cells) {
  // The placeholders are the <...> of a new board's end screen.
  const screens::EndDesign own = screens::own_end("");
  // The texts are searched for placeholders instead of keeping a second list here, so a change to
  // the design's wording carries over by itself.
  std::vector<std::string> marks;
  for (const std::string& text : own.facts) marks.push_back(text);
  marks.push_back(own.greetings), marks.push_back(own.summary);
  std::vector<std::string> placeholders;
  for (const std::string& text : marks)
    for (size_t a = text.find('<'); a != std::string::npos; a = text.find('<', a + 1))
      if (const size_t b = text.find('>', a); b != std::string::npos) {
        // Both brackets are part of the placeholder. One that occurs in several texts is kept
        // once, or each place on the screen would be listed twice.
        const std::string p = text.substr(a, b - a + 1);
        if (std::find(placeholders.begin(), placeholders.end(), p) == placeholders.end()) placeholders.push_back(p);
      }
  std::vector<std::string> left;
  for (int row = 1; row <= cells.depth; ++row) {
    const std::string text = row_text(cells, row);
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& p : placeholders)
      for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1)) found.push_back({at, p});
    // Matches were gathered placeholder by placeholder; sorting on the offset puts them in reading
    // order from left to right.
    std::sort(found.begin(), found.end());
    for (const auto& [at, p] : found) left.push_back("row " + std::to_string(row) + " " + p);
  }
  return left;
}

host::Image preview(const ScreenView& view) {
  host::Image img = screen::render(view.cells);
  // The cell size comes from the rendered image, so the marks follow whatever font size render
  // uses. The depth divides here, so the view must hold a parsed screen.
  const int cw = img.width / screen::kWidth, ch = img.height / view.cells.depth;
  // Frames lie outside their cell, so for a cell at the screen's edge some pixels fall off the
  // image and are dropped here.
  auto red = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
    p[0] = 255, p[1] = 0, p[2] = 0;
  };
  for (const auto& m : view.marks) {
    const int y0 = m.row * ch, y1 = y0 + ch - 1;
    if (m.col < 0) {  // a row: tinted red
      for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < img.width; ++x) {
          // Halving each channel and adding 128 to red keeps the characters readable under the
          // tint: black turns to 128, 0, 0 and white to 255, 127, 127.
          uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
          p[0] = static_cast<uint8_t>(p[0] / 2 + 128), p[1] = static_cast<uint8_t>(p[1] / 2),
          p[2] = static_cast<uint8_t>(p[2] / 2);
        }
      continue;
    }
    // With cells 8 pixels wide, column 3 covers x 24 to 31, and the frame's sides are drawn at 22,
    // 23, 32 and 33, leaving the character itself uncovered.
    const int x0 = m.col * cw, x1 = x0 + cw - 1;
    for (int t = 0; t < 2; ++t) {  // a cell: framed two pixels wide, just outside it
      for (int x = x0 - 2; x <= x1 + 2; ++x) red(x, y0 - 1 - t), red(x, y1 + 1 + t);
      for (int y = y0 - 2; y <= y1 + 2; ++y) red(x0 - 1 - t, y), red(x1 + 1 + t, y);
    }
  }
  return img;
}

}  // namespace board
