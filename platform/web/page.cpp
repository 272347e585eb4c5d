// The page runner.
#include "platform/web/page.h"

#include <string>

#include "platform/key_script.h"
#include "platform/run.h"
#include "platform/web/page_backend.h"
#include "platform/web/page_host.h"

namespace pc {

namespace {
std::vector<ScriptedKey> address_key_script() {
  const std::string script = page::key_script();
  if (script.empty()) return {};
  std::string why;
  auto keys = parse_key_script(script, &why);
  if (!keys) {
    page::note("The key script in the address was not used: " + why);
    return {};
  }
  return std::move(*keys);
}
}  // namespace

int run_in_page(const std::function<void()>& program) {
  const std::string dir = kPageRunDir;
  page::use_file_system(dir);

  Machine m;
  m.current_dir = dir;
  m.program_file = dir + "/loader";
  m.day_start_ns = page::local_time_of_day_ns();
  m.console = [](std::string_view line) { page::console_line(line); };

  PageBackend backend(m, address_key_script());
  m.backend = &backend;
  m.trace = [&backend](std::string_view event) { page::trace_event(event, backend.now_ns()); };
  PageAudio audio(backend.clock());
  backend.set_audio(&audio);

  const int code = run_program(m, program);
  backend.show_final_display();
  page::finished(code);
  return code;
}

}  // namespace pc
