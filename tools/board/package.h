// What an intro's package carries about its board besides the programs: the
// copyright file made from board.toml's [credits], the board's own README,
// and the metainfo's links to the home page board.toml names. Plain text
// made from the settings, for the package build (loader-board package) and
// the metainfo (loader-board make).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/folder.h"
#include "tools/board/problems.h"
#include "tools/board/settings.h"

namespace board {

// The files of the folder each credit covers, by part (kCreditParts), as the
// folder names them: pages: board.toml and pages.txt; pictures: the face's
// pictures there are; screens: start.ans and end.ans; voice: speech.wav or
// speech.txt; music: the module. A part without files is left out.
using CreditedFiles = std::map<std::string, std::vector<std::string>>;
CreditedFiles credited_files(const Folder& f);

// The settings of the folder's board.toml; nothing with the problems.
std::optional<Settings> board_settings(const Folder& f, Problems* problems);

// The credits a package needs and the settings lack: one for each part that
// has files. `lines` is what to add to board.toml, as it is to be written;
// both empty when nothing lacks.
struct MissingCredits {
  std::optional<Problem> problem;
  std::string lines;
};
MissingCredits missing_credits(const Settings& s, const CreditedFiles& files, const std::string& toml_path);

// The Debian copyright file (machine-readable format 1.0): the program under
// GPL-2+ with the fonts' note, then a paragraph for each credit over its files
// under `under` (the board folder's path in the package's source; the pages'
// credit covers the whole folder), then each licence named. Needs every
// credit missing_credits asks for.
std::string debian_copyright(const Settings& s, const CreditedFiles& files, const std::string& under);

// The installed commands the README names; a package without a recorder of
// its own has none.
struct Commands {
  std::string start, recorder;
};

// The board's README: what the intro is, how to start and end it, its home
// page, and its credits.
std::string readme(const Settings& s, const CreditedFiles& files, const Commands& commands);

// Text for XML: & < > " and ' as their entities.
std::string xml_escaped(const std::string& s);

// The metainfo's <url type="homepage"> and <screenshots> (show.png, form.png
// and end.png under the homepage's screenshots/), indented for the component,
// each line ending in a line break; empty without a homepage.
std::string metainfo_links(const std::string& homepage);

}  // namespace board
