// The board kit for the make page (make.html): the kit's own code, compiled
// to WebAssembly, over files the page puts into the module's memory file
// system. A board is a folder there, as on a disk; each call reads what it
// is given by path, writes what it makes into a folder it is given, and
// answers in JSON (valid until the next call), which web/make/kit.js reads.
//
//   kit_check(dir)                the problems and notes of read_board, and the
//                                 lines `loader-board check DIR` prints
//   kit_check_text(dir)           at once, the problems of the files typed and drawn
//                                 (board.toml, pages.txt, start.ans, end.ans) by the
//                                 checks read_board gives them
//   kit_make(dir, out)            checked, then the board's data into out: loader
//                                 (the program file for the page: the data block and
//                                 the tail), apocalyp.669, picture.raw, pal.bin,
//                                 frame.bin, made/*.png
//   kit_page(dir, site, out)      checked, then the board's page, as `loader-board
//                                 page DIR OUT --site SITE` writes it
//   kit_face(dir)                 the eye and mouth boxes board.toml gives or the kit
//                                 finds on face.png
//   kit_face_preview(dir, out)    the face alone made as the kit makes it, whatever
//                                 the board's other files: picture.raw, pal.bin and
//                                 frame.bin into out, with the face's notes and problems
//   kit_settings(dir)             board.toml's values as they stand, broken ones too,
//                                 each with its line, for the page's form
//   kit_module(path)              a module as the player takes it: its format and title
//   kit_screen(cells, depth)      a screen's cells (depth x 160 bytes) checked as
//                                 start.ans or end.ans: its problems and crunched size
//   kit_ans_cells(ans, depth, out)  an .ans file read as the kit reads it, its cells
//                                 into out
//   kit_cells_ans(cells, depth, out)  the cells written as an .ans file into out
//   kit_voice(wav, out)           a WAV shaped as the kit shapes the voice, the
//                                 8-bit sample into out
//   kit_png(rgb, width, height, out)  RGB pixels as a PNG file
#include <emscripten.h>
#include <toml++/toml.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/screens/design.h"
#include "assets/sound/mod_format.h"
#include "assets/sound/speech_module.h"
#include "assets/textscreen/screen_codec.h"
#include "assets/visual/visual_set.h"
#include "host/png_file.h"
#include "host/whole_file.h"
#include "tools/board/face_frames.h"
#include "tools/board/folder.h"
#include "tools/board/kit.h"
#include "tools/board/page.h"
#include "tools/board/pages.h"
#include "tools/board/program_file.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"

