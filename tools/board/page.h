// A board's page for a browser, made with no compiler: the site (the page,
// its script, style and service worker, the program intro.js and
// intro.wasm), the same for every board and built once, and beside it the
// board's own files:
//
//   loader                the program file without a program proper (the
//                         program is intro.wasm): the board's data block and tail
//   apocalyp.669          the module
//   index.html            the site's template with the board's title and the
//                         sizes of the files the page loads
//   manifest.webmanifest  the installable page, named as the page
//   favicon.png, icon-192.png, icon-512.png   cut from the portrait
//   embedded.js           intro.wasm, loader and apocalyp.669 as base64, for
//                         the page opened as a file
//
// and gzip and brotli copies of the board's files where the site has such
// copies of its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace board {

using PageFiles = std::map<std::string, std::vector<uint8_t>>;

// The site a page is made from: `given` when not empty, else the kit's own
// build's (beside the build's run folder), else the installed intro's. Its
// folder, or nullopt with one line that says where the kit looked and how to
// get a site.
std::optional<std::string> find_site(const std::string& own_folder, const std::string& given, std::string* error);

// Text escaped for HTML: & < > " and '.
std::string html_text(std::string_view text);
// A JSON string, quotes and all (UTF-8 kept as it is).
std::string json_string(std::string_view text);

// The site's template index.html with the page's title and the sizes of the
// files it loads ("NAME=BYTES" words, in order); nullopt with a reason when
// the template lacks the empty <title></title> or sizes it fills.
std::optional<std::string> page_index(const std::string& templ, const std::string& title,
                                      const std::vector<std::pair<std::string, uint64_t>>& sizes, std::string* error);

// The web app manifest of a page of that title.
std::string page_manifest(const std::string& title);

// embedded.js with these files, in order.
std::string embedded_script(const std::vector<std::pair<std::string, const std::vector<uint8_t>*>>& files);

// The files of the board's page by name, from the board's data (make_data's
// files), its window title and the site folder; nullopt with a one-line
// reason when the site is not one.
std::optional<PageFiles> page_files(const PageFiles& data, const std::string& title, const std::string& site,
                                    std::string* error);

// Writes the page's files into out, each whole, leaving those already as they
// are; a compressed copy of one of them that the page no longer has goes (a
// server would send it for the new file). A folder made here goes again when
// a file cannot be written. False with a one-line reason.
bool write_page(const std::string& out, const PageFiles& files, std::string* error);

}  // namespace board
