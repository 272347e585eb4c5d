/*
 * Sets up what a unit test runs on: a uniquely named folder, whole-file reads and writes, and a
 * machine driven by a scripted clock.
 */
#include "tests/support/run_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

ScratchDir::ScratchDir() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("loader-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Removing entries needs write permission on the folder, which a test may have taken away. The
  // error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened reads as empty, just like one with no bytes.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {
std::vector<pc::ScriptedKey> keys_of(const std::string& script) {
  std::string error;
  auto keys = pc::parse_key_script(script, &error);
  // Thrown while Rig builds its clock, so a bad script stops the test before the machine runs.
  if (!keys) throw std::runtime_error(error);
  return *keys;
}
}  // namespace

Rig::Rig(const std::string& dir, const std::string& keys, double end_seconds)
    : clock(m, keys_of(keys), static_cast<int64_t>(end_seconds * pc::kNsPerSecond)), bind(m) {
  m.current_dir = dir;
  m.backend = &clock;
}

}  // namespace testing_support
