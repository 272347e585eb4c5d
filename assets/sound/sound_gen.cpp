// sound_gen: writes the main module from its composition description and the
// speech module from the speech sample.
//
//   sound_gen --song apocalyp.song --out-669 apocalyp.669
//             --speech speech.raw --out-mod speech.mod
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "assets/sound/c669_format.h"
#include "assets/sound/song.h"
#include "assets/sound/speech_module.h"

namespace {

// Opens in binary so that the speech bytes arrive unchanged; the song text goes through the same
// path, so any carriage returns in it reach the parser.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file sets failbit on s and not badbit on in, so it comes back as an empty string
  // while a real read error throws.
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return s.str();
}

// Writes beside the target and renames, so a failed run leaves no half file.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + part);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed by hand because the last buffered bytes may fail only now, and the destructor would
    // swallow that error.
    out.close();
    if (!out) {
      std::remove(part.c_str());
      throw std::runtime_error("cannot write " + part);
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) {
    std::remove(part.c_str());
    throw std::runtime_error("cannot write " + path + ": " + ec.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the main module and the speech module"};
  std::string song, out669, speech, outmod;
  app.add_option("--song", song, "composition description");
  app.add_option("--out-669", out669, "Composer 669 module to write");
  app.add_option("--speech", speech, "speech sample, 8-bit signed raw");
  app.add_option("--out-mod", outmod, "speech module to write");
  CLI11_PARSE(app, argc, argv);
  try {
    // Each input needs its own output, but the two jobs are independent: either may run alone, and
    // with neither given nothing is written and the exit code is 0.
    if (song.empty() != out669.empty() || speech.empty() != outmod.empty())
      throw std::runtime_error("--song goes with --out-669, --speech with --out-mod");
    if (!song.empty()) {
      std::string text = read_file(song);
      sound::C669Module m;
      // Puts the file name in front of the parser's message, which only names the line.
      try {
        m = sound::parse_song(text);
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(song + ": " + e.what());
      }
      // Written before the speech is read, so a later speech failure leaves the new 669 file in
      // place.
      write_file(out669, sound::write_669(m));
    }
    if (!speech.empty()) {
      std::string raw = read_file(speech);
      // Converts each byte to signed: 0xFF becomes -1.
      std::vector<int8_t> sample(raw.begin(), raw.end());
      write_file(outmod, sound::write_mod(sound::speech_module(sample)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
