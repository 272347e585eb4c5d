// visual_gen: makes the picture scene's art.
//
//   visual_gen data DIR      writes picture.raw, pal.bin, frame.bin, font.bin, texte.txt
//   visual_gen preview DIR   writes PNG previews at 4:3 (picture, blink and talk, a text page, sheets)
//   visual_gen check DIR     exit 0 when the files in DIR are what the generator makes now
//
// All files of a run are written beside their targets first and renamed into
// place only when every one of them was written whole.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "assets/visual/visual_set.h"
#include "platform/display.h"

namespace {

using visual::VisualSet;

struct Output {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Output> data_files(const VisualSet& s) {
  return {{"picture.raw", s.picture},
          {"pal.bin", s.pal},
          {"frame.bin", s.frame},
          {"font.bin", s.font},
          {"texte.txt", std::vector<uint8_t>(s.texte.begin(), s.texte.end())}};
}

bool write_all(const std::string& dir, const std::vector<Output>& files, std::string* error) {
  std::vector<std::pair<std::string, std::string>> done;  // temp, final
  auto undo = [&] {
    for (const auto& d : done) unlink(d.first.c_str());
  };
  for (const Output& f : files) {
    const std::string path = dir + "/" + f.name;
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      undo();
      return false;
    }
    done.emplace_back(tmp, path);
    size_t off = 0;
    while (off < f.bytes.size()) {
      const ssize_t n = write(fd, f.bytes.data() + off, f.bytes.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    const int e = errno;
    if (off != f.bytes.size() || fsync(fd) != 0 || close(fd) != 0) {
      *error = "cannot write " + path + ": " + std::strerror(off != f.bytes.size() ? e : errno);
      undo();
      return false;
    }
  }
  for (const auto& d : done) {
    if (std::rename(d.first.c_str(), d.second.c_str()) != 0) {
      *error = "cannot write " + d.second + ": " + std::strerror(errno);
      undo();
      return false;
    }
  }
  return true;
}

// A 320 x 200 indexed screen as it looks on a 4:3 monitor: 640 x 480, each
// output row the area-weighted mix of the screen rows it covers.
pc::Image to_4x3(const std::vector<uint8_t>& scr, const std::vector<uint8_t>& pal) {
  pc::Image img{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
  for (int oy = 0; oy < 480; ++oy) {
    const double y0 = oy * 200.0 / 480.0, y1 = (oy + 1) * 200.0 / 480.0;
    for (int ox = 0; ox < 640; ++ox) {
      double acc[3] = {0, 0, 0};
      for (int y = static_cast<int>(y0); y < y1 && y < 200; ++y) {
        const double w = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        const int i = scr[y * 320 + ox / 2];
        for (int k = 0; k < 3; ++k) acc[k] += w * pc::dac_to_8bit(pal[3 * i + k]);
      }
      for (int k = 0; k < 3; ++k) img.rgb[(oy * 640 + ox) * 3 + k] = static_cast<uint8_t>(std::lround(acc[k] / (y1 - y0)));
    }
  }
  return img;
}

// A sheet (rows of 320) at twice its size, transparent 0 shown dark grey.
pc::Image sheet_image(const std::vector<uint8_t>& sheet, int rows, const std::vector<uint8_t>& pal) {
  pc::Image img{640, rows * 2, std::vector<uint8_t>(640 * rows * 2 * 3)};
  for (int y = 0; y < rows * 2; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = sheet[(y / 2) * 320 + x / 2];
      for (int k = 0; k < 3; ++k) img.rgb[(y * 640 + x) * 3 + k] = i == 0 ? 40 : pc::dac_to_8bit(pal[3 * i + k]);
    }
  return img;
}

int run_data(const std::string& dir) {
  std::string error;
  if (!write_all(dir, data_files(visual::make_visual_set()), &error)) {
    std::fprintf(stderr, "visual_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int run_preview(const std::string& dir) {
  const VisualSet s = visual::make_visual_set();
  const std::pair<std::string, pc::Image> shots[] = {
      {"picture.png", to_4x3(s.picture, s.pal)},
      {"picture_blink_talk.png", to_4x3(visual::composed_screen(s, 3, 3, 0), s.pal)},
      {"picture_text.png", to_4x3(visual::composed_screen(s, 1, 1, 1), s.pal)},
      {"face_sheet.png", sheet_image(s.frame, 35, s.pal)},
      {"font_sheet.png", sheet_image(s.font, 85, s.pal)},
  };
  for (const auto& [name, img] : shots) {
    std::string error;
    if (!pc::write_png(dir + "/" + name, img, &error)) {
      std::fprintf(stderr, "visual_gen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

int run_check(const std::string& dir) {
  int bad = 0;
  for (const Output& f : data_files(visual::make_visual_set())) {
    const std::string path = dir + "/" + f.name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "visual_gen: cannot read %s\n", path.c_str());
      ++bad;
      continue;
    }
    const std::vector<uint8_t> have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (have != f.bytes) {
      std::fprintf(stderr, "visual_gen: %s differs from what the generator makes; run the regenerate-visual target\n",
                   path.c_str());
      ++bad;
    }
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes the picture, palette, face sheet, font sheet and text of the picture scene."};
  app.require_subcommand(1);
  std::string dir;
  auto* data = app.add_subcommand("data", "write picture.raw, pal.bin, frame.bin, font.bin and texte.txt into DIR");
  data->add_option("DIR", dir, "folder to write into")->required()->check(CLI::ExistingDirectory);
  auto* preview = app.add_subcommand("preview", "write PNG previews into DIR");
  preview->add_option("DIR", dir, "folder to write into")->required()->check(CLI::ExistingDirectory);
  auto* check = app.add_subcommand("check", "compare the data files in DIR with what the generator makes");
  check->add_option("DIR", dir, "folder to compare")->required()->check(CLI::ExistingDirectory);
  CLI11_PARSE(app, argc, argv);
  try {
    if (data->parsed()) return run_data(dir);
    if (preview->parsed()) return run_preview(dir);
    return run_check(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "visual_gen: %s\n", e.what());
    return 1;
  }
}
