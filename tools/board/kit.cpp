#include "tools/board/kit.h"

#include <xmp.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "assets/sound/mod_format.h"
#include "assets/sound/speech_module.h"
#include "assets/textscreen/screen_codec.h"
#include "music/kit.h"
#include "tools/board/face.h"
#include "tools/board/face_frames.h"
#include "tools/board/folder.h"
#include "tools/board/pages.h"
#include "tools/board/program_file.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"

namespace board {
namespace fs = std::filesystem;
namespace {

constexpr const char* kModuleKinds[] = {"669", "mod", "s3m", "xm", "it"};
// The text files and pictures are small; a module may be as large as the
// program's music kit takes.
constexpr int64_t kMaxFileBytes = screen::kMaxInputBytes;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<std::vector<uint8_t>> read_needed(const Folder& f, const std::string& name, Problems* problems) {
  if (!present(f, name)) {
    problems->push_back(
        {path_of(f, name), 0, 0, "missing; every board has one (loader-board new DIR starts a board of its own)"});
    return std::nullopt;
  }
  return read_file(f, name, kMaxFileBytes, problems);
}

std::string columns_and_rows(const std::vector<Box>& boxes) {
  std::string cols;
  for (size_t k = 0; k < boxes.size(); ++k)
    cols += (k == 0 ? "" : " and ") + std::to_string(boxes[k].x0 + 1) + " to " + std::to_string(boxes[k].x1 + 1);
  int y0 = boxes[0].y0, y1 = boxes[0].y1;
  for (const Box& b : boxes) y0 = std::min(y0, b.y0), y1 = std::max(y1, b.y1);
  return "columns " + cols + ", rows " + std::to_string(y0 + 1) + " to " + std::to_string(y1 + 1);
}

std::string toml_box(const Box& b) {
  return "[" + std::to_string(b.x0 + 1) + ", " + std::to_string(b.y0 + 1) + ", " + std::to_string(b.x1 + 1) + ", " +
         std::to_string(b.y1 + 1) + "]";
}

// One picture of the face, checked for its size; nothing with a problem.
std::optional<visual::PngPicture> read_picture(const Folder& f, const std::string& name, Problems* problems) {
  auto bytes = read_file(f, name, kMaxFileBytes, problems);
  if (!bytes) return std::nullopt;
  std::string error;
  auto pic = visual::decode_png(*bytes, &error);
  if (!pic) {
    problems->push_back({path_of(f, name), 0, 0, error});
    return std::nullopt;
  }
  if (pic->width != 320 || pic->height != 200) {
    const std::string path = shell_quoted(path_of(f, name));
    problems->push_back({path_of(f, name), 0, 0,
                         "the picture is " + std::to_string(pic->width) + " x " + std::to_string(pic->height) +
                             " pixels; the face is 320 x 200 (shown at 4:3, as a 640 x 480 photo is): scale it with "
                             "convert " +
                             path + " -resize '320x200!' " + path + " (apt-get install imagemagick)"});
    return std::nullopt;
  }
  return pic;
}

// The face: the generator's when the folder has no pictures; else face.png,
// and each of the four changed pictures as the sysop drew it or, when it is
// not there, made from face.png with the eyes and mouth where board.toml says
// or where they are found.
void read_face(const Folder& f, const Settings& settings, Board* b, Problems* problems, Problems* notes) {
  const auto& names = visual::kFacePictureNames;
  const bool any = std::any_of(std::begin(names), std::end(names), [&](const char* n) { return present(f, n); });
  if (!any) {  // the generator's face
    const visual::VisualSet s = visual::make_visual_set();
    b->picture = s.picture, b->pal = s.pal, b->frame = s.frame, b->font = s.font;
    b->face_from = "the sample's face";
    return;
  }
  if (!present(f, names[0])) {
    problems->push_back({path_of(f, names[0]), 0, 0,
                         "missing; eyes-half.png, eyes-closed.png, mouth-half.png and mouth-open.png are face.png "
                         "changed, so an own face starts with face.png"});
    return;
  }
  FacePngs pics;
  bool ok = true, made[5] = {};
  for (int k = 0; k < 5; ++k) {
    if (k > 0 && !present(f, names[k])) {
      made[k] = true;
      continue;
    }
    if (auto pic = read_picture(f, names[k], problems)) pics[k] = std::move(*pic);
    else ok = false;
  }
  if (!ok) return;
  const std::string face = path_of(f, names[0]);
  const bool make_eyes = made[visual::kEyesHalf] || made[visual::kEyesClosed];
  const bool make_mouth = made[visual::kMouthHalf] || made[visual::kMouthOpen];
  std::optional<std::array<Box, 2>> eyes = settings.eyes;
  std::optional<Box> mouth = settings.mouth;
  if (make_eyes && !eyes && !(eyes = find_eyes(pics[0]))) {
    problems->push_back({face, 0, 0,
                         "cannot find the eyes within " + columns_and_rows({kEyeInside}) +
                             " to make eyes-half.png and eyes-closed.png: give them in board.toml as eyes = "
                             "[[left, top, right, bottom], [left, top, right, bottom]] (columns and rows from 1), or "
                             "draw the two pictures"});
    ok = false;
  }
  if (make_mouth && !mouth && !(mouth = find_mouth(pics[0]))) {
    problems->push_back({face, 0, 0,
                         "cannot find the mouth within " + columns_and_rows({kMouthInside}) +
                             " to make mouth-half.png and mouth-open.png: give it in board.toml as mouth = "
                             "[left, top, right, bottom] (columns and rows from 1), or draw the two pictures"});
    ok = false;
  }
  if (!ok) return;
  auto say_made = [&](int first, int second, const std::string& what, const std::string& where, bool given,
                      const std::string& key) {
    std::string list;
    for (int k : {first, second})
      if (made[k]) list += std::string(list.empty() ? "" : " and ") + names[k];
    notes->push_back({face, 0, 0,
                      "made " + list + " from it, with the " + what + (given ? " board.toml gives at " : " found at ") +
                          where + (given ? "" : "; to move them, give " + key + " in board.toml") +
                          ", or draw your own"});
  };
  if (make_eyes) {
    if (made[visual::kEyesHalf]) pics[visual::kEyesHalf] = lower_lids(pics[0], *eyes, 0.5);
    if (made[visual::kEyesClosed]) pics[visual::kEyesClosed] = lower_lids(pics[0], *eyes, 1.0);
    say_made(visual::kEyesHalf, visual::kEyesClosed, "eyes", columns_and_rows({(*eyes)[0], (*eyes)[1]}),
             settings.eyes.has_value(), "eyes = [" + toml_box((*eyes)[0]) + ", " + toml_box((*eyes)[1]) + "]");
  }
  if (make_mouth) {
    if (made[visual::kMouthHalf]) pics[visual::kMouthHalf] = part_lips(pics[0], *mouth, 0.5);
    if (made[visual::kMouthOpen]) pics[visual::kMouthOpen] = part_lips(pics[0], *mouth, 1.0);
    say_made(visual::kMouthHalf, visual::kMouthOpen, "mouth", columns_and_rows({*mouth}), settings.mouth.has_value(),
             "mouth = " + toml_box(*mouth));
  }
  if ((settings.eyes && !make_eyes) || (settings.mouth && !make_mouth))
    notes->push_back(
        {path_of(f, "board.toml"), 0, 0,
         "warning: the eyes or mouth given here are not used: the pictures they would make are all drawn"});
  for (int k = 1; k < 5; ++k) {
    if (made[k]) continue;
    const std::string stray = stray_change(pics, k);
    if (!stray.empty()) notes->push_back({path_of(f, names[k]), 0, 0, "warning: " + stray});
  }
  const visual::VisualSet s = face_from_pictures(pics);
  b->picture = s.picture, b->pal = s.pal, b->frame = s.frame, b->font = s.font;
  const bool any_made = std::any_of(std::begin(made), std::end(made), [](bool m) { return m; });
  b->face_from = any_made ? "its own face (pictures made)" : "its own face";
  if (any_made)
    for (int k = 0; k < 5; ++k) b->made[k] = made[k], b->touch_up[k] = s.screens[k];
}

bool have_tool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

std::vector<std::string> missing_speech_tools() {
  std::vector<std::string> missing;
  // festival's voice speaks it, or espeak-ng where festival is missing; sox shapes it.
  if (!have_tool("text2wave") && !have_tool("espeak-ng"))
    missing.push_back("festival (apt-get install festival festvox-us-slt-hts) or espeak-ng");
  if (!have_tool("sox")) missing.push_back("sox (apt-get install sox)");
  return missing;
}

namespace {

void read_voice(const Folder& f, Board* b, Problems* problems) {
  const bool has_wav = present(f, "speech.wav"), has_txt = present(f, "speech.txt");
  if (has_wav && has_txt) {
    problems->push_back({f.dir.string(), 0, 0, "both speech.wav and speech.txt; keep the one the voice comes from"});
  } else if (has_wav) {
    if (auto bytes = read_file(f, "speech.wav", kMaxFileBytes, problems))
      b->speech = speech_from_wav(*bytes, path_of(f, "speech.wav"), problems);
    b->voice_from = "voice from speech.wav";
  } else if (has_txt) {
    auto bytes = read_file(f, "speech.txt", kMaxFileBytes, problems);
    if (!bytes) return;
    const std::string txt = path_of(f, "speech.txt");
    if (std::all_of(bytes->begin(), bytes->end(),
                    [](uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }))
      problems->push_back({txt, 0, 0, "no words to speak"});
    for (const std::string& tool : missing_speech_tools())
      problems->push_back({txt, 0, 0, "speaking the text needs " + tool + ", or give speech.wav instead"});
    b->speech_text = txt;
    b->voice_from = "voice spoken from speech.txt";
  } else {
    problems->push_back(
        {f.dir.string(), 0, 0, "no voice: give speech.wav (a recording) or speech.txt (words to speak)"});
  }
}

void read_music(const Folder& f, Board* b, Problems* problems) {
  std::vector<std::string> found, modules;
  for (const std::string& name : entries(f)) {
    const fs::path p(name);
    const std::string ext = p.has_extension() ? lower(p.extension().string().substr(1)) : "";
    if (p.stem() == "music" && p.has_extension()) found.push_back(name);
    else if (std::find(std::begin(kModuleKinds), std::end(kModuleKinds), ext) != std::end(kModuleKinds))
      modules.push_back(name);
  }
  if (found.empty()) {
    std::string text = "no music: give one module, music.669, .mod, .s3m, .xm or .it";
    if (modules.size() == 1) {
      const std::string ext = fs::path(modules[0]).extension().string();
      text = "no music: the kit takes the module only under the name music" + ext + ", and " + modules[0] +
             " is named otherwise; rename it: mv " + shell_quoted(path_of(f, modules[0])) + " " +
             shell_quoted(path_of(f, "music" + ext));
    } else if (modules.size() > 1) {
      std::string names;
      for (const auto& m : modules) names += " " + m;
      text = "no music: the kit takes one module named music.669, .mod, .s3m, .xm or .it; the folder holds" + names +
             ": rename the one to play (music.xm for an .xm) and move the others out";
    }
    problems->push_back({f.dir.string(), 0, 0, text});
    return;
  }
  if (found.size() > 1) {
    std::string names;
    for (const auto& n : found) names += " " + n;
    problems->push_back({f.dir.string(), 0, 0, "more than one music file:" + names + "; keep one"});
    return;
  }
  const std::string& name = found[0];
  const std::string ext = lower(fs::path(name).extension().string().substr(1));  // music.MOD too
  if (std::find(std::begin(kModuleKinds), std::end(kModuleKinds), ext) == std::end(kModuleKinds)) {
    problems->push_back(
        {path_of(f, name), 0, 0, "." + ext + " is not a module kind the kit takes (.669 .mod .s3m .xm .it)"});
    return;
  }
  auto bytes = read_file(f, name, music::kMaxModuleBytes, problems);
  if (!bytes) return;
  xmp_test_info info;
  if (xmp_test_module_from_memory(bytes->data(), static_cast<long>(bytes->size()), &info) != 0) {
    problems->push_back({path_of(f, name), 0, 0, "the player does not recognise this file as a module"});
    return;
  }
  b->music = std::move(*bytes);
  b->music_from = "music from " + name;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Runs `script TEXT OUT` with its errors on our stderr and what it says on
// our stderr too, or nowhere when quiet; its exit code, or -1.
int run_script(const std::string& script, const std::string& text, const std::string& out, bool quiet) {
  const int null = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  const pid_t pid = fork();
  if (pid < 0) {
    if (null >= 0) ::close(null);
    return -1;
  }
  if (pid == 0) {
    dup2(null >= 0 ? null : 2, 1);
    execl(script.c_str(), script.c_str(), text.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (null >= 0) ::close(null);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<Board> read_board(const std::string& dir_name, Problems* problems, Problems* notes, ScreenViews* views) {
  const std::optional<Folder> folder = open_folder(dir_name);
  if (!folder) {
    problems->push_back({dir_name, 0, 0, "not a folder"});
    return std::nullopt;
  }
  const Folder& f = *folder;
  Problems dropped;
  if (notes == nullptr) notes = &dropped;
  const size_t before = problems->size();
  Board b;
  Settings settings;
  if (auto t = read_needed(f, "board.toml", problems)) {
    const std::string text(t->begin(), t->end());
    if (auto s = read_settings(text, path_of(f, "board.toml"), problems)) settings = *s, b.name = s->name;
  }
  if (auto t = read_needed(f, "pages.txt", problems))
    b.rows = read_pages(std::string(t->begin(), t->end()), path_of(f, "pages.txt"), problems);
  ScreenViews seen;
  if (auto t = read_needed(f, "start.ans", problems)) {
    ScreenView v;
    if (check_start_screen(*t, path_of(f, "start.ans"), problems, &v)) b.start_ans = *t;
    if (!v.cells.bytes.empty()) seen.start = std::move(v);
  }
  if (auto t = read_needed(f, "end.ans", problems)) {
    ScreenView v;
    if (check_end_screen(*t, path_of(f, "end.ans"), problems, &v)) b.end_ans = *t;
    const auto left = v.cells.bytes.empty() ? std::vector<std::string>{} : placeholders_left(v.cells);
    if (!left.empty()) {
      std::string list;
      for (const std::string& p : left) list += (list.empty() ? "" : ", ") + p;
      notes->push_back({path_of(f, "end.ans"), 0, 0,
                        "warning: " + std::to_string(left.size()) + " placeholder" + (left.size() == 1 ? "" : "s") +
                            " of loader-board new left (" + list +
                            "): write the board's own in their place, each row as long as before"});
    }
    if (!v.cells.bytes.empty()) seen.end = std::move(v);
  }
  if (views) *views = std::move(seen);
  read_face(f, settings, &b, problems, notes);
  read_voice(f, &b, problems);
  read_music(f, &b, problems);
  if (problems->size() != before) return std::nullopt;
  return b;
}

std::string summary(const Board& b) {
  return "\"" + b.name + " loader\", " + std::to_string(b.rows.size() / 2) + " pages, " + b.face_from + ", " +
         b.voice_from + ", " + b.music_from;
}

std::optional<std::map<std::string, std::vector<uint8_t>>> make_data(const Board& b, const std::string& speech_script,
                                                                     std::string* error, bool quiet) {
  std::map<std::string, std::vector<uint8_t>> out;
  out["picture.raw"] = b.picture;
  out["pal.bin"] = b.pal;
  out["frame.bin"] = b.frame;
  out["font.bin"] = b.font;
  std::string texte;
  for (const std::string& r : b.rows) texte += r + "\n";
  out["texte.txt"] = bytes_of(texte);
  out["start.ans"] = b.start_ans;
  out["end.ans"] = b.end_ans;
  std::vector<int8_t> speech = b.speech;
  if (!b.speech_text.empty()) {
    // The script writes a padded 8-bit signed sample at the module's rate.
    char tmpl[] = "/tmp/board_speechXXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
      *error = "cannot make a temporary file for the speech";
      return std::nullopt;
    }
    close(fd);
    const int rc = run_script(speech_script, b.speech_text, tmpl, quiet);
    std::string ignored;
    auto raw = rc == 0 ? screen::read_file(tmpl, &ignored) : std::nullopt;
    unlink(tmpl);
    if (!raw) {
      *error = b.speech_text + ": speaking the text failed";
      return std::nullopt;
    }
    speech.assign(raw->begin(), raw->end());
  }
  speech.resize(sound::kSpeechSampleBytes, 0);
  out["speech.raw"].assign(speech.begin(), speech.end());
  out["speech.mod"] = sound::write_mod(sound::speech_module(speech));
  out["apocalyp.669"] = b.music;
  for (int k = 0; k < 5; ++k) {
    if (b.touch_up[k].empty()) continue;
    auto png = visual::encode_indexed_png(visual::kScreenW, visual::kScreenH, b.touch_up[k], b.pal, error);
    if (!png) return std::nullopt;
    out[std::string(kMadeFolder) + "/" + visual::kFacePictureNames[k]] = std::move(*png);
  }
  out["block.bin"] = data_block(b);
  out["window_title.h"] =
      bytes_of("// Made by the board kit from board.toml; do not edit.\n#define LOADER_WINDOW_TITLE " +
               title_literal(b.name) + "\n");
  return out;
}

}  // namespace board
