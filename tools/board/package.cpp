#include "tools/board/package.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "assets/textscreen/screen_codec.h"
#include "host/utf8.h"
#include "assets/visual/visual_set.h"

namespace board {
namespace {

// What each part covers, in words, for board.toml's comments and the README.
struct Part {
  std::string_view key, covers, readme;
};
constexpr Part kParts[] = {
    {"pages", "pages.txt and board.toml", "The pages and the board's settings"},
    {"pictures", "the face's pictures", "The pictures"},
    {"screens", "start.ans and end.ans", "The screens"},
    {"voice", "the voice", "The voice"},
    {"music", "the music", "The music"},
};

// The key must be one of those in kParts: the search result is dereferenced without a test, so a
// part added to kCreditParts needs a row in kParts as well.
const Part& part_of(const std::string& key) {
  return *std::find_if(std::begin(kParts), std::end(kParts), [&](const Part& p) { return p.key == key; });
}

std::string lower(std::string s) {
  // std::tolower takes only values of unsigned char (or EOF), so a byte above 0x7F must be cast
  // before the call where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Debian's licences in /usr/share/common-licenses, by the short names of the
// copyright format.
constexpr const char* kCommonLicences[] = {"Apache-2.0", "Artistic", "CC0-1.0", "GFDL-1.2", "GFDL-1.3",
                                           "GPL-1",      "GPL-2",    "GPL-3",   "LGPL-2",   "LGPL-2.1",
                                           "LGPL-3",     "MPL-1.1",  "MPL-2.0"};

// The common licence a short name names (with or without a "+": that
// version or any later one), or nothing.
std::optional<std::string> common_licence(const std::string& name) {
  // One "+" at the end is dropped, then the whole name must match, in any case of letters: gpl-2+
  // finds GPL-2, but GPL-2.0 finds nothing.
  const std::string base = name.ends_with("+") ? name.substr(0, name.size() - 1) : name;
  for (const char* known : kCommonLicences)
    if (lower(base) == lower(known)) return std::string(known);
  return std::nullopt;
}

// A short name as the copyright file writes it: a common licence spelt as
// Debian spells it, any other as given.
std::string licence_name(const std::string& licence) {
  // common_licence gives the name without its "+", so it is put back here: gpl-2+ becomes GPL-2+,
  // gpl-2 becomes GPL-2.
  if (const auto common = common_licence(licence)) return *common + (licence.ends_with("+") ? "+" : "");
  return licence;
}

// In this format a field goes on over lines that start with a space, and a blank line within it is
// a space and a dot. A line starting at the margin would be read as a new field.
const char* kProgramLicence =
    "License: GPL-2+\n"
    " This program is free software; you can redistribute it and/or modify it under\n"
    " the terms of the GNU General Public License as published by the Free Software\n"
    " Foundation; either version 2 of the License, or (at your option) any later\n"
    " version.\n"
    " .\n"
    " This program is distributed in the hope that it will be useful, but WITHOUT\n"
    " ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS\n"
    " FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details.\n"
    " .\n"
    " On Debian systems, the full text of the GNU General Public License version 2\n"
    " can be found in /usr/share/common-licenses/GPL-2.\n";

// The stand-alone paragraph of a licence named by its short name.
std::string licence_paragraph(const std::string& name) {
  // The name is expected in the spelling licence_name gives. These tests compare letter for
  // letter, and the path below is built from the name as it stands, so gpl-3 would lead to a file
  // Debian does not have.
  if (name == "GPL-2+") return kProgramLicence;
  std::string text = "License: " + name + "\n";
  const bool later = name.ends_with("+");
  const std::string base = later ? name.substr(0, name.size() - 1) : name;
  // CC0-1.0 is in kCommonLicences too, so its own text has to be chosen before the general case
  // below.
  if (name == "CC0-1.0")
    return text +
           " To the extent possible under law, the authors have dedicated all copyright\n"
           " and related and neighboring rights to this work to the public domain\n"
           " worldwide. This work is distributed without any warranty.\n"
           " .\n"
           " On Debian systems, the full text of the CC0 1.0 Universal dedication can be\n"
           " found in /usr/share/common-licenses/CC0-1.0.\n";
  // For GPL-3+ this says "GPL-3 or, at your option, any later version of it." and a blank line;
  // the path that follows then names GPL-3, as the files there have no "+" in their names.
  if (later) text += " " + base + " or, at your option, any later version of it.\n .\n";
  if (common_licence(name))
    return text + " On Debian systems, the full text of " + base + " can be found in\n /usr/share/common-licenses/" +
           base + ".\n";
  return text + " The licence of that name in the SPDX License List:\n https://spdx.org/licenses/" + base + ".html\n";
}

// A Files field's value: the files one a line, under `under`.
std::string files_field(const std::vector<std::string>& names, const std::string& under) {
  std::string out;
  // The seven spaces are the width of "Files: ", so the names stand under each other.
  for (const std::string& n : names) out += (out.empty() ? "" : "\n       ") + under + "/" + n;
  return out;
}

// The text's length as a terminal shows it: a character each, and each byte
// that is not text one too.
size_t characters(const std::string& utf8) { return host::utf8_decode_lax(utf8, U'?').size(); }

// The paragraph broken into lines of at most `width` characters, at spaces;
// the lines after the first start with `indent`.
std::string wrapped(const std::string& paragraph, size_t width = 76, const std::string& indent = "") {
  std::string out, line;
  size_t at = 0;
  while (at < paragraph.size()) {
    // After the last word find gives npos, which min turns into the text's length; at then moves
    // one past the end and the loop stops.
    const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
    const std::string word = paragraph.substr(at, space - at);
    // The 1 is the space that would go before the word. A word longer than the width is not split,
    // so its line runs over.
    if (!line.empty() && characters(line) + 1 + characters(word) > width) {
      out += line + "\n";
      line = indent;
    }
    line += (line.empty() || line == indent ? "" : " ") + word;
    at = space + 1;
  }
  // The last line is still in line at this point. The result ends in a line break even for an
  // empty paragraph, which callers rely on when they add one more for a blank line.
  return out + line + "\n";
}

}  // namespace

CreditedFiles credited_files(const Folder& f) {
  CreditedFiles files;
  // The part's entry is made only when a file is there. Other functions test a part with count()
  // and then take front() of its list, so an empty list must not get into the map.
  auto take = [&](const char* part, const std::string& name) {
    if (present(f, name)) files[part].push_back(name);
  };
  take("pages", "board.toml");
  take("pages", "pages.txt");
  for (const char* picture : visual::kFacePictureNames) take("pictures", picture);
  take("screens", "start.ans");
  take("screens", "end.ans");
  // When both are there speech.wav stands first, and it is the one missing_credits and readme
  // name.
  take("voice", "speech.wav");
  take("voice", "speech.txt");
  // The module as the kit takes it: music with any one extension.
  for (const std::string& name : entries(f))
    if (std::filesystem::path(name).stem() == "music" && std::filesystem::path(name).has_extension())
      files["music"].push_back(name);
  return files;
}

std::optional<Settings> board_settings(const Folder& f, Problems* problems) {
  const auto bytes = read_file(f, "board.toml", screen::kMaxInputBytes, problems);
  if (!bytes) return std::nullopt;
  return read_settings(std::string(bytes->begin(), bytes->end()), path_of(f, "board.toml"), problems);
}

MissingCredits missing_credits(const Settings& s, const CreditedFiles& files, const std::string& toml_path) {
  std::vector<std::string> lacking;
  // The heading is offered only when board.toml has none, since TOML lets a table be defined once.
  std::string lines = s.has_credits ? "" : "[credits]\n";
  for (const std::string_view key : kCreditParts) {
    const std::string k(key);
    // A part is asked for only when it has files and no credit yet.
    if (!files.count(k) || s.credits.count(k)) continue;
    lacking.push_back(k);
    // The voice and the music can come in files of different names, so the comment shows the file
    // found; the other parts have fixed words.
    const std::string covers = k == "voice" || k == "music" ? files.at(k).front() : std::string(part_of(k).covers);
    const std::string line = k + " = \"" + kCreditPlaceholder + "\"";
    // Spaces fill the line to 30 characters so that the comments line up: a line of 24 gets six,
    // and one of 30 or more still gets one.
    lines += line + std::string(line.size() < 30 ? 30 - line.size() : 1, ' ') + "# who made " + covers + "\n";
    lines += k + "-licence = \"" + kLicencePlaceholder + "\"\n";
  }
  MissingCredits m;
  // Returning before lines is stored drops the [credits] heading it may hold already, so nothing
  // is offered when nothing lacks.
  if (lacking.empty()) return m;
  std::string parts;
  // Joins the names as in a sentence: "pages", "pages and voice", "pages, voice and music".
  for (size_t i = 0; i < lacking.size(); ++i)
    parts += (i == 0 ? "" : i + 1 == lacking.size() ? " and " : ", ") + lacking[i];
  std::string text = "the package's copyright file names who made each part of the board, and under what terms; ";
  text += s.has_credits ? "[credits] lacks " + parts + ": add under it" : "there are no [credits]: add them";
  text += std::string(", with the year and who made it in place of ") + kCreditPlaceholder +
          " and its terms in place of " + kLicencePlaceholder +
          " (a licence's short name, such as CC-BY-4.0, or the terms in words):";
  // Without a [credits] section there is no line to point at, so both numbers are 0.
  m.problem = Problem{toml_path, s.has_credits ? s.credits_line : 0, s.has_credits ? 1 : 0, text};
  m.lines = lines;
  return m;
}

std::string debian_copyright(const Settings& s, const CreditedFiles& files, const std::string& under) {
  // The comment's lines after its first start with a space, as a field's continuation lines do.
  std::string comment = wrapped(
      "The program is the loader's, under GPL-2+. The board's files, in " + under +
          "/, are its own: who made each, and under what terms, is said below as the board's board.toml gives it. The "
          "text modes' glyph tables are generated at build time from console-data's default8x16.psf.gz and "
          "default8x9.psf.gz, which its copyright file says are \"covered by the GPL version 2.0\"; a built program "
          "file as "
          "a whole is therefore distributed under GPL-2.",
      72);
  // The line break wrapped ends with goes, or the loop below would put a space after it; the
  // breaks that close the field are written with the text that follows.
  comment.pop_back();
  // The step of 2 passes the line break and the space just put in. Without it find would come back
  // to the same break for ever.
  for (size_t at = 0; (at = comment.find('\n', at)) != std::string::npos; at += 2) comment.insert(at + 1, " ");
  std::string out =
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: loader\n"
      "Comment: " +
      comment +
      "\n"
      "\n"
      "Files: *\n"
      "Copyright: 2026 The loader authors\n"
      "License: GPL-2+\n";
  // The program's own paragraph names GPL-2+, so it is listed from the start, and a part under the
  // same licence adds no second text.
  std::vector<std::string> named = {"GPL-2+"};
  // In this format the last Files paragraph that matches a file counts. The program's "*"
  // therefore comes first, and pages, which covers the whole folder, has to stand ahead of the
  // other parts in kCreditParts for their paragraphs to hold.
  for (const std::string_view key : kCreditParts) {
    const std::string k(key);
    const auto credit = s.credits.find(k);
    if (!files.count(k) || credit == s.credits.end()) continue;
    // The pages' credit covers the whole folder, the other parts their own files.
    out += "\nFiles: " + (k == "pages" ? under + "/*" : files_field(files.at(k), under)) + "\n";
    out += "Copyright: " + credit->second.by + "\n";
    const std::string& licence = credit->second.licence;
    if (is_licence_name(licence)) {
      const std::string name = licence_name(licence);
      out += "License: " + name + "\n";
      // Compared without regard to case, so MIT and mit bring one licence text, under the spelling
      // met first.
      if (std::none_of(named.begin(), named.end(), [&](const std::string& n) { return lower(n) == lower(name); }))
        named.push_back(name);
    } else {
      // Terms in words are the licence's text, under a name of the part's own.
      out += "License: " + k + "-terms\n " + licence + "\n";
    }
  }
  // Terms given in words are not in this list, as their text already stands in the part's own
  // paragraph.
  for (const std::string& name : named) out += "\n" + licence_paragraph(name);
  return out;
}

std::string readme(const Settings& s, const CreditedFiles& files, const Commands& commands) {
  const std::string title = s.name + " loader";
  // The underline counts characters, not bytes, so a name with accented letters gets one as long
  // as the title looks.
  std::string out = title + "\n" + std::string(characters(title), '=') + "\n\n";
  out += wrapped("An advertisement intro for the bulletin board " + s.name +
                 ", as it would have run on a DOS PC of the early 1990s: a text start screen with a setup form, a face "
                 "that fades in and speaks, the board's pages flying in letter by letter over the picture while its "
                 "music plays, and an end screen.") +
         "\n";
  out += wrapped("Start it from the menu, as \"" + title + "\", or with the command " + commands.start +
                 ". On the start screen F10 runs the show and ESC quits. To end the show, hold ESC for two or three "
                 "seconds; any key then dismisses the end screen. Alt+Enter or F11 turns full screen on and off, "
                 "Ctrl+F5 saves a screenshot and Ctrl+F6 the run so far as a key file (man " +
                 commands.start + ").") +
         "\n";
  if (!commands.recorder.empty())
    out += wrapped(commands.recorder +
                   " runs the intro without a screen and writes its frames, sound and events to "
                   "files (man " +
                   commands.recorder + ").") +
           "\n";
  if (!s.homepage.empty()) out += "Home page: " + s.homepage + "\n\n";
  if (!s.credits.empty()) {
    out += "Credits\n-------\n\n";
    for (const std::string_view key : kCreditParts) {
      const std::string k(key);
      const auto credit = s.credits.find(k);
      // The same test as in debian_copyright, so both texts credit the same parts.
      if (!files.count(k) || credit == s.credits.end()) continue;
      std::string what(part_of(k).readme);
      if (k == "voice" || k == "music") what += " (" + files.at(k).front() + ")";
      const std::string& licence = credit->second.licence;
      out +=
          wrapped(what + ": " + credit->second.by + "; " + (is_licence_name(licence) ? licence_name(licence) : licence),
                  76, "  ");
    }
    out += "\n";
  }
  out += wrapped(
      "The program is free software under the GNU General Public License, version 2 or any later version; "
      "a built program file as a whole comes under version 2. The copyright file beside this one says "
      "which file comes under which terms.");
  return out;
}

// Each character of the source is looked at once, so the "&" of an entity just written is not
// escaped again; calling this twice on a text would do that.
std::string xml_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string metainfo_links(const std::string& homepage) {
  if (homepage.empty()) return "";
  // The slash is added only when the home page lacks one, so the address has a single slash there
  // either way. base is escaped here and goes into the image lines as it is.
  const std::string base = xml_escaped(homepage) + (homepage.ends_with("/") ? "" : "/") + "screenshots/";
  std::string out = "  <url type=\"homepage\">" + xml_escaped(homepage) + "</url>\n  <screenshots>\n";
  const struct {
    const char *file, *caption;
  } shots[] = {
      {"show.png", "The show: a page of letters over the portrait"},
      {"form.png", "The start screen and its setup form"},
      {"end.png", "The end screen"},
  };
  // The test compares pointers, not text: only the first entry holds shots[0]'s own pointer, so it
  // alone is marked as the default screenshot.
  for (const auto& shot : shots)
    out += std::string(shot.file == shots[0].file ? "    <screenshot type=\"default\">\n" : "    <screenshot>\n") +
           "      <caption>" + shot.caption + "</caption>\n      <image>" + base + shot.file + "</image>\n" +
           "    </screenshot>\n";
  return out + "  </screenshots>\n";
}

}  // namespace board
