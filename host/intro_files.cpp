#include "host/intro_files.h"

#include <filesystem>

namespace host {

namespace fs = std::filesystem;

// LOADER_NAME: the installed name. LOADER_INSTALLED_LIBEXEC and
// LOADER_INSTALLED_DATAROOT: the installed tree's folders of program files
// and of data, relative to the folder of the installed commands; each
// intro's are the folders of its name in them.
std::string installed_name() { return LOADER_NAME; }

IntroFiles find_intro_files(const std::string& own_folder, const std::string& name) {
  const fs::path own(own_folder);
  std::error_code ec;
  if (fs::is_regular_file(own / "loader", ec)) return {(own / "loader").string(), own.string(), true};
  const fs::path program = (own / LOADER_INSTALLED_LIBEXEC / name / "loader").lexically_normal();
  if (fs::is_regular_file(program, ec))
    return {program.string(), (own / LOADER_INSTALLED_DATAROOT / name).lexically_normal().string(), false};
  return {(own / "loader").string(), own.string(), true};
}

std::string module_folder_of(const std::string& program_file) {
  const fs::path folder = fs::path(program_file).parent_path();
  std::error_code ec;
  if (fs::is_regular_file(folder / "apocalyp.669", ec)) return folder.string();
  const fs::path data = (folder.parent_path() / LOADER_INSTALLED_DATA_FROM_LIBEXEC / folder.filename() / "apocalyp.669")
                            .lexically_normal();
  return fs::is_regular_file(data, ec) ? data.parent_path().string() : "";
}

std::string find_data_file(const std::string& own_folder, const std::string& name) {
  const fs::path beside = fs::path(own_folder) / name;
  const fs::path installed =
      (fs::path(own_folder) / LOADER_INSTALLED_DATAROOT / installed_name() / name).lexically_normal();
  std::error_code ec;
  return !fs::is_regular_file(beside, ec) && fs::is_regular_file(installed, ec) ? installed.string() : beside.string();
}

}  // namespace host
