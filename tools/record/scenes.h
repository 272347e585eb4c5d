// Where the run is among the program's scenes, as the recorder sees it from
// the machine, and what would have moved it on: for the line that says what
// the program was doing when the clock ran out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace loader {

enum class Scene {
  setup_form,  // the 80x25 start screen's form, waiting for a key
  face,        // the picture fades in and the face speaks; no key is read
  show,        // the show, looking for ESC between its steps
  fade_out,    // after the show, before the end screen
  end_screen,  // the 80x50 end screen, waiting for a key
  ending,      // the end screen dismissed
};

// Follows the scenes from the display mode and the interrupt mask (the show
// masks the keyboard's line), looked at as the clock moves.
class SceneWatch {
 public:
  void look(int mode, uint8_t irq_mask, int64_t now_ns);
  Scene scene() const { return scene_; }
  int64_t since_ns() const { return since_ns_; }

 private:
  void enter(Scene s, int64_t now_ns);
  Scene scene_ = Scene::setup_form;
  int64_t since_ns_ = 0;
};

// The key script as the user gave it, for advice written in its own syntax.
struct ScriptSource {
  std::string keys;       // --keys, as given
  std::string keys_file;  // or --keys-file
};

// What the clock found the program doing and the key that would have ended
// that, as a key script item to add, e.g. "in the show, which looks for ESC
// between its steps: holding ESC for 3 s ends it: --keys F10@1,ESC@9+3".
// last_key_ns: when the script's last key went up (0 for none); next_key_ns:
// a key the script still had, past the end.
std::string scene_advice(Scene scene, int64_t since_ns, int64_t end_ns, int64_t last_key_ns,
                         std::optional<int64_t> next_key_ns, const ScriptSource& source);

}  // namespace loader
