/*
 * Makes a new board from a sample one: new_board assembles every file in memory, and
 * write_new_board puts the result on disk. Pages, settings and the two screens are made afresh
 * around the board's name, while the sample's other files go over byte for byte. The result
 * carries its files by name together with lines that tell the user what was made and what is left
 * to rewrite. Callers get a name from name_for_folder or check one with name_problem first, since
 * new_board does not run that check itself. Nothing touches the disk until the whole board has
 * been built, so a name that fits no design leaves no folder behind.
 */
#include "tools/board/new_board.h"

#include <algorithm>
#include <filesystem>

#include "assets/screens/design.h"
#include "assets/textscreen/screen_codec.h"
#include "host/intro_files.h"
#include "host/utf8.h"
#include "host/whole_file.h"
#include "music/kit.h"
#include "tools/board/folder.h"
#include "tools/board/package.h"
#include "tools/board/pages.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"

namespace board {
namespace fs = std::filesystem;
namespace {

// The files a new board gets of its own; every other file of the sample is
// copied.
constexpr const char* kOwnFiles[] = {"board.toml", "pages.txt", "start.ans", "end.ans"};

// Escapes only the quote and the backslash, so a"b becomes "a\"b" with its outer quotes. Control
// characters pass through as they are, which a TOML string does not allow; name_problem refuses
// them in a name.
std::string toml_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : std::string(1, c);
  return out + "\"";
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Only spaces are cut, at both ends. A row of nothing but spaces gives an empty string, and that
// case must be caught before substr, which throws on a start of npos.
std::string trimmed(const std::string& row) {
  const size_t a = row.find_first_not_of(' ');
  return a == std::string::npos ? "" : row.substr(a, row.find_last_not_of(' ') - a + 1);
}

// The start screen with the name as its logo, in the first way of writing
// it that keeps every rule of the start screen; what the way is called.
std::optional<std::pair<std::vector<uint8_t>, std::string>> start_with(const std::string& name) {
  const std::string cp = screen::cp437_from_utf8(name);
  // Block letters over all their water, over less of it, over none.
  const struct {
    screens::Logo style;
    int water;
    const char* called;
  } ways[] = {{screens::Logo::kBlockLetters, screens::kWaterRows, "in block letters"},
              {screens::Logo::kBlockLetters, 2, "in block letters"},
              {screens::Logo::kBlockLetters, 0, "in block letters"},
              {screens::Logo::kTwoLines, 0, "in block letters on two lines"},
              {screens::Logo::kPlain, 0, "in plain letters"}};
  // The order of the table is the order of preference: the first way that both draws and passes
  // the check wins. A failed check only means trying the next way, so its problems are dropped.
  for (const auto& way : ways) {
    const auto cells = screens::start_screen({cp, way.style, way.water});
    if (!cells) continue;
    std::vector<uint8_t> ans = screens::ans_of(*cells);
    Problems ignored;
    if (check_start_screen(ans, "start.ans", &ignored)) return std::pair{std::move(ans), std::string(way.called)};
  }
  return std::nullopt;
}

}  // namespace

// Gives a name that ends in the word BBS: words "NIGHT OWL" become "NIGHT OWL BBS", and "NIGHT
// BBS" stays as it is.
std::string name_for_folder(const std::string& folder) {
  fs::path p(folder);
  if (p.filename().empty()) p = p.parent_path();  // a path that ends in '/'
  std::string words = in_font(p.filename().string());
  std::replace_if(
      words.begin(), words.end(), [](char c) { return c == '!' || c == ',' || c == '.'; }, ' ');
  words = in_font(words);  // the spaces made one again
  if (words.empty()) words = "MY";
  const size_t last = words.rfind(' ');
  // With no space the whole text is the last word, so "BBS" alone is not doubled.
  if (words.substr(last == std::string::npos ? 0 : last + 1) == "BBS") return words.substr(0, kMaxNameBytes);
  // The 4 bytes held back are for " BBS", so a long name is cut before the suffix and not through
  // it.
  return words.substr(0, kMaxNameBytes - 4) + " BBS";
}

// The installed sample counts only if its board.toml is really a regular file; otherwise the path
// in LOADER_SAMPLE_BOARD is returned without a check.
std::string default_sample(const std::string& own_folder) {
  const fs::path installed = fs::path(host::find_data_file(own_folder, "sample/board.toml")).parent_path();
  std::error_code ec;
  return fs::is_regular_file(installed / "board.toml", ec) ? installed.string() : std::string(LOADER_SAMPLE_BOARD);
}

// Returns an empty string for a good name, else the reason. The limit counts bytes and not
// characters, so an accented letter, two bytes in UTF-8, uses up two.
std::string name_problem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxNameBytes)
    return "the name is " + std::to_string(name.size()) + " bytes long; at most " + std::to_string(kMaxNameBytes) +
           " fit";
  for (size_t i = 0; i < name.size();) {
    const auto ch = host::utf8_char_at(name, i);
    if (!ch) return "the name holds a byte that is not UTF-8 text";
    if (ch->code < 0x20 || ch->code == 0x7F) return "the name holds a control character (a tab or line break)";
    i += ch->bytes;
  }
  return {};
}

