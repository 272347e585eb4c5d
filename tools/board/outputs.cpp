// A board's run folder, put together from its data and the built programs.
#include "tools/board/outputs.h"

#include <filesystem>

#include "assets/textscreen/screen_codec.h"
#include "host/intro_files.h"
#include "tools/board/kit.h"
#include "tools/board/program_file.h"

namespace board {

namespace fs = std::filesystem;

std::string command_name(const std::string& dir) {
  fs::path folder = fs::path(dir).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();  // given with a slash at its end
  std::string slug;
  bool gap = false;
  for (const char c : folder.filename().string()) {
    // Only A to Z are folded, by hand, so the result does not hang on the locale; a byte of an
    // accented letter counts as a gap.
    const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
      // The dash waits for the next kept character, so none can end the name, and the test for an
      // empty slug keeps one off the front: "--Rust  Belt!" gives rust-belt-loader.
      if (gap && !slug.empty()) slug += '-';
      slug += l;
      gap = false;
    } else {
      gap = true;
    }
  }
  return (slug.empty() ? "board" : slug) + "-loader";
}

Built find_built(const std::string& own_folder) {
  std::error_code ec;
  host::IntroFiles files = host::find_intro_files(own_folder);
  // In a build, the kit lies in its own folder of the tree and the run
  // folder elsewhere (LOADER_KIT_BUILD_DIST, from the kit's folder).
  if (!fs::is_regular_file(files.program_file, ec)) {
    const fs::path dist = (fs::path(own_folder) / LOADER_KIT_BUILD_DIST).lexically_normal();
    if (fs::is_regular_file(dist / "loader", ec)) files = {(dist / "loader").string(), dist.string(), true};
  }
  // In a run folder the start command lies beside the program file, otherwise beside the kit.
  // Neither path is tested here; run_folder_files reports what it cannot read.
  const fs::path commands = files.run_folder ? fs::path(files.program_file).parent_path() : fs::path(own_folder);
  return {files.program_file, (commands / host::installed_name()).string()};
}

bool is_program(const std::string& name, const std::string& command) { return name == "loader" || name == command; }

std::optional<std::map<std::string, std::vector<uint8_t>>> run_folder_files(
    const std::map<std::string, std::vector<uint8_t>>& data, const std::string& command, const Built& built,
    std::string* error) {
  const auto proper = program_proper(built.program_file, error);
  if (!proper) return std::nullopt;
  std::string why;
  // At most 64 MiB (64 << 20 bytes) are asked for.
  auto start = screen::read_file(built.start_command, &why, int64_t{64} << 20);
  if (!start) {
    *error = "cannot read the start command " + built.start_command + ": " + why;
    return std::nullopt;
  }
  std::map<std::string, std::vector<uint8_t>> out;
  // at() throws when a name is missing, so data must hold all four files used here.
  out["loader"] = program_file(*proper, data.at("block.bin"), data.at("picture.raw"), data.at("speech.mod"));
  out["apocalyp.669"] = data.at("apocalyp.669");
  out[command] = std::move(*start);
  // rfind from position 0 can match only at the start, which makes this a prefix test: names under
  // made/ are taken over whole, and the other data files stay out.
  for (const auto& [name, bytes] : data)
    if (name.rfind(std::string(kMadeFolder) + "/", 0) == 0) out[name] = bytes;
  return out;
}

}  // namespace board
