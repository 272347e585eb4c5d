#include "tools/record/options_check.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "host/intro_files.h"
#include "host/self.h"
#include "host/whole_file.h"
#include "platform/pc/pc.h"
#include "tools/record/messages.h"

namespace loader {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

namespace {

bool check_video(const RecordOptions& o, video::VideoSettings* settings, std::string* error) {
  if (!video::parse_size(o.video_size, settings, error)) return false;
  const auto rate = video::parse_rate(o.video_fps, error);
  if (!rate) return false;
  settings->rate = *rate;
  if (o.video.empty()) return true;
  const auto container = video::choose_container(o.video, o.video_format, error);
  if (!container) return false;
  settings->container = *container;
  // The encoders share the cores with the run's own thread, as many at
  // once as the video's memory allows.
  return video::plan_encoders(settings, static_cast<int>(std::min(usable_cores(), 64u)), error);
}

// What an output's path names, so two names of one file compare equal: the
// file's identity where it exists (the kernel's answer, through every link,
// so /dev/stdout and /proc/self/fd/1 are what standard output is), else the
// folder's and the name. Devices (/dev/null, a terminal) are empty: any
// number of outputs may share one. "-" is standard output.
std::string identity_of(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return "";
  return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string name_identity(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return "name " + (fs::weakly_canonical(p.parent_path(), ec) / p.filename()).string();
}

std::string output_identity(const std::string& path) {
  struct stat st {};
  if (path == "-") return fstat(STDOUT_FILENO, &st) == 0 ? identity_of(st) : "";
  if (stat(path.c_str(), &st) == 0) return identity_of(st);
  return name_identity(host::output_target(path));
}

// A folder's identity, whether it exists yet or not.
std::string folder_identity(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return identity_of(st);
  std::error_code ec;
  std::string name = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec).string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return "folder " + name;
}

// A name --frames gives a frame: digits, six at least, and ".png".
bool frame_name(const std::string& name) {
  const size_t digits = name.size() >= 4 ? name.size() - 4 : 0;
  return digits >= 6 && name.compare(digits, 4, ".png") == 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(digits),
                     [](char c) { return c >= '0' && c <= '9'; });
}

struct NamedOutput {
  std::string option, path;
};

std::string named(const NamedOutput& out) { return out.option + " " + out.path; }

// Two outputs to one file would lose one of them: refused before the run.
// So are an output among the names of the frames folder's frames, and two
// outputs to standard output however it is named.
bool outputs_apart(const RecordOptions& o, std::string* error) {
  std::vector<NamedOutput> outputs;
  for (const auto& [option, path] : {std::pair{"--trace", o.trace},
                                     {"--wav", o.wav},
                                     {"--frame-hashes", o.frame_hashes},
                                     {"--video", o.video},
                                     {"--frames", o.frames}})
    if (!path.empty()) outputs.push_back({option, path});
  for (const Shot& s : o.shots) outputs.push_back({"--shot", s.file});
  const std::string standard_output = output_identity("-");
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string id = output_identity(outputs[i].path);
    if (id.empty()) continue;
    const auto [it, fresh] = seen.emplace(id, i);
    if (fresh) continue;
    const NamedOutput& first = outputs[it->second];
    *error = id == standard_output
                 ? named(first) + " and " + named(outputs[i]) +
                       " both write to standard output: give each output "
                       "its own"
                 : named(first) + " and " + named(outputs[i]) + " are the same file: give each output its own";
    return false;
  }
  if (o.frames.empty()) return true;
  const std::string frames = folder_identity(o.frames);
  for (const NamedOutput& out : outputs) {
    if (out.option == "--frames" || out.path == "-") continue;
    const std::filesystem::path target = host::output_target(out.path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (frame_name(target.filename().string()) && folder_identity(folder) == frames) {
      *error = named(out) + " is where --frames " + o.frames + " writes a frame: give each output its own";
      return false;
    }
  }
  return true;
}

// An output named by a path that is standard output (/dev/stdout,
// /proc/self/fd/1) is written as "-" is: in place, with the program's text
// lines on stderr.
void take_standard_output_names(RecordOptions* o) {
  const std::string standard_output = output_identity("-");
  if (standard_output.empty()) return;
  for (std::string* path : {&o->trace, &o->wav, &o->video, &o->frame_hashes})
    if (!path->empty() && *path != "-" && output_identity(*path) == standard_output) *path = "-";
}

}  // namespace

bool check_options(RecordOptions& o, Plan* plan) {
  std::string error;
  if (!o.keys.empty() && !o.keys_file.empty()) {
    say("give --keys or --keys-file, not both");
    return false;
  }
  auto keys = o.keys_file.empty() ? pc::parse_run_script(o.keys, &error) : pc::read_run_script(o.keys_file, &error);
  if (!keys) {
    say(o.keys_file.empty() ? error : "--keys-file " + error);
    return false;
  }
  if (!(o.max_seconds > 0) || o.max_seconds > 1e6) {
    say("--max-seconds must be a positive number of seconds");
    return false;
  }
  if (!check_video(o, &plan->video, &error)) {
    say(error);
    return false;
  }
  if ((o.trace == "-") + (o.wav == "-") + (o.video == "-") > 1) {
    say("only one of --trace, --wav and --video can go to standard output");
    return false;
  }
  if (!outputs_apart(o, &error)) {
    say(error);
    return false;
  }
  take_standard_output_names(&o);
  plan->stdout_taken = o.trace == "-" || o.wav == "-" || o.video == "-" || o.frame_hashes == "-";
  const std::string standard_output = output_identity("-");
  for (const Shot& shot : o.shots)
    plan->stdout_taken |= !standard_output.empty() && output_identity(shot.file) == standard_output;
  plan->keys = std::move(keys->keys);
  plan->source = {o.keys, o.keys_file};
  plan->day_start_ns = keys->day_start_ns;
  // A saved run ends where it was saved, unless told otherwise.
  plan->end_saved = keys->stop_ns && !o.max_seconds_given;
  plan->end_ns = plan->end_saved ? *keys->stop_ns : static_cast<int64_t>(o.max_seconds * pc::kNsPerSecond);
  std::error_code ec;
  const std::string program = o.program.empty() ? host::find_intro_files(host::own_folder()).program_file : o.program;
  plan->program = std::filesystem::absolute(program, ec).string();
  return true;
}

}  // namespace loader