// Each return of nullopt comes with at least one problem added to the list.
std::optional<NewBoard> new_board(const std::string& name, const std::string& sample, Problems* problems) {
  const std::optional<Folder> folder = open_folder(sample);
  if (!folder) {
    problems->push_back(
        {sample, 0, 0, "not a folder: the board to start from is not there; give one with --sample DIR"});
    return std::nullopt;
  }
  // The caller's list may already hold problems, so only growth past this size counts as a failure
  // here. The loop reads on after a bad file, so one run reports them all.
  const size_t before = problems->size();
  NewBoard b;
  std::vector<std::string> copied;
  std::vector<std::string> rows;
  for (const std::string& file : entries(*folder)) {
    std::error_code ec;
    if (fs::is_directory(folder->real / file, ec)) continue;  // a board is its files
    if (file == "pages.txt") {
      if (auto text = read_file(*folder, file, screen::kMaxInputBytes, problems))
        rows = read_pages(std::string(text->begin(), text->end()), path_of(*folder, file), problems);
    } else if (std::find(std::begin(kOwnFiles), std::end(kOwnFiles), file) == std::end(kOwnFiles)) {
      if (auto bytes = read_file(*folder, file, music::kMaxModuleBytes, problems)) {
        b.files[file] = std::move(*bytes);
        copied.push_back(file);
      }
    }
  }
  // Said only when nothing else went wrong, as a pages.txt that failed to read has already put its
  // own problem in the list.
  if (rows.empty() && problems->size() == before)
    problems->push_back({path_of(*folder, "pages.txt"), 0, 0, "missing; the new board takes its pages from it"});
  if (problems->size() != before) return std::nullopt;

  // The credits: the sample's for what is still the sample's (the face, the
  // voice, the music), placeholders the kit refuses in a package for the
  // pages and screens, which are the board's own now.
  Problems ignored;
  // Settings that cannot be read do not stop the new board: each part then keeps its placeholder.
  const auto sample_settings = board_settings(*folder, &ignored);
  std::string credits =
      "\n# Who made each part of the board, and the terms it comes under; a board's\n"
      "# package carries them into its copyright file. Change a line when you\n"
      "# replace that part.\n[credits]\n";
  for (const std::string_view part : kCreditParts) {
    const bool own = part == "pages" || part == "screens";
    Credit c{kCreditPlaceholder, kLicencePlaceholder};
    if (!own && sample_settings)
      if (const auto given = sample_settings->credits.find(std::string(part)); given != sample_settings->credits.end())
        c = given->second;
    // The board's own parts as lines to fill in and uncomment: a build
    // goes without them, a package asks for them.
    const std::string lead = c.by == kCreditPlaceholder ? "# " : "";
    // The lead goes on both lines, so a part without a known maker has its name and licence
    // commented out together.
    credits += lead + std::string(part) + " = " + toml_string(c.by) + "\n" + lead + std::string(part) +
               "-licence = " + toml_string(c.licence) + "\n";
  }
  b.files["board.toml"] = bytes_of(
      "# The board this intro advertises. The window title reads \"NAME loader\".\nname = " + toml_string(name) + "\n" +
      credits);
  b.said.push_back("board.toml  name = " + toml_string(name) +
                   "; [credits] of the sample's face, voice and music, "
                   "and lines to fill in and uncomment for your pages and screens (a package needs them)");

  // The name on the first page, and on the last where the sample says where
  // it will see you.
  const std::array<std::string, 2> first = name_page(name);
  // The full stop needs one more place in the row. A first row one short of kRowChars still fits
  // with it; a full one falls back to "SEE YOU / SOON."
  const std::array<std::string, 2> last = first[0].size() < static_cast<size_t>(kRowChars)
                                              ? std::array<std::string, 2>{"SEE YOU ON", first[0] + "."}
                                              : std::array<std::string, 2>{"SEE YOU", "SOON."};
  std::copy(first.begin(), first.end(), rows.begin());
  std::copy(last.begin(), last.end(), rows.end() - 2);
  std::string pages;
  // Two rows make a page, and a blank line goes before each page but the first: rows A, B, C, D
  // come out as A, B, blank, C, D.
  for (size_t k = 0; k < rows.size(); ++k) pages += (k > 0 && k % 2 == 0 ? "\n" : "") + trimmed(rows[k]) + "\n";
  b.files["pages.txt"] = bytes_of(pages);
  b.said.push_back("pages.txt   page 1 reads " + first[0] + " / " + first[1] + " and page " + std::to_string(kPages) +
                   " " + last[0] + " / " + last[1] + "; pages 2 to " + std::to_string(kPages - 1) +
                   " are the sample's, its sysops, numbers, crew and greetings: rewrite them");

  const auto start = start_with(name);
  const std::string cp = screen::cp437_from_utf8(name);
  const screens::EndDesign end_design = screens::own_end(cp);
  const std::vector<uint8_t> end = screens::ans_of(screens::end_screen(end_design));
  // Stays empty when no start screen was found, because the end screen is then not checked; the
  // message below tells the two failures apart by that.
  Problems broken;
  if (!start || !check_end_screen(end, "end.ans", &broken)) {
    problems->push_back({"start.ans", 0, 0,
                         "the sample's designs do not take this name: " +
                             (broken.empty() ? std::string("no logo fits") : format(broken[0]))});
    return std::nullopt;
  }
  b.files["start.ans"] = start->first;
  b.said.push_back("start.ans   the name " + start->second + " as its logo, on the sample's design");
  b.files["end.ans"] = end;
  b.said.push_back(std::string("end.ans     the name ") +
                   (screens::fits_edge(cp) ? "in the panel's top edge and " : "in ") +
                   "the closing line, on the sample's drawing; each <...> marks what to write in its place (the "
                   "sysops, the phone numbers, files, nodes and hours, the boards you greet); the credits and the "
                   "drawing's signature are the sample's");

  std::string list;
  for (const std::string& file : copied) list += (list.empty() ? "" : " ") + file;
  if (!list.empty()) b.said.push_back(list + ": the sample's; put your own in their place");
  return b;
}