namespace {

namespace fs = std::filesystem;
using board::json_string;

// The answer of the last call.
std::string answer;

const char* answered(std::string json) {
  answer = std::move(json);
  return answer.c_str();
}

std::string json_int(int64_t v) { return std::to_string(v); }

std::string json_problem(const board::Problem& p) {
  return "{\"file\":" + json_string(p.file) + ",\"line\":" + json_int(p.line) + ",\"column\":" + json_int(p.column) +
         ",\"text\":" + json_string(board::printable(p.text)) + ",\"said\":" + json_string(board::format(p)) + "}";
}

std::string json_list(const board::Problems& list) {
  std::string out = "[";
  for (const auto& p : list) out += (out.size() > 1 ? "," : "") + json_problem(p);
  return out + "]";
}

std::string json_strings(const std::vector<std::string>& list) {
  std::string out = "[";
  for (const auto& s : list) out += (out.size() > 1 ? "," : "") + json_string(board::printable(s));
  return out + "]";
}

std::string json_box(const board::Box& b) {
  return "[" + json_int(b.x0 + 1) + "," + json_int(b.y0 + 1) + "," + json_int(b.x1 + 1) + "," + json_int(b.y1 + 1) +
         "]";
}

std::optional<std::vector<uint8_t>> read(const std::string& path, std::string* error) {
  return screen::read_file(path, error, int64_t{256} << 20);
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  return host::write_whole_file(path, bytes, error);
}

// A board read and checked, with what `loader-board check` prints of it.
struct Checked {
  std::optional<board::Board> board;
  board::Problems problems, notes;
  std::vector<std::string> lines;
};

// The lines as the command prints them: the notes, then the problems and
// their count; or the notes, then the line that the board is good.
Checked checked(const std::string& dir) {
  Checked c;
  c.board = board::read_board(dir, &c.problems, &c.notes);
  for (const auto& p : c.notes) c.lines.push_back(board::format(p));
  if (!c.board) {
    for (const auto& p : c.problems) c.lines.push_back(board::format(p));
    c.lines.push_back(board::printable("loader-board: " + std::to_string(c.problems.size()) +
                                       (c.problems.size() == 1 ? " problem in " : " problems in ") + dir));
  } else {
    c.lines.push_back(board::printable("loader-board: " + dir + " is a good board: " + board::summary(*c.board)));
  }
  return c;
}

std::string json_checked(const Checked& c, const std::string& more = "") {
  return "{\"good\":" + std::string(c.board ? "true" : "false") + ",\"problems\":" + json_list(c.problems) +
         ",\"notes\":" + json_list(c.notes) + ",\"lines\":" + json_strings(c.lines) +
         ",\"summary\":" + json_string(c.board ? board::printable(board::summary(*c.board)) : "") +
         ",\"name\":" + json_string(c.board ? c.board->name : "") + more + "}";
}

std::string json_error(const std::string& error) { return "{\"error\":" + json_string(board::printable(error)) + "}"; }

// The board's data, as loader-board makes a board from it; nullopt with the
// reason.
std::optional<std::map<std::string, std::vector<uint8_t>>> made_data(const board::Board& b, std::string* error) {
  // A voice given as text is spoken by the tools of a machine; the check
  // has said that the page has none.
  return board::make_data(b, "", error, true);
}

std::optional<screen::Cells> cells_from(const std::string& path, int depth, std::string* error) {
  auto bytes = read(path, error);
  if (!bytes) return std::nullopt;
  if (depth != board::kStartRows && depth != board::kEndRows) {
    *error = "a screen is 25 or 50 rows deep";
    return std::nullopt;
  }
  if (bytes->size() != static_cast<size_t>(depth) * screen::kRowBytes) {
    *error = "the cells of a screen of " + std::to_string(depth) + " rows are " +
             std::to_string(depth * screen::kRowBytes) + " bytes";
    return std::nullopt;
  }
  return screen::Cells{depth, std::move(*bytes)};
}

// A screen problem's text after the row and column it names ("row 16,
// column 10: ..."), which go to *row and *col (0 when not named).
std::string where_on_screen(const std::string& text, int* row, int* col) {
  size_t at = 0;
  auto number = [&](const char* word, int* n) {
    const size_t len = std::char_traits<char>::length(word);
    if (text.compare(at, len, word) != 0) return false;
    size_t end = at + len;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + len) return false;
    *n = std::stoi(text.substr(at + len, end - at - len));
    at = end;
    return true;
  };
  const bool named = number("row ", row) && (text.compare(at, 2, ", ") != 0 || (at += 2, number("column ", col))) &&
                     text.compare(at, 2, ": ") == 0;
  if (named) return text.substr(at + 2);
  *row = *col = 0;
  return text;
}

