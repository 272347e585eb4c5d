// The page runner.
#include "platform/web/page.h"

#include <emscripten.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/input/key_script.h"
#include "platform/pc/run.h"
#include "platform/web/page_backend.h"
#include "platform/web/page_host.h"

namespace pc {

namespace {
// The run in the page, to be saved at any time: while the program runs, as
// its backend has it; once it has ended, as it ended.
struct PageRun {
  // Points at a local of run_in_page, so it is set only while that function runs and is cleared
  // before it returns.
  const PageBackend* backend = nullptr;
  int64_t day_start_ns = 0;
  std::optional<RunScript> ended;
};
PageRun the_run;

RunScript run_so_far() {
  // Before a run has begun this gives an empty script, and a finished run is preferred over the
  // backend. While the program runs, the clock's present time becomes the script's stop.
  if (the_run.ended || !the_run.backend) return the_run.ended.value_or(RunScript{});
  return RunScript{the_run.backend->keys_taken(), the_run.day_start_ns, the_run.backend->clock().now_ns()};
}

std::vector<ScriptedKey> address_key_script() {
  const std::string script = browser::key_script();
  if (script.empty()) return {};
  std::string why;
  auto keys = parse_key_script(script, &why);
  if (!keys) {
    // A script that does not parse does not end the run: the note says why, and the empty list
    // leaves the keys to the person at the page.
    browser::note(
        "The key script in the address was not used, so the intro runs by hand; mend #keys= in the address "
        "and reload: " +
        why);
    return {};
  }
  return std::move(*keys);
}
}  // namespace

int run_in_page(const std::function<void()>& program, std::span<const DataSlot> data) {
  const std::string dir = kPageRunDir;
  browser::use_file_system(dir);
  const std::string program_file = dir + "/loader";
  browser::await_file(program_file);
  if (std::string why; !load_program_data(program_file, data, &why)) {
    // A file that never came the page has named already.
    if (access(program_file.c_str(), F_OK) == 0) browser::note("The program file loader " + why + ".");
    browser::finished(1);
    return 1;
  }

  Machine m;
  m.current_dir = dir;
  m.program_file = program_file;
  m.day_start_ns = browser::local_time_of_day_ns();
  m.console = [](std::string_view line) { browser::console_line(line); };

  PageBackend backend(m, address_key_script());
  m.backend = &backend;
  if (browser::keeps_frame_hashes()) backend.keep_frame_hashes();
  the_run = PageRun{&backend, m.day_start_ns, std::nullopt};
  browser::run_begun();
  m.trace = [&backend](std::string_view event) { browser::trace_event(event, backend.now_ns()); };
  // Built on the backend's clock and declared after the backend, so that it is destroyed first.
  PageAudio audio(backend.clock());
  backend.set_audio(&audio);

  const int code = run_program(m, program);
  // The program ended the run itself: no stop.
  the_run.ended = RunScript{backend.keys_taken(), m.day_start_ns, std::nullopt};
  // Cleared only after ended has been filled from the backend: the backend dies with this
  // function, and a later save must find the finished run instead.
  the_run.backend = nullptr;
  backend.show_final_display();
  browser::finished(code);
  return code;
}

}  // namespace pc

// The page's script calls this by its plain name, which extern "C" gives it; EMSCRIPTEN_KEEPALIVE
// keeps it in the module even when no C++ code calls it.
extern "C" EMSCRIPTEN_KEEPALIVE void page_save_run() {
  pc::browser::run_script(pc::format_run_script(
      pc::run_so_far(), {"The keys of a run of the intro in a web page, saved " + pc::browser::saving_time() +
                             ", on the program's clock;",
                         "clock= is the time of day the run began. The same run again, as a recording:",
                         "  loader-record --keys-file THIS-FILE --wav run.wav"}));
}
