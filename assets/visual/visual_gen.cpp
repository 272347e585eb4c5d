// visual_gen: makes the picture scene's art.
//
//   visual_gen data DIR      writes the face's five pictures (face.png, eyes-half.png,
//                            eyes-closed.png, mouth-half.png, mouth-open.png) into a board folder
//   visual_gen preview DIR   writes PNG previews at 4:3 (picture, blink and talk, a text page, sheets)
//   visual_gen check DIR     exit 0 when the pictures in DIR show what the generator makes now
//
// The pictures are indexed PNGs sharing the generator's palette, so the board
// kit takes their indices as they are. All files of a run are written beside
// their targets first and renamed into place only when every one was written.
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

#include "assets/visual/png_io.h"
#include "assets/visual/visual_set.h"
#include "host/png_file.h"
#include "platform/screen/display.h"

namespace {

using visual::VisualSet;

bool write_all(const std::string& dir, const VisualSet& s, std::string* error) {
  std::vector<std::string> parts;
  auto undo = [&] {
    for (const auto& p : parts) unlink(p.c_str());
  };
  for (int i = 0; i < 5; ++i) {
    const std::string part = dir + "/" + visual::kFacePictureNames[i] + ".part";
    parts.push_back(part);
    if (!visual::write_indexed_png(part, 320, 200, s.screens[i], s.pal, error)) {
      undo();
      return false;
    }
  }
  for (int i = 0; i < 5; ++i) {
    const std::string path = dir + "/" + visual::kFacePictureNames[i];
    if (std::rename(parts[i].c_str(), path.c_str()) != 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      undo();
      return false;
    }
  }
  return true;
}

// A 320 x 200 indexed screen as it looks on a 4:3 monitor: 640 x 480, each
// output row the area-weighted mix of the screen rows it covers.
host::Image to_4x3(const std::vector<uint8_t>& scr, const std::vector<uint8_t>& pal) {
  host::Image img{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
  for (int oy = 0; oy < 480; ++oy) {
    const double y0 = oy * 200.0 / 480.0, y1 = (oy + 1) * 200.0 / 480.0;
    for (int ox = 0; ox < 640; ++ox) {
      double acc[3] = {0, 0, 0};
      for (int y = static_cast<int>(y0); y < y1 && y < 200; ++y) {
        const double w = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        const int i = scr[y * 320 + ox / 2];
        for (int k = 0; k < 3; ++k) acc[k] += w * pc::dac_to_8bit(pal[3 * i + k]);
      }
      for (int k = 0; k < 3; ++k)
        img.rgb[(oy * 640 + ox) * 3 + k] = static_cast<uint8_t>(std::lround(acc[k] / (y1 - y0)));
    }
  }
  return img;
}

// A sheet (rows of 320) at twice its size, transparent 0 shown dark grey.
host::Image sheet_image(const std::vector<uint8_t>& sheet, int rows, const std::vector<uint8_t>& pal) {
  host::Image img{640, rows * 2, std::vector<uint8_t>(640 * rows * 2 * 3)};
  for (int y = 0; y < rows * 2; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = sheet[(y / 2) * 320 + x / 2];
      for (int k = 0; k < 3; ++k) img.rgb[(y * 640 + x) * 3 + k] = i == 0 ? 40 : pc::dac_to_8bit(pal[3 * i + k]);
    }
  return img;
}

int run_data(const std::string& dir) {
  std::string error;
  if (!write_all(dir, visual::make_visual_set(), &error)) {
    std::fprintf(stderr, "visual_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int run_preview(const std::string& dir) {
  const VisualSet s = visual::make_visual_set();
  const std::pair<std::string, host::Image> shots[] = {
      {"picture.png", to_4x3(s.picture, s.pal)},
      {"picture_blink_talk.png", to_4x3(visual::composed_screen(s, 3, 3), s.pal)},
      {"picture_text.png", to_4x3(visual::composed_screen(s, 1, 1, {" NIGHTFALL", "    BBS   "}), s.pal)},
      {"face_sheet.png", sheet_image(s.frame, 35, s.pal)},
      {"font_sheet.png", sheet_image(s.font, 85, s.pal)},
  };
  for (const auto& [name, img] : shots) {
    std::string error;
    if (!host::write_png(dir + "/" + name, img, &error)) {
      std::fprintf(stderr, "visual_gen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

int run_check(const std::string& dir) {
  const VisualSet s = visual::make_visual_set();
  int bad = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string path = dir + "/" + visual::kFacePictureNames[i];
    std::string error;
    const auto pic = visual::read_png(path, &error);
    std::vector<uint8_t> pal6;
    if (pic && pic->indexed)
      for (uint8_t v : pic->palette) pal6.push_back(v >> 2);
    if (!pic || !pic->indexed || pic->pixels != s.screens[i] || pal6 != s.pal) {
      std::fprintf(stderr, "visual_gen: %s\n",
                   pic ? (path + " differs from what the generator makes; run the regenerate-visual target").c_str()
                       : error.c_str());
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
  auto* data = app.add_subcommand("data", "write the face's five pictures into the board folder DIR");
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
