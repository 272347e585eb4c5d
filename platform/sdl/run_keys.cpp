// Window backend: the run's keys saved.
#include "platform/sdl/run_keys.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "host/whole_file.h"
#include "platform/sdl/saved_files.h"

namespace pc {

// Bundles the keys, the start of the day and the optional stop into a RunScript, then gives
// save_new_file a callback that formats it as text and writes it to the path it is handed. The
// outcome goes to stderr alone, as the caller gets no result back.
void save_run_keys(const std::vector<ScriptedKey>& keys, int64_t day_start_ns, std::optional<int64_t> stop_ns) {
  const RunScript run{keys, day_start_ns, stop_ns};
  std::string name, why;
  const auto write = [&](const std::string& path, std::string* error) {
    const std::time_t now = std::time(nullptr);
    // A date such as 2031-05-04 09:07 takes 16 characters and a terminator, so it fits the 32
    // bytes.
    char date[32] = "";
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    const std::string text = format_run_script(
        run, {"The keys of a run of the intro in its window, saved " + std::string(date) + ", on the program's clock;",
              "clock= is the time of day the run began. The same run again, as a recording:",
              "  loader-record --keys-file THIS-FILE --wav run.wav"});
    return host::write_whole_file(path, text, error);
  };
  if (save_new_file("loader-run", "keys", write, &name, &why))
    std::fprintf(stderr, "loader: the run's keys saved as %s\n", name.c_str());
  else std::fprintf(stderr, "loader: cannot save the run's keys (%s)\n", why.c_str());
}

}  // namespace pc
