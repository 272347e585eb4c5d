// The program's scenes seen from the machine, and the key that ends each.
#include "tools/record/scenes.h"

#include <algorithm>
#include <string_view>

#include "platform/pc/pc.h"

namespace loader {

namespace {

constexpr uint8_t kKeyboardLine = 0x02;  // masked for the show

// A word as a shell takes it: in single quotes unless it needs none.
std::string shell_word(const std::string& s) {
  const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@+.,:=_/-").find(c) != std::string_view::npos;
  });
  if (plain) return s;
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string whole_seconds(int64_t ns) { return std::to_string(ns / pc::kNsPerSecond); }

// "12.5": seconds as a key script writes them.
std::string seconds_text(int64_t ns) {
  std::string s = std::to_string(ns / pc::kNsPerSecond);
  if (const int64_t frac = ns % pc::kNsPerSecond; frac != 0) {
    std::string f = std::to_string(frac + pc::kNsPerSecond).substr(1);
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// The key script with one item more, as the user would give it.
std::string with_item(const ScriptSource& source, const std::string& item) {
  if (!source.keys_file.empty()) return "add " + item + " to " + shell_word(source.keys_file);
  return "--keys " + shell_word(source.keys.empty() ? item : source.keys + "," + item);
}

struct Ending {
  const char* doing;  // what the program does in the scene
  const char* key;    // what ends it, or what follows when no key does
  const char* item;   // the key script's name of that key; null: no key ends it
  int64_t hold_ns;    // how long it is held
};

Ending ending_of(Scene s) {
  switch (s) {
    case Scene::setup_form: return {"in the setup form, waiting for a key", "F10 runs the show (ESC quits)", "F10", 0};
    case Scene::face: return {"in the face's scene, which reads no key", "the show follows it", nullptr, 0};
    case Scene::show:
      return {"in the show, which looks for ESC only between its steps", "hold ESC for 3 s", "ESC",
              3 * pc::kNsPerSecond};
    case Scene::fade_out:
      return {"fading out after the show, which reads no key", "the end screen follows", nullptr, 0};
    case Scene::end_screen: return {"on the end screen, waiting for a key", "any key ends the run", "ENTER", 0};
    case Scene::ending: return {"ending after the end screen", "it ends by itself", nullptr, 0};
  }
  return {"running", "", nullptr, 0};
}

}  // namespace

void SceneWatch::enter(Scene s, int64_t now_ns) {
  scene_ = s;
  since_ns_ = now_ns;
}

void SceneWatch::look(int mode, uint8_t irq_mask, int64_t now_ns) {
  const bool masked = (irq_mask & kKeyboardLine) != 0;
  switch (scene_) {
    case Scene::setup_form:
      if (mode == pc::kModeVga) enter(masked ? Scene::show : Scene::face, now_ns);
      else if (mode == pc::kModeText50) enter(Scene::end_screen, now_ns);
      break;
    case Scene::face:
      if (masked) enter(Scene::show, now_ns);
      break;
    case Scene::show:
      if (!masked) enter(mode == pc::kModeText50 ? Scene::end_screen : Scene::fade_out, now_ns);
      break;
    case Scene::fade_out:
      if (mode == pc::kModeText50) enter(Scene::end_screen, now_ns);
      break;
    case Scene::end_screen:
      if (mode != pc::kModeText50) enter(Scene::ending, now_ns);
      break;
    case Scene::ending: break;
  }
}

std::string scene_advice(Scene scene, int64_t since_ns, int64_t end_ns, int64_t last_key_ns,
                         std::optional<int64_t> next_key_ns, const ScriptSource& source) {
  const Ending e = ending_of(scene);
  std::string out = e.doing;
  if (next_key_ns) {
    return out + "; the key script's next key, at " + seconds_text(*next_key_ns) +
           " s, comes after the end: a --max-seconds past it lets it in";
  }
  if (!e.item) return out + ": " + e.key + ", within a later --max-seconds";
  // A whole second after the scene began and the last key went up.
  const int64_t at = (std::max(since_ns, last_key_ns) / pc::kNsPerSecond + 1) * pc::kNsPerSecond;
  std::string item = std::string(e.item) + "@" + whole_seconds(at);
  if (e.hold_ns > 0) item += "+" + whole_seconds(e.hold_ns);
  out += std::string(": ") + e.key + ": " + with_item(source, item);
  const int64_t up = at + std::max(e.hold_ns, pc::kNsPerSecond / 20);
  if (up >= end_ns) out += " --max-seconds " + whole_seconds(up + pc::kNsPerSecond);
  return out;
}

}  // namespace loader
