#include "tools/board/kit.h"

#include <xmp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "assets/sound/mod_format.h"
#include "assets/sound/speech_module.h"
#include "tools/board/face.h"
#include "tools/board/pages.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"
#include "tools/screen/screen_codec.h"

namespace board {
namespace fs = std::filesystem;
namespace {

constexpr const char* kModuleKinds[] = {"669", "mod", "s3m", "xm", "it"};

std::optional<std::vector<uint8_t>> read(const fs::path& p, Problems* problems) {
  std::string error;
  auto data = screen::read_file(p.string(), &error);
  if (!data) problems->push_back({p.string(), 0, 0, error});
  return data;
}

std::optional<std::vector<uint8_t>> read_needed(const fs::path& p, Problems* problems) {
  if (!fs::exists(p)) {
    problems->push_back({p.string(), 0, 0, "missing; every board has one (scripts/new-board.sh starts from the sample)"});
    return std::nullopt;
  }
  return read(p, problems);
}

void read_face(const fs::path& dir, Board* b, Problems* problems) {
  const bool any = std::any_of(std::begin(visual::kFacePictureNames), std::end(visual::kFacePictureNames),
                               [&](const char* n) { return fs::exists(dir / n); });
  if (!any) {  // the generator's face
    const visual::VisualSet s = visual::make_visual_set();
    b->picture = s.picture, b->pal = s.pal, b->frame = s.frame, b->font = s.font;
    return;
  }
  FacePngs pics;
  bool ok = true;
  for (int k = 0; k < 5; ++k) {
    const fs::path p = dir / visual::kFacePictureNames[k];
    if (!fs::exists(p)) {
      problems->push_back({p.string(), 0, 0, std::string("missing; an own face needs all five pictures (") +
                                                 "face.png, eyes-half.png, eyes-closed.png, mouth-half.png, mouth-open.png)"});
      ok = false;
      continue;
    }
    std::string error;
    auto pic = visual::read_png(p.string(), &error);
    if (!pic) {
      problems->push_back({p.string(), 0, 0, error});
      ok = false;
    } else if (pic->width != 320 || pic->height != 200) {
      problems->push_back({p.string(), 0, 0,
                           "the picture is " + std::to_string(pic->width) + " x " + std::to_string(pic->height) +
                               " pixels; the face is 320 x 200"});
      ok = false;
    } else {
      pics[k] = std::move(*pic);
    }
  }
  if (!ok) return;
  for (int k = 1; k < 5; ++k) {
    const std::string stray = stray_change(pics, k);
    if (!stray.empty())
      std::fprintf(stderr, "%s\n", format({(dir / visual::kFacePictureNames[k]).string(), 0, 0, "warning: " + stray}).c_str());
  }
  const visual::VisualSet s = face_from_pictures(pics);
  b->picture = s.picture, b->pal = s.pal, b->frame = s.frame, b->font = s.font;
}

bool have_tool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

void read_voice(const fs::path& dir, Board* b, Problems* problems) {
  const fs::path wav = dir / "speech.wav", txt = dir / "speech.txt";
  const bool has_wav = fs::exists(wav), has_txt = fs::exists(txt);
  if (has_wav && has_txt) {
    problems->push_back({dir.string(), 0, 0, "both speech.wav and speech.txt; keep the one the voice comes from"});
  } else if (has_wav) {
    if (auto bytes = read(wav, problems)) b->speech = speech_from_wav(*bytes, wav.string(), problems);
  } else if (has_txt) {
    auto bytes = read(txt, problems);
    if (bytes && std::all_of(bytes->begin(), bytes->end(), [](uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }))
      problems->push_back({txt.string(), 0, 0, "no words to speak"});
    // festival's voice speaks it, or espeak-ng where festival is missing; sox shapes it.
    if (!have_tool("text2wave") && !have_tool("espeak-ng"))
      problems->push_back({txt.string(), 0, 0,
                           "speaking the text needs festival (apt-get install festival festvox-us-slt-hts) or "
                           "espeak-ng, or give speech.wav instead"});
    if (!have_tool("sox"))
      problems->push_back({txt.string(), 0, 0, "speaking the text needs sox (apt-get install sox), or give speech.wav instead"});
    b->speech_text = txt.string();
  } else {
    problems->push_back({dir.string(), 0, 0, "no voice: give speech.wav (a recording) or speech.txt (words to speak)"});
  }
}

void read_music(const fs::path& dir, Board* b, Problems* problems) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().stem() == "music" && e.path().has_extension()) found.push_back(e.path());
  std::sort(found.begin(), found.end());
  if (found.empty()) {
    problems->push_back({dir.string(), 0, 0, "no music: give one module, music.669, .mod, .s3m, .xm or .it"});
    return;
  }
  if (found.size() > 1) {
    std::string names;
    for (const auto& p : found) names += " " + p.filename().string();
    problems->push_back({dir.string(), 0, 0, "more than one music file:" + names + "; keep one"});
    return;
  }
  const fs::path& p = found[0];
  std::string ext = p.extension().string().substr(1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));  // music.MOD too
  if (std::find(std::begin(kModuleKinds), std::end(kModuleKinds), ext) == std::end(kModuleKinds)) {
    problems->push_back({p.string(), 0, 0, "." + ext + " is not a module kind the kit takes (.669 .mod .s3m .xm .it)"});
    return;
  }
  xmp_test_info info;
  if (xmp_test_module(const_cast<char*>(p.c_str()), &info) != 0) {
    problems->push_back({p.string(), 0, 0, "the player does not recognise this file as a module"});
    return;
  }
  b->music = p.string();
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Runs `script TEXT OUT` with its messages on our stderr; its exit code, or -1.
int run_script(const std::string& script, const std::string& text, const std::string& out) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(2, 1);
    execl(script.c_str(), script.c_str(), text.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<Board> read_board(const std::string& dir_name, Problems* problems) {
  const fs::path dir(dir_name);
  if (!fs::is_directory(dir)) {
    problems->push_back({dir_name, 0, 0, "not a folder"});
    return std::nullopt;
  }
  const size_t before = problems->size();
  Board b;
  if (auto t = read_needed(dir / "board.toml", problems)) {
    const std::string text(t->begin(), t->end());
    if (auto s = read_settings(text, (dir / "board.toml").string(), problems)) b.name = s->name;
  }
  if (auto t = read_needed(dir / "pages.txt", problems))
    b.rows = read_pages(std::string(t->begin(), t->end()), (dir / "pages.txt").string(), problems);
  if (auto t = read_needed(dir / "start.ans", problems)) {
    if (check_start_screen(*t, (dir / "start.ans").string(), problems)) b.start_ans = *t;
  }
  if (auto t = read_needed(dir / "end.ans", problems)) {
    if (check_end_screen(*t, (dir / "end.ans").string(), problems)) b.end_ans = *t;
  }
  read_face(dir, &b, problems);
  read_voice(dir, &b, problems);
  read_music(dir, &b, problems);
  if (problems->size() != before) return std::nullopt;
  return b;
}

std::optional<std::map<std::string, std::vector<uint8_t>>> make_data(const Board& b, const std::string& speech_script,
                                                                      std::string* error) {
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
    const int rc = run_script(speech_script, b.speech_text, tmpl);
    Problems p;
    auto raw = rc == 0 ? read(tmpl, &p) : std::nullopt;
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
  Problems p;
  auto music = read(b.music, &p);
  if (!music) {
    *error = format(p.front());
    return std::nullopt;
  }
  out["apocalyp.669"] = *music;
  out["window_title.h"] = bytes_of("// Made by the board kit from board.toml; do not edit.\n#define LOADER_WINDOW_TITLE " +
                                   title_literal(b.name) + "\n");
  return out;
}

}  // namespace board