// Takes a folder that is missing or empty. On a failure it sets the error, removes what it had
// made and returns false.
bool write_new_board(const std::string& dir, const NewBoard& b, std::string* error) {
  std::error_code ec;
  const fs::path root(dir);
  // The link itself is looked at, so a dangling link counts as existing and is then refused as not
  // a folder.
  if (fs::exists(fs::symlink_status(root, ec))) {
    if (!fs::is_directory(root, ec)) {
      *error = dir + " exists and is not a folder; give a new folder";
      return false;
    }
    if (!fs::is_empty(root, ec) || ec) {
      *error = dir + " exists and is not empty; give a new folder";
      return false;
    }
  }
  // The folders made, innermost first, to take back on a failure.
  std::vector<fs::path> made;
  // This must run before the folders are created, while the missing ones can still be told apart.
  // For /a/b/c with only /a there, it lists /a/b/c and then /a/b. An empty folder the user already
  // had is not listed, so undo leaves it alone.
  for (fs::path p = fs::absolute(root, ec); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    made.push_back(p);
    // The root is its own parent, so without this stop the walk would not end.
    if (p == p.parent_path()) break;
  }
  std::vector<fs::path> written;
  // Files go before folders, since remove takes only an empty folder. It reuses ec, so an error
  // text must be built from ec before this is called.
  auto undo = [&] {
    for (const fs::path& f : written) fs::remove(f, ec);
    for (const fs::path& d : made) fs::remove(d, ec);  // only while empty
    return false;
  };
  // create_directories also returns false when the folder already exists; only a set ec makes that
  // a failure.
  if (!fs::create_directories(root, ec) && ec) {
    *error = "cannot make " + dir + ": " + ec.message();
    return undo();
  }
  for (const auto& [name, bytes] : b.files) {
    const fs::path file = root / name;
    if (!host::write_whole_file(file.string(), bytes, error)) return undo();
    written.push_back(file);
  }
  return true;
}

}  // namespace board
