// A board's page: the site's files copied, the board's own made beside them.
#include "tools/board/page.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "assets/textscreen/screen_codec.h"
#include "host/png_file.h"
#include "host/utf8.h"
#include "host/whole_file.h"
#include "tools/board/icons.h"
#include "tools/board/problems.h"
#include "tools/board/program_file.h"

namespace board {

namespace {

namespace fs = std::filesystem;

// What every site holds: the template, the page's script, style and service
// worker, the program.
constexpr const char* kSiteFiles[] = {"index.html", "page.js", "page.css", "sw.js", "intro.js", "intro.wasm"};
// What the kit writes for the board (in place of any the site holds), and of
// those the ones a browser fetches that compress.
constexpr const char* kBoardFiles[] = {"index.html",  "loader",       "apocalyp.669", "manifest.webmanifest",
                                       "favicon.png", "icon-192.png", "icon-512.png", "embedded.js"};
// page_files looks up each of these with at(), so a name added here must be made before the
// compressed copies are.
constexpr const char* kCompressed[] = {"index.html", "loader", "apocalyp.669", "manifest.webmanifest"};
// is_copy and is_boards cut three characters off a name, so an ending added here must be three
// long.
constexpr const char* kCopies[] = {".gz", ".br"};
// The page's install icons, by name and size.
constexpr std::pair<const char*, int> kIcons[] = {{"favicon.png", 32}, {"icon-192.png", 192}, {"icon-512.png", 512}};
// The manifest's short name: what a launcher shows under the icon.
constexpr size_t kShortNameChars = 24;

bool is_copy(const std::string& name) {
  // The name must be longer than the ending, so a file called just .gz is no copy and the plain
  // name is never empty.
  return std::any_of(std::begin(kCopies), std::end(kCopies),
                     [&](const char* s) { return name.size() > 3 && name.compare(name.size() - 3, 3, s) == 0; });
}

// Whether the file of the site is one the kit writes for the board, or a
// compressed copy of one.
bool is_boards(const std::string& name) {
  // A copy goes with the file it was made from: loader.br is the board's, intro.wasm.br the
  // site's. Names are paths within the site, so make/index.html is not taken for the board's
  // index.html.
  const std::string plain = is_copy(name) ? name.substr(0, name.size() - 3) : name;
  return std::find(std::begin(kBoardFiles), std::end(kBoardFiles), plain) != std::end(kBoardFiles);
}

// gzip as `gzip -9 -n` writes it: no name, no time.
std::vector<uint8_t> gzipped(const std::vector<uint8_t>& in) {
  z_stream z{};
  // The 15 is the largest window, and the 16 added to it asks zlib for a gzip header and trailer
  // in place of its own. As no header fields are set, the name is left out and the time is zero,
  // so equal input gives equal bytes.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, in.size()));
  // zlib's field is not const unless it is built so, but deflate only reads the input.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);  // the bound holds the whole stream
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// brotli at its best, as `brotli -q 11` writes it.
std::vector<uint8_t> brotlied(const std::vector<uint8_t>& in) {
  // size goes in as the room in out and comes back as the number of bytes written, hence the
  // second resize.
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  std::vector<uint8_t> out(size);
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(), in.data(), &size,
                        out.data());
  out.resize(size);
  return out;
}

std::string base64(const std::vector<uint8_t>& in) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  for (size_t i = 0; i < in.size(); i += 3) {
    const size_t n = std::min<size_t>(3, in.size() - i);
    uint32_t v = static_cast<uint32_t>(in[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(in[i + 1]) << 8;
    if (n > 2) v |= in[i + 2];
    // n bytes fill n + 1 digits and "=" takes the rest. The single byte 0x4D makes v 0x4D0000,
    // whose top two groups of six bits are 19 and 16, which gives "TQ==".
    for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Replaces the one `marker` of text by `with`; false when text has it not
// once.
bool fill(std::string* text, const std::string& marker, const std::string& with) {
  // A marker found twice is refused like a missing one, since it would be unclear which to fill.
  // The text is unchanged when this returns false.
  const size_t at = text->find(marker);
  if (at == std::string::npos || text->find(marker, at + 1) != std::string::npos) return false;
  text->replace(at, marker.size(), with);
  return true;
}

}  // namespace

std::optional<std::string> find_site(const std::string& own_folder, const std::string& given, std::string* error) {
  if (!given.empty()) return given;  // page_files says what it lacks
  std::error_code ec;
  const fs::path built = (fs::path(own_folder) / LOADER_KIT_BUILD_SITE).lexically_normal();
  const fs::path installed = (fs::path(own_folder) / LOADER_KIT_INSTALLED_SITE).lexically_normal();
  // The build's site is tried before the installed one. intro.wasm alone decides here; page_files
  // checks the other files a site needs.
  for (const fs::path& site : {built, installed})
    if (fs::is_regular_file(site / "intro.wasm", ec)) return site.string();
  *error =
      "no site to make the page from (the page's files and the program intro.wasm, the same for every board): "
      "there is none in " +
      built.string() + " nor in " + installed.string() +
      "; build one in the intro's source tree with scripts/build-web.sh (it writes build/web-site/) and give "
      "it with --site";
  return std::nullopt;
}

std::string html_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, so that the bytes of UTF-8 characters are not taken for control characters where
    // char is signed. They go out as they are, so the text has to be UTF-8 for the JSON to be
    // valid.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::optional<std::string> page_index(const std::string& templ, const std::string& title,
                                      const std::vector<std::pair<std::string, uint64_t>>& sizes, std::string* error) {
  std::string words;
  // Gives pairs with spaces between, such as "loader=120 apocalyp.669=80". The names are not
  // escaped, so they must hold no space, "=" or quote.
  for (const auto& [name, bytes] : sizes) words += (words.empty() ? "" : " ") + name + "=" + std::to_string(bytes);
  std::string page = templ;
  const std::string sizes_marker = "<meta name=\"loader-file-sizes\" content=\"\">";
  // The errors start with a verb because page_files puts the template's path before them. The
  // title can go in first: html_text leaves no "<" in it, so it cannot bring in a second sizes
  // marker.
  if (!fill(&page, "<title></title>", "<title>" + html_text(title) + "</title>")) {
    *error = "holds no empty <title></title> to fill: it is not the site's template (a board's page is no site)";
    return std::nullopt;
  }
  if (!fill(&page, sizes_marker, "<meta name=\"loader-file-sizes\" content=\"" + words + "\">")) {
    *error = "holds no empty " + sizes_marker + " to fill: it is not the site's template";
    return std::nullopt;
  }
  return page;
}

std::string page_manifest(const std::string& title) {
  // At most kShortNameChars characters, cut between two, no space at its end.
  size_t end = 0;
  // Steps by whole characters, so no UTF-8 sequence is cut; a byte that is not text counts as one.
  // A title of 30 ASCII characters ends at byte 24, one of 30 two-byte characters at byte 48.
  for (size_t chars = 0; end < title.size() && chars < kShortNameChars; ++chars) {
    const auto ch = host::utf8_char_at(title, end);
    end += ch ? ch->bytes : 1;
  }
  std::string short_name = title.substr(0, end);
  while (!short_name.empty() && short_name.back() == ' ') short_name.pop_back();
  return "{\n"
         "  \"name\": " +
         json_string(title) +
         ",\n"
         "  \"short_name\": " +
         json_string(short_name) +
         ",\n"
         "  \"start_url\": \"./index.html\",\n"
         "  \"scope\": \"./\",\n"
         "  \"display\": \"fullscreen\",\n"
         "  \"orientation\": \"landscape\",\n"
         "  \"background_color\": \"#000000\",\n"
         "  \"theme_color\": \"#000000\",\n"
         "  \"icons\": [\n"
         "    {\n"
         "      \"src\": \"icon-192.png\",\n"
         "      \"sizes\": \"192x192\",\n"
         "      \"type\": \"image/png\"\n"
         "    },\n"
         "    {\n"
         "      \"src\": \"icon-512.png\",\n"
         "      \"sizes\": \"512x512\",\n"
         "      \"type\": \"image/png\"\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

std::string embedded_script(const std::vector<std::pair<std::string, const std::vector<uint8_t>*>>& files) {
  std::string out =
      "// The program and its files for the page opened as a file (made by the board kit).\n"
      "window.loaderEmbedded = {\n";
  // Base64 has no character that needs escaping within the quotes, and JavaScript, unlike JSON,
  // allows the comma after the last entry.
  for (const auto& [name, bytes] : files) out += "  " + json_string(name) + ": \"" + base64(*bytes) + "\",\n";
  return out + "};\n";
}

std::optional<PageFiles> page_files(const PageFiles& data, const std::string& title, const std::string& site,
                                    std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(site, ec)) {
    *error = "the site " + site + (fs::exists(site, ec) ? " is not a folder" : " is not there") +
             "; give the folder scripts/build-web.sh writes, build/web-site";
    return std::nullopt;
  }
  // Checked before anything is read, so a site that lacks one of these is refused with the name of
  // the missing file.
  for (const char* name : kSiteFiles)
    if (!fs::is_regular_file(fs::path(site) / name, ec)) {
      *error = "the site " + site + " has no " + name + "; give the folder scripts/build-web.sh writes, build/web-site";
      return std::nullopt;
    }
  PageFiles out;
  // The site's files in its folders too (make.html's make/), by their paths in it.
  std::vector<fs::path> entries;
  for (auto it = fs::recursive_directory_iterator(site, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    entries.push_back(it->path());
  // A second loop, because the checks here write to ec, which the walk above tests to know when to
  // stop.
  for (const fs::path& path : entries) {
    // generic_string writes "/" on every platform, so the names serve as paths on the page too.
    const std::string name = path.lexically_relative(site).generic_string();
    // Folders are skipped as well; write_page makes them from the files' paths.
    if (is_boards(name) || !fs::is_regular_file(path, ec)) continue;
    std::string why;
    auto bytes = screen::read_file(path.string(), &why, int64_t{256} << 20);
    if (!bytes) {
      *error = "cannot read " + path.string() + ": " + why;
      return std::nullopt;
    }
    out[name] = std::move(*bytes);
  }
  std::string why;
  // The loop above passed over index.html as one of the board's names, so it is read here as the
  // template, with a limit of 1 MiB.
  const std::string templ_path = (fs::path(site) / "index.html").string();
  const auto templ = screen::read_file(templ_path, &why, int64_t{1} << 20);
  if (!templ) {
    *error = "cannot read " + templ_path + ": " + why;
    return std::nullopt;
  }

  // The program proper is left empty, since on the page intro.wasm is the program; this loader
  // carries only the board's data.
  out["loader"] = program_file({}, data.at("block.bin"), data.at("picture.raw"), data.at("speech.mod"));
  out["apocalyp.669"] = data.at("apocalyp.669");
  // The sizes are taken from out, so the three files must be in it, in their final form, before
  // the index is made.
  const auto index = page_index(std::string(templ->begin(), templ->end()), title,
                                {{"intro.wasm", out.at("intro.wasm").size()},
                                 {"loader", out.at("loader").size()},
                                 {"apocalyp.669", out.at("apocalyp.669").size()}},
                                &why);
  if (!index) {
    *error = templ_path + " " + why;
    return std::nullopt;
  }
  out["index.html"] = bytes_of(*index);
  out["manifest.webmanifest"] = bytes_of(page_manifest(title));
  for (const auto& [name, size] : kIcons)
    if (!host::encode_png(icon(data.at("picture.raw"), data.at("pal.bin"), size), &out[name], error, name))
      return std::nullopt;
  // The script gets pointers to the entries in out, which saves a copy of each file before it is
  // encoded.
  out["embedded.js"] = bytes_of(embedded_script({{"intro.wasm", &out.at("intro.wasm")},
                                                 {"loader", &out.at("loader")},
                                                 {"apocalyp.669", &out.at("apocalyp.669")}}));

  // Compressed copies of the board's files of each kind the site has for its own.
  for (const char* copy : kCopies) {
    // The site's copies of intro.wasm show which kinds it has: with intro.wasm.br there and no
    // intro.wasm.gz, only .br copies are made. This comes last, when the files to compress are
    // finished.
    if (!out.count(std::string("intro.wasm") + copy)) continue;
    for (const char* name : kCompressed)
      out[name + std::string(copy)] = copy == std::string(".gz") ? gzipped(out.at(name)) : brotlied(out.at(name));
  }
  return out;
}

bool write_page(const std::string& out, const PageFiles& files, std::string* error) {
  std::error_code ec;
  // Kept from before anything is made, because failed needs to know whether the folder is this
  // call's own.
  const bool existed = fs::exists(out, ec);
  if (existed && !fs::is_directory(out, ec)) {
    *error = "cannot write the page into " + out + ": not a folder";
    return false;
  }
  if (!existed && !fs::create_directories(out, ec)) {
    *error = "cannot make the folder " + out + ": " + ec.message();
    return false;
  }
  auto failed = [&] {
    // Only a folder made by this call is removed again. One that was there may hold other files,
    // so it stays, with what was written so far.
    if (!existed) fs::remove_all(out, ec);
    return false;
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = (fs::path(out) / name).string();
    std::string why;
    // A file that holds the same bytes already is left alone. When it cannot be read, as when it
    // is not there yet, it is written.
    if (auto have = screen::read_file(path, &why, INT64_MAX); have && *have == bytes) continue;
    // For names with a folder in them, such as those under make/. The result is not tested, as the
    // write that follows fails if the folder is missing.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!host::write_whole_file(path, bytes, error)) return failed();
  }
  // Writing over an earlier page can leave a loader.gz of the old loader beside the new one, and a
  // server might send that instead. Copies that are not in files are therefore removed; copies
  // themselves are skipped, so nothing looks for loader.gz.gz.
  for (const auto& [name, bytes] : files) {
    if (is_copy(name)) continue;
    for (const char* copy : kCopies) {
      if (files.count(name + copy)) continue;
      const fs::path stale = fs::path(out) / (name + copy);
      // remove also gives false, with ec clear, when there was no such file; only a false with an
      // error set is a failure.
      if (!fs::remove(stale, ec) && ec) {
        *error = "cannot remove " + stale.string() + ", a copy of an earlier " + name + ": " + ec.message();
        return failed();
      }
    }
  }
  return true;
}

}  // namespace board