// Stand-ins for every file of a board but its face: pages, the two
// screens (the start screen's labels alone, blank ones else), a short tone
// as the voice and a module made of it, each one the kit takes.
std::map<std::string, std::vector<uint8_t>> stand_ins() {
  std::map<std::string, std::vector<uint8_t>> files;
  std::string pages;
  for (int p = 0; p < board::kPages; ++p) pages += "A\nA\n\n";
  files["pages.txt"].assign(pages.begin(), pages.end());
  screen::Cells start{board::kStartRows, std::vector<uint8_t>(board::kStartRows * screen::kRowBytes, 0)};
  for (size_t i = 0; i < start.bytes.size(); i += 2)
    start.bytes[i] = screen::kBlankChar, start.bytes[i + 1] = screen::kBlankAttr;
  screen::Cells end{board::kEndRows, std::vector<uint8_t>(board::kEndRows * screen::kRowBytes, 0)};
  for (size_t i = 0; i < end.bytes.size(); i += 2)
    end.bytes[i] = screen::kBlankChar, end.bytes[i + 1] = screen::kBlankAttr;
  for (const auto& [row, col, label] : {std::tuple{15, 35, "Sound Device"}, std::tuple{18, 34, "Computer Speed"}})
    for (int k = 0; label[k]; ++k) start.ch(col - 1 + k, row - 1) = static_cast<uint8_t>(label[k]);
  files["start.ans"] = screen::write_ans(start);
  files["end.ans"] = screen::write_ans(end);
  // Half a second of a tone, 8-bit at the speech's rate.
  const int n = board::kSpeechRate / 2;
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le(board::kSpeechRate, 4), le(board::kSpeechRate, 4), le(1, 2), le(8, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  le(n, 4);
  std::vector<int8_t> tone(n);
  for (int i = 0; i < n; ++i) {
    tone[i] = static_cast<int8_t>((i / 12) % 2 ? 60 : -60);
    wav.push_back(static_cast<uint8_t>(tone[i] + 128));
  }
  const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  files["speech.wav"] = wav;
  files["music.mod"] = sound::write_mod(sound::speech_module(tone));
  return files;
}

std::string toml_line(const toml::node& n) { return json_int(static_cast<int64_t>(n.source().begin.line)); }

// A box of board.toml as it stands: its four numbers when they are numbers.
std::string json_toml_box(const toml::node* n) {
  const toml::array* a = n ? n->as_array() : nullptr;
  if (a == nullptr || a->size() != 4) return "null";
  std::string out = "[";
  for (size_t k = 0; k < 4; ++k) {
    const auto v = (*a)[k].value<int64_t>();
    if (!v) return "null";
    out += (k ? "," : "") + json_int(*v);
  }
  return out + "]";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kit_check(const char* dir) { return answered(json_checked(checked(dir))); }

EMSCRIPTEN_KEEPALIVE const char* kit_check_text(const char* dir) {
  // Each file by the check read_board reads it with, the same words; the
  // face, the voice and the music wait for the whole check.
  const auto folder = board::open_folder(dir);
  if (!folder) return answered(json_error(std::string(dir) + ": not a folder"));
  board::Problems problems;
  auto file = [&](const char* name) -> std::optional<std::vector<uint8_t>> {
    if (!board::present(*folder, name)) return std::nullopt;
    return board::read_file(*folder, name, screen::kMaxInputBytes, &problems);
  };
  if (auto t = file("board.toml"))
    board::read_settings(std::string(t->begin(), t->end()), board::path_of(*folder, "board.toml"), &problems);
  if (auto t = file("pages.txt"))
    board::read_pages(std::string(t->begin(), t->end()), board::path_of(*folder, "pages.txt"), &problems);
  if (auto t = file("start.ans")) board::check_start_screen(*t, board::path_of(*folder, "start.ans"), &problems);
  if (auto t = file("end.ans")) board::check_end_screen(*t, board::path_of(*folder, "end.ans"), &problems);
  return answered("{\"problems\":" + json_list(problems) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_make(const char* dir, const char* out) {
  const Checked c = checked(dir);
  if (!c.board) return answered(json_checked(c));
  std::string error;
  const auto data = made_data(*c.board, &error);
  if (!data) return answered(json_error(error));
  std::map<std::string, std::vector<uint8_t>> files;
  files["loader"] = board::program_file({}, data->at("block.bin"), data->at("picture.raw"), data->at("speech.mod"));
  for (const auto& [name, bytes] : *data)
    if (name == "apocalyp.669" || name == "picture.raw" || name == "pal.bin" || name == "frame.bin" ||
        name.starts_with(std::string(board::kMadeFolder) + "/"))
      files[name] = bytes;
  std::error_code ec;
  fs::remove_all(out, ec);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (!write(std::string(out) + "/" + name, bytes, &error)) return answered(json_error(error));
    names.push_back(name);
  }
  return answered(json_checked(c, ",\"files\":" + json_strings(names)));
}

EMSCRIPTEN_KEEPALIVE const char* kit_page(const char* dir, const char* site, const char* out) {
  const Checked c = checked(dir);
  if (!c.board) return answered(json_checked(c));
  std::string error;
  const auto data = made_data(*c.board, &error);
  if (!data) return answered(json_error(error));
  const auto files = board::page_files(*data, c.board->name + " loader", site, &error);
  std::error_code ec;
  fs::remove_all(out, ec);
  if (!files || !board::write_page(out, *files, &error)) return answered(json_error(error));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : *files) names.push_back(name);
  return answered(json_checked(c, ",\"files\":" + json_strings(names)));
}

EMSCRIPTEN_KEEPALIVE const char* kit_face(const char* dir) {
  // As read_board takes them: the boxes board.toml gives, else the ones
  // found on face.png.
  board::Problems problems;
  const auto folder = board::open_folder(dir);
  if (!folder) return answered(json_error(std::string(dir) + ": not a folder"));
  board::Settings settings;
  bool read_toml = false;
  if (board::present(*folder, "board.toml"))
    if (auto t = board::read_file(*folder, "board.toml", screen::kMaxInputBytes, &problems))
      if (auto s = board::read_settings(std::string(t->begin(), t->end()), "board.toml", &problems))
        settings = *s, read_toml = true;
  std::optional<visual::PngPicture> face;
  if (board::present(*folder, "face.png"))
    if (auto bytes = board::read_file(*folder, "face.png", screen::kMaxInputBytes, &problems)) {
      std::string error;
      face = visual::decode_png(*bytes, &error);
      if (face && (face->width != 320 || face->height != 200)) face.reset();
    }
  std::optional<std::array<board::Box, 2>> eyes = settings.eyes;
  std::optional<board::Box> mouth = settings.mouth;
  const bool eyes_given = eyes.has_value(), mouth_given = mouth.has_value();
  if (!eyes && face) eyes = board::find_eyes(*face);
  if (!mouth && face) mouth = board::find_mouth(*face);
  return answered(
      "{\"eyes\":" + (eyes ? "[" + json_box((*eyes)[0]) + "," + json_box((*eyes)[1]) + "]" : "null") +
      ",\"mouth\":" + (mouth ? json_box(*mouth) : "null") + ",\"eyesGiven\":" + (eyes_given ? "true" : "false") +
      ",\"mouthGiven\":" + (mouth_given ? "true" : "false") + ",\"settingsRead\":" + (read_toml ? "true" : "false") +
      ",\"eyesInside\":" + json_box(board::kEyeInside) + ",\"mouthInside\":" + json_box(board::kMouthInside) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_face_preview(const char* dir, const char* out) {
  // The board's face pictures and the boxes its board.toml gives, beside
  // stand-ins for its other files: read as any board, so the face is made as
  // read_board makes it, and its notes and problems are the kit's.
  const auto folder = board::open_folder(dir);
  if (!folder) return answered(json_error(std::string(dir) + ": not a folder"));
  const std::string scratch = std::string(out) + ".board";
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  std::string error;
  for (const auto& [name, bytes] : stand_ins())
    if (!write(scratch + "/" + name, bytes, &error)) return answered(json_error(error));
  board::Problems ignored;
  for (const char* name : visual::kFacePictureNames)
    if (board::present(*folder, name))
      if (auto bytes = board::read_file(*folder, name, screen::kMaxInputBytes, &ignored))
        if (!write(scratch + "/" + name, *bytes, &error)) return answered(json_error(error));
  std::string toml = "name = \"A\"\n";
  if (board::present(*folder, "board.toml"))
    if (auto t = board::read_file(*folder, "board.toml", screen::kMaxInputBytes, &ignored))
      if (auto s = board::read_settings(std::string(t->begin(), t->end()), "board.toml", &ignored)) {
        auto box = [](const board::Box& b) {
          return "[" + std::to_string(b.x0 + 1) + ", " + std::to_string(b.y0 + 1) + ", " + std::to_string(b.x1 + 1) +
                 ", " + std::to_string(b.y1 + 1) + "]";
        };
        if (s->eyes) toml += "eyes = [" + box((*s->eyes)[0]) + ", " + box((*s->eyes)[1]) + "]\n";
        if (s->mouth) toml += "mouth = " + box(*s->mouth) + "\n";
      }
  if (!write(scratch + "/board.toml", std::vector<uint8_t>(toml.begin(), toml.end()), &error))
    return answered(json_error(error));
  board::Problems problems, notes;
  const auto b = board::read_board(scratch, &problems, &notes);
  // What is said of the stand-ins' folder is said of the board's.
  auto of_board = [&](board::Problems list) {
    for (auto& p : list)
      if (p.file.starts_with(scratch)) p.file = std::string(dir) + p.file.substr(scratch.size());
    return list;
  };
  std::vector<std::string> names;
  if (b) {
    fs::remove_all(out, ec);
    for (const auto& [name, bytes] : std::map<std::string, const std::vector<uint8_t>*>{
             {"picture.raw", &b->picture}, {"pal.bin", &b->pal}, {"frame.bin", &b->frame}}) {
      if (!write(std::string(out) + "/" + name, *bytes, &error)) return answered(json_error(error));
      names.push_back(name);
    }
  }
  fs::remove_all(scratch, ec);
  return answered("{\"good\":" + std::string(b ? "true" : "false") + ",\"problems\":" + json_list(of_board(problems)) +
                  ",\"notes\":" + json_list(of_board(notes)) + ",\"from\":" + json_string(b ? b->face_from : "") +
                  ",\"files\":" + json_strings(names) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_settings(const char* dir) {
  std::string error;
  const auto text = read(std::string(dir) + "/board.toml", &error);
  if (!text) return answered("{\"missing\":true}");
  toml::table t;
  try {
    t = toml::parse(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                    std::string_view("board.toml"));
  } catch (const toml::parse_error& e) {
    return answered("{\"parsed\":false,\"line\":" + json_int(static_cast<int64_t>(e.source().begin.line)) + "}");
  }
  std::string out = "{\"parsed\":true,\"lines\":{";
  bool first = true;
  auto line = [&](const std::string& key, const toml::node& n) {
    out += std::string(first ? "" : ",") + json_string(key) + ":" + toml_line(n);
    first = false;
  };
  std::string values;
  for (const auto& [key, node] : t) {
    const std::string k(key.str());
    line(k, node);
    if (const auto* v = node.as_string()) values += "," + json_string(k) + ":" + json_string(v->get());
  }
  if (const toml::table* credits = t["credits"].as_table())
    for (const auto& [key, node] : *credits) {
      const std::string k = "credits." + std::string(key.str());
      line(k, node);
      if (const auto* v = node.as_string()) values += "," + json_string(k) + ":" + json_string(v->get());
    }
  out += "},\"values\":{\"_\":0" + values + "}";
  const toml::array* eyes = t["eyes"].as_array();
  out += ",\"eyes\":" +
         (eyes && eyes->size() == 2 && json_toml_box(eyes->get(0)) != "null" && json_toml_box(eyes->get(1)) != "null"
              ? "[" + json_toml_box(eyes->get(0)) + "," + json_toml_box(eyes->get(1)) + "]"
              : std::string("null"));
  out += ",\"mouth\":" + json_toml_box(t.get("mouth"));
  out += ",\"hasCredits\":" + std::string(t.contains("credits") ? "true" : "false") + "}";
  return answered(out);
}

EMSCRIPTEN_KEEPALIVE const char* kit_module(const char* path) {
  std::string error;
  const auto bytes = read(path, &error);
  if (!bytes) return answered(json_error(error));
  xmp_test_info info{};
  if (xmp_test_module_from_memory(bytes->data(), static_cast<long>(bytes->size()), &info) != 0)
    return answered("{\"ok\":false}");
  return answered("{\"ok\":true,\"title\":" + json_string(board::printable(info.name)) +
                  ",\"format\":" + json_string(board::printable(info.type)) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_screen(const char* path, int depth) {
  std::string error;
  const auto cells = cells_from(path, depth, &error);
  if (!cells) return answered(json_error(error));
  const bool start = depth == board::kStartRows;
  const std::vector<uint8_t> ans = screen::write_ans(*cells);
  board::Problems problems;
  if (start) board::check_start_screen(ans, "start.ans", &problems);
  else board::check_end_screen(ans, "end.ans", &problems);
  // The rows the kit crunches and the bytes that fit, as it counts them.
  const int rows = start ? board::kStartDrawnRows : board::kEndRows;
  const size_t bytes = screen::crunch(*cells, rows).size();
  int drawn = 0;
  for (int row = 0; row < depth; ++row)
    for (int col = 0; col < screen::kWidth; ++col)
      if (!screen::shows_nothing(*cells, col, row)) drawn = row + 1;
  std::string list = "[";
  for (const auto& p : problems) {
    int row = 0, col = 0;
    const std::string text = where_on_screen(p.text, &row, &col);
    list += std::string(list.size() > 1 ? "," : "") + "{\"row\":" + json_int(row) + ",\"col\":" + json_int(col) +
            ",\"text\":" + json_string(board::printable(text)) + ",\"said\":" + json_string(board::format(p)) + "}";
  }
  list += "]";
  return answered("{\"bytes\":" + json_int(static_cast<int64_t>(bytes)) + ",\"limit\":" +
                  json_int(start ? board::kStartBlockBytes : board::kEndBlockBytes) + ",\"rows\":" + json_int(drawn) +
                  ",\"rowsLimit\":" + json_int(start ? board::kStartDrawnRows - 1 : board::kEndRows) +
                  ",\"problems\":" + list + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_ans_cells(const char* path, int depth, const char* out) {
  std::string error;
  const auto bytes = read(path, &error);
  if (!bytes) return answered(json_error(error));
  screen::AnsReport report;
  auto cells = screen::parse_ans(*bytes, depth, &error, &report);
  bool cut = false;
  if (!cells) {
    // A screen longer than the page's: its rows that fit, and the word why.
    screen::AnsReport rest;
    rest.drop_below = true;
    cells = screen::parse_ans(*bytes, depth, &error, &rest);
    cut = cells.has_value();
    if (!cells) return answered(json_error(error));
  }
  if (!write(out, cells->bytes, &error)) return answered(json_error(error));
  return answered("{\"cut\":" + std::string(cut ? "true" : "false") +
                  ",\"wrappedBreaks\":" + json_int(static_cast<int64_t>(report.wrapped_breaks.size())) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_cells_ans(const char* path, int depth, const char* out) {
  std::string error;
  const auto cells = cells_from(path, depth, &error);
  if (!cells || !write(out, screen::write_ans(*cells), &error)) return answered(json_error(error));
  return answered("{}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_voice(const char* path, const char* out) {
  std::string error;
  const auto bytes = read(path, &error);
  if (!bytes) return answered(json_error(error));
  board::Problems problems;
  const std::vector<int8_t> sample = board::speech_from_wav(*bytes, "speech.wav", &problems);
  if (!write(out, std::vector<uint8_t>(sample.begin(), sample.end()), &error)) return answered(json_error(error));
  return answered("{\"ok\":" + std::string(problems.empty() ? "true" : "false") +
                  ",\"problems\":" + json_list(problems) + ",\"rate\":" + json_int(board::kSpeechRate) +
                  ",\"samples\":" + json_int(static_cast<int64_t>(sample.size())) +
                  ",\"limitSamples\":" + json_int(board::kSpeechSamples) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* kit_png(const char* path, int width, int height, const char* out) {
  std::string error;
  auto rgb = read(path, &error);
  if (!rgb) return answered(json_error(error));
  if (width <= 0 || height <= 0 || rgb->size() != static_cast<size_t>(width) * height * 3)
    return answered(json_error("the pixels are not width x height x 3 bytes"));
  std::vector<uint8_t> png;
  if (!host::encode_png(host::Image{width, height, std::move(*rgb)}, &png, &error) || !write(out, png, &error))
    return answered(json_error(error));
  return answered("{}");
}

}  // extern "C"
