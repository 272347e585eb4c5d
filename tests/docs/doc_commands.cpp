/*
 * Turns the text of a documentation page into fenced blocks and shell commands, then checks them
 * against the source tree and the built programs without running the commands themselves; a
 * separate step does run the blocks. read_page finds the blocks and the layout problems, and
 * commands_of splits a block into commands, each with its line, its leading assignments and the
 * folder it would run in. Checker::check starts from the page's own problems and adds those of
 * commands, script names and links, asking built programs for their --help. run_cheap_blocks
 * executes the sh blocks that are not marked options-only in a temporary tree of links. Both
 * consult refused, so a block that would install packages or become root is reported and not
 * executed.
 */
#include "tests/docs/doc_commands.h"

#include "tests/support/command.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace doc_commands {
namespace {

// The one marker word read_page accepts; the messages quote it too, so changing it here changes
// both together.
const char kMarker[] = "options-only";

// The carriage return is trimmed as well, because lines_of splits at the newline alone and leaves
// it on pages with CRLF line ends.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A newline at the very end adds no empty last line, while empty lines in between are kept, so
// index i stays line i + 1 of the text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string where(const std::string& page, int line) { return page + ":" + std::to_string(line) + ": "; }

bool is_list_item(const std::string& line) {
  static const std::regex item(R"(^\s*([-*+]|\d+\.)\s)");
  return std::regex_search(line, item);
}

// A file that cannot be opened reads as an empty string, so callers that care whether it exists
// must test that themselves.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of one logical line, split into simple commands at ; && || | & and
// parentheses. Quotes are removed as the shell removes them; `$` is kept as it
// stands. Redirections and their targets are dropped; # starts a comment.
std::vector<std::vector<std::string>> split_commands(const std::string& s) {
  // The list starts with one empty command so that back() is valid throughout. For example, `A=1
  // foo 2>&1 | grep "x y"` gives {A=1, foo} and {grep, x y}: the 2 goes with the redirection, the
  // 1 is dropped as its target.
  std::vector<std::vector<std::string>> commands(1);
  std::string word;
  // in_word is kept apart from word being empty, so that a quoted empty argument still counts as a
  // word; redirect says that the next finished word is a target to drop.
  bool in_word = false, redirect = false;
  auto end_word = [&] {
    if (!in_word) return;
    if (redirect) redirect = false;
    else commands.back().push_back(word);
    word.clear();
    in_word = false;
  };
  auto end_command = [&] {
    end_word();
    // A new command is opened only after a non-empty one, so the two characters of && or || make a
    // single split.
    if (!commands.back().empty()) commands.emplace_back();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'') {
      in_word = true;
      for (++i; i < s.size() && s[i] != '\''; ++i) word += s[i];
    } else if (c == '"') {
      in_word = true;
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        // Inside double quotes a backslash escapes only a double quote, a backslash, $ or a
        // backquote; before another character it is kept as part of the word.
        if (s[i] == '\\' && i + 1 < s.size() && std::string("\"\\$`").find(s[i + 1]) != std::string::npos) ++i;
        word += s[i];
      }
    } else if (c == '\\' && i + 1 < s.size()) {
      in_word = true;
      word += s[++i];
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (c == '#' && !in_word) {
      // A # inside a word, as in page.md#part, does not get here and is kept as an ordinary
      // character.
      break;
    } else if (c == '>' || c == '<') {
      // A file descriptor's number before it belongs to the redirection.
      if (in_word && word.find_first_not_of("0123456789") == std::string::npos) {
        word.clear();
        in_word = false;
      }
      // Ends a word written directly against the sign, as in foo>out, before redirect is set; the
      // other way round foo would be dropped as the target.
      end_word();
      while (i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '&')) ++i;
      redirect = true;
    } else if (std::string(";&|()").find(c) != std::string::npos) {
      end_command();
    } else {
      in_word = true;
      word += c;
    }
  }
  end_word();
  // The last command is empty when the line was blank, was a comment or ended in a separator.
  if (commands.back().empty()) commands.pop_back();
  return commands;
}

bool is_assignment(const std::string& word) {
  static const std::regex assignment(R"(^[A-Za-z_][A-Za-z0-9_]*=)");
  return std::regex_search(word, assignment);
}

// True for words whose place in the tree cannot be told from the page: empty, starting with ~ or
// /, or holding a $ anywhere. split_commands keeps the $ even in quotes, so such words are
// recognised here.
bool names_shell_value(const std::string& word) {
  return word.empty() || word[0] == '~' || word[0] == '/' || word.find('$') != std::string::npos;
}

// GitHub's anchor for a heading: lower case, punctuation dropped, spaces as -.
std::set<std::string> anchors_of(const std::string& text) {
  // For example, "## Build & run" gives build--run: the & is dropped, but the spaces on both sides
  // of it each become a dash.
  std::set<std::string> anchors;
  bool fence = false;
  for (const auto& line : lines_of(text)) {
    // Fences are followed because a # at the start of a line in a code block is a shell comment,
    // not a heading.
    if (trim(line).rfind("```", 0) == 0) fence = !fence;
    if (fence || line.rfind('#', 0) != 0) continue;
    const auto start = line.find_first_not_of('#');
    if (start == std::string::npos || line[start] != ' ') continue;
    std::string anchor;
    for (char c : trim(line.substr(start))) {
      // The cast keeps bytes above 127 from becoming negative arguments to isalnum and tolower,
      // which is undefined behaviour.
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
      else if (c == ' ') anchor += '-';
    }
    anchors.insert(anchor);
  }
  return anchors;
}

// Turns an offset into the page text into a line number counted from 1, by counting the newlines
// before it.
int line_at(const std::string& text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The options a program's --help names: every -x and --name in it.
std::set<std::string> dash_words(const std::string& help) {
  std::set<std::string> words;
  // The option must stand at the start or after white space, a comma or an opening bracket, so the
  // dash in read-only is not taken for one. Group 2 leaves that character out, and the match stops
  // before =, so --size=N gives --size.
  static const std::regex option(R"((^|[\s,\[])(--?[A-Za-z][A-Za-z0-9_-]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) words.insert((*it)[2]);
  return words;
}

// Collects the first word of each indented line after "Subcommands:". The first line that does not
// fit, such as a blank one or the next title, ends the list; without that title the result is
// empty.
std::vector<std::string> subcommands_of(const std::string& help) {
  std::vector<std::string> names;
  bool in = false;
  static const std::regex entry(R"(^\s+([a-z][A-Za-z0-9_-]*)(\s|$))");
  for (const auto& line : lines_of(help)) {
    if (trim(line) == "Subcommands:") {
      in = true;
      continue;
    }
    if (!in) continue;
    std::smatch m;
    if (!std::regex_search(line, m, entry)) break;
    names.push_back(m[1]);
  }
  return names;
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH is read as an empty one, since building a string from a null pointer is not
  // allowed.
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

// The programs this tree builds: named bare, they are not found on a fresh clone.
bool is_ours(const std::string& name) { return name.rfind("loader", 0) == 0; }

bool is_builtin(const std::string& name) {
  static const std::set<std::string> builtins = {"cd",   "export", "set",  "unset", "true", "false", "test", "[",
                                                 "echo", "printf", "exit", ":",     "wait", "trap",  "umask"};
  return builtins.count(name) > 0;
}

// Package names the page says how to install (`apt-get install A B`); a
// program not installed here must be among them, or begin one of them.
std::set<std::string> install_hints(const std::string& text) {
  std::set<std::string> names;
  static const std::regex hint(R"(apt-get install((\s+[A-Za-z0-9][A-Za-z0-9.+-]*)+))");
  for (std::sregex_iterator it(text.begin(), text.end(), hint), end; it != end; ++it) {
    // Group 1 holds the whole run of names, so it is split again here: `apt-get install g++ cmake`
    // gives g++ and cmake.
    std::istringstream words((*it)[1].str());
    for (std::string w; words >> w;) names.insert(w);
  }
  return names;
}

// The scripts of the tree a script runs, itself included, by their names in its text.
std::vector<std::string> script_texts(const fs::path& source, const fs::path& script) {
  std::vector<std::string> texts;
  // The scripts already read are remembered, so two scripts that name each other do not keep the
  // loop going.
  std::set<fs::path> seen;
  std::vector<fs::path> todo = {script};
  static const std::regex named(R"(((scripts|bench)/[A-Za-z0-9_.-]+\.sh))");
  while (!todo.empty()) {
    const fs::path p = todo.back();
    // The given script is taken first, so texts[0] is its own text whenever it is a regular file;
    // Checker::check relies on this for the options.
    todo.pop_back();
    if (!seen.insert(p).second || !fs::is_regular_file(p)) continue;
    texts.push_back(read_text(p));
    const std::string& t = texts.back();
    for (std::sregex_iterator it(t.begin(), t.end(), named), end; it != end; ++it)
      todo.push_back(source / (*it)[1].str());
  }
  return texts;
}

// Whether a command changes the machine: installs or removes packages, or runs
// as another user. The test never runs such a block.
bool changes_the_machine(const Command& c) {
  if (c.words.empty()) return false;
  // The folder is cut off, so /usr/bin/sudo is recognised like sudo.
  const std::string prog = fs::path(c.words[0]).filename().string();
  static const std::set<std::string> as_root = {"sudo", "su", "doas", "pkexec"};
  static const std::set<std::string> apt = {"apt", "apt-get", "aptitude"};
  static const std::set<std::string> apt_changes = {"install",   "reinstall",    "remove",       "purge",
                                                    "upgrade",   "full-upgrade", "dist-upgrade", "autoremove",
                                                    "build-dep", "satisfy"};
  static const std::set<std::string> dpkg_changes = {"--install", "--remove", "--purge", "--unpack", "--configure"};
  if (as_root.count(prog)) return true;
  // Every argument is looked at, not just the first, because options may come before the action,
  // as in `apt-get -y install foo`. For dpkg the short letters may also be joined in one word.
  for (size_t k = 1; k < c.words.size(); ++k) {
    const std::string& w = c.words[k];
    if (apt.count(prog) && apt_changes.count(w)) return true;
    if (prog == "dpkg" && (dpkg_changes.count(w) ||
                           (w.size() > 1 && w[0] == '-' && w[1] != '-' && w.find_first_of("irP") != std::string::npos)))
      return true;
  }
  return false;
}

// A block that changes the machine, not marked options-only: the problem,
// naming the page and the command's line; else nothing.
std::optional<std::string> refused(const Page& page, const Block& block) {
  // Marked blocks pass here because run_cheap_blocks skips them; their names and options still go
  // through Checker::check.
  if (block.lang != "sh" || block.options_only) return std::nullopt;
  for (const auto& c : commands_of(block)) {
    if (!changes_the_machine(c)) continue;
    std::string command;
    for (const auto& w : c.words) command += (command.empty() ? "" : " ") + w;
    return where(page.name, c.line) + "'" + command +
           "' installs packages or runs as root, which the test never does: mark the block <!-- commands: " + kMarker +
           " --> (its names and options are still checked)";
  }
  return std::nullopt;
}

}  // namespace

// Goes through the page once, line by line, with at most one open block. Problems are collected in
// the page, not thrown, so one reading reports all it finds.
Page read_page(const std::string& name, const std::string& text) {
  Page page{name, text, {}, {}};
  static const std::regex marker_line(R"(^\s*<!--\s*commands:\s*(.*?)\s*-->\s*$)");
  static const std::set<std::string> shells = {"bash", "shell", "console", "shell-session", "zsh", "sh-session"};
  const auto lines = lines_of(text);
  std::optional<Block> block;
  // Holds the marker until the next fence uses it up; marker_line_no remembers its line for the
  // message if no fence follows.
  std::string marker;
  int marker_line_no = 0;
  bool blank_before = true, in_list = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int no = static_cast<int>(i) + 1;
    const std::string& line = lines[i];
    const std::string t = trim(line);
    // Inside a block only the closing fence has a meaning; other lines are kept untrimmed, so
    // markers, lists and indentation in it are not interpreted.
    if (block) {
      if (t.rfind("```", 0) == 0) {
        page.blocks.push_back(*block);
        block.reset();
        blank_before = false;
      } else {
        block->text += line + "\n";
      }
      continue;
    }
    if (t.rfind("```", 0) == 0) {
      const std::string lang = trim(t.substr(3));
      if (lang.empty())
        page.problems.push_back(where(name, no) + "a fence without a language: ```sh for commands, ```text for output");
      else if (shells.count(lang))
        page.problems.push_back(where(name, no) + "```" + lang + ": write ```sh, so the commands are checked");
      // The block's line is that of its first line of text, one below the fence; commands_of
      // counts from it.
      block = Block{no + 1, lang, !marker.empty(), ""};
      marker.clear();
      continue;
    }
    // Blank lines are passed before the marker is tested, so they may stand between a marker and
    // its fence.
    if (t.empty()) {
      blank_before = true;
      continue;
    }
    // The line is neither blank nor a fence, so a pending marker has lost its block. A second
    // marker in a row reports the first one this way.
    if (!marker.empty())
      page.problems.push_back(where(name, marker_line_no) + "the marker is not followed by a ``` block");
    marker.clear();
    std::smatch m;
    if (std::regex_match(line, m, marker_line)) {
      if (m[1] != kMarker)
        page.problems.push_back(where(name, no) + "unknown marker '" + m[1].str() +
                                "': the one there is <!-- commands: " + kMarker + " -->");
      else marker = kMarker, marker_line_no = no;
      continue;
    }
    // In Markdown four spaces or a tab make a code block only after a blank line and outside a
    // list; within a list the same indentation continues the item.
    const bool indented = line.rfind("    ", 0) == 0 || line.rfind('\t', 0) == 0;
    if (indented && blank_before && !in_list)
      page.problems.push_back(where(name, no) +
                              "an indented code block: fence it as ```sh (commands) or ```text (output)");
    // An unindented line right after a list's text still belongs to the list, while one after a
    // blank line ends it unless it is an item itself. Indented lines leave the state as it was.
    if (!indented) in_list = is_list_item(line) || (in_list && !blank_before);
    blank_before = false;
  }
  // An unclosed block is reported at its fence, hence the - 1, and is not added to the blocks, so
  // its commands are not checked.
  if (block) page.problems.push_back(where(name, block->line - 1) + "the block is never closed");
  if (!marker.empty())
    page.problems.push_back(where(name, marker_line_no) + "the marker is not followed by a ``` block");
  return page;
}

Page read_page_of(const Tree& tree, const std::string& name) { return read_page(name, read_text(tree.source / name)); }

std::vector<Command> commands_of(const Block& block) {
  std::vector<Command> commands;
  // The folder is followed as a path relative to the top of the tree and carried from one command
  // to the next.
  fs::path cwd = ".";
  const auto lines = lines_of(block.text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Taken before continuation lines are joined, so a command spread over several lines is
    // reported at its first one.
    const int no = block.line + static_cast<int>(i);
    std::string logical = lines[i];
    while (!logical.empty() && logical.back() == '\\' && i + 1 < lines.size()) {
      logical.pop_back();
      logical += " " + lines[++i];
    }
    for (auto& words : split_commands(logical)) {
      // The command gets the folder from before it runs; a cd changes the folder for the commands
      // after it, not for itself.
      Command c{no, {}, {}, cwd};
      size_t k = 0;
      while (k < words.size() && is_assignment(words[k])) c.env.push_back(words[k++]);
      c.words.assign(words.begin() + static_cast<long>(k), words.end());
      // A cd to a place that cannot be known sets the folder to /. It stays absolute through later
      // relative cds, and host_path then gives nothing for paths below it. Otherwise the path is
      // normalised: from build, `cd ../bench` gives bench.
      if (c.words.size() >= 2 && c.words[0] == "cd")
        cwd = names_shell_value(c.words[1]) ? fs::path("/") : (cwd / c.words[1]).lexically_normal();
      commands.push_back(std::move(c));
    }
  }
  return commands;
}

namespace {

// Where a path of a page lies on this machine: `build/` is the build folder,
// and a board's tree `build/boards/NAME/` has the same layout as it.
// Nothing for a path through a variable, the home folder or outside the tree.
std::optional<fs::path> host_path(const Tree& tree, const fs::path& cwd, const std::string& word) {
  if (names_shell_value(word) || cwd.is_absolute()) return std::nullopt;
  const fs::path rel = (cwd / word).lexically_normal();
  std::vector<fs::path> parts(rel.begin(), rel.end());
  // After normalising, a leading .. means that the path climbs out of the tree.
  if (parts.empty() || parts[0] == "..") return std::nullopt;
  if (parts[0] != "build") return tree.source / rel;
  // The number of leading parts to leave out: build/tests/a becomes tests/a in the build folder,
  // and build/boards/NAME/tests/a becomes the same.
  size_t from = 1;
  if (parts.size() >= 3 && parts[1] == "boards") from = 3;
  fs::path p = tree.build;
  for (size_t k = from; k < parts.size(); ++k) p /= parts[k];
  return p;
}

// Compares the paths as text, without following links; the folder itself counts as within.
bool within(const fs::path& p, const fs::path& folder) {
  const auto rel = p.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

const std::string& Checker::help_of(const std::vector<std::string>& argv) {
  // Each command line is run once and its output kept, even when it is empty, because pages name
  // the same program many times. Error output is included for programs that print their help
  // there.
  auto it = help_.find(argv);
  if (it != help_.end()) return it->second;
  return help_[argv] = testing_support::run({.argv = argv, .stderr_to_stdout = true}, 20).out;
}

std::vector<std::string> Checker::options_of(const fs::path& program, const std::vector<std::string>& words) {
  std::vector<std::string> problems;
  const std::string name = words[0];
  if (program.filename() == "loader") {
    if (words.size() > 1) problems.push_back(name + ": the intro reads no arguments");
    return problems;
  }
  const std::string& help = help_of({program.string(), "--help"});
  std::set<std::string> accepted = dash_words(help);
  // With no option found, every option on the page would look wrong, so one problem is reported
  // instead.
  if (accepted.empty()) return {name + ": its --help lists no options to check against"};
  const auto subcommands = subcommands_of(help);
  if (!subcommands.empty()) {
    // The first word without a leading dash is taken as the subcommand. Its own help is added to
    // the general options, so both kinds are accepted after it.
    auto first =
        std::find_if(words.begin() + 1, words.end(), [](const std::string& w) { return w.rfind('-', 0) != 0; });
    if (first != words.end()) {
      if (std::find(subcommands.begin(), subcommands.end(), *first) == subcommands.end()) {
        std::string all;
        for (const auto& s : subcommands) all += " " + s;
        problems.push_back(name + ": no command '" + *first + "' (it has:" + all + ")");
      } else {
        const auto more = dash_words(help_of({program.string(), *first, "--help"}));
        accepted.insert(more.begin(), more.end());
      }
    }
  }
  for (size_t k = 1; k < words.size(); ++k) {
    const std::string& w = words[k];
    // A lone dash and negative numbers such as -5 are values, not options.
    if (w.size() < 2 || w[0] != '-' || std::isdigit(static_cast<unsigned char>(w[1]))) continue;
    const std::string option = w.substr(0, w.find('='));
    if (!accepted.count(option)) problems.push_back(name + ": no option " + option + " (see " + name + " --help)");
  }
  return problems;
}

std::vector<std::string> Checker::check(const Page& page) {
  // Starts from what read_page found, so callers get layout problems and command problems in one
  // list.
  std::vector<std::string> problems = page.problems;
  const auto hints = install_hints(page.text);
  for (const auto& block : page.blocks) {
    if (block.lang != "sh") continue;
    if (const auto why = refused(page, block)) problems.push_back(*why);
    for (const auto& c : commands_of(block)) {
      const std::string at = where(page.name, c.line);
      if (c.words.empty()) continue;
      const std::string& prog = c.words[0];
      if (prog == "cd") {
        if (c.words.size() < 2 || names_shell_value(c.words[1])) continue;
        const auto dir = host_path(tree_, c.cwd, c.words[1]);
        if (dir && !fs::is_directory(*dir)) problems.push_back(at + "cd " + c.words[1] + ": no such folder");
        continue;
      }
      if (is_builtin(prog)) continue;
      // Paths into the tree the command reads (a script, a file of the sample).
      for (size_t k = 1; k < c.words.size(); ++k) {
        const std::string& w = c.words[k];
        // Only words with a slash are taken as paths. Options, web addresses and places unknown to
        // the page are passed over.
        if (w[0] == '-' || names_shell_value(w) || w.find('/') == std::string::npos ||
            w.find("://") != std::string::npos)
          continue;
        const auto p = host_path(tree_, c.cwd, w);
        const fs::path rel = (c.cwd / w).lexically_normal();
        // Build output is not expected to exist, and a path whose first part is not in the tree
        // may be something else, such as a file the command creates.
        if (!p || *rel.begin() == "build" || !fs::exists(tree_.source / *rel.begin())) continue;
        if (!fs::exists(*p)) problems.push_back(at + w + ": not in the tree");
      }
      if (prog.find('/') == std::string::npos) {
        if (is_ours(prog))
          problems.push_back(at + prog + ": not on PATH on a fresh clone; name it by its path (build/...)");
        else if (!on_path(prog) && std::none_of(hints.begin(), hints.end(), [&](const std::string& package) {
                   return package.rfind(prog, 0) == 0;  // node comes in nodejs
                 }))
          problems.push_back(at + prog +
                             ": not installed here, and the page does not say how to install it "
                             "(apt-get install " +
                             prog + ")");
        continue;
      }
      // From here the program is named by a path, which is looked up from the folder the command
      // runs in.
      const auto program = host_path(tree_, c.cwd, prog);
      if (!program) {
        problems.push_back(at + prog + ": a program named through a variable or outside the tree cannot be checked");
        continue;
      }
      // What lies in the build folder is asked for its --help; a script of the tree is searched as
      // text and not started.
      const bool built = within(*program, tree_.build);
      if (!fs::is_regular_file(*program)) {
        problems.push_back(at + prog +
                           (built ? ": not built by this tree" : ": no such script or program in the tree"));
        continue;
      }
      if (access(program->c_str(), X_OK) != 0) {
        problems.push_back(at + prog + ": not executable");
        continue;
      }
      if (built) {
        for (const auto& p : options_of(*program, c.words)) problems.push_back(at + p);
        continue;
      }
      // A script's options: the variables it reads and the words it looks for.
      const auto texts = script_texts(tree_.source, *program);
      // All the scripts reached are searched for a variable, since the environment is passed on to
      // the scripts a script runs. The options are sought in the first text alone, as they are
      // given to that script.
      for (const auto& e : c.env) {
        const std::string var = e.substr(0, e.find('='));
        if (std::none_of(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.find(var) != std::string::npos; }))
          problems.push_back(at + prog + " reads no " + var);
      }
      for (size_t k = 1; k < c.words.size(); ++k)
        if (c.words[k].size() > 1 && c.words[k][0] == '-' && texts[0].find(c.words[k]) == std::string::npos)
          problems.push_back(at + prog + " takes no option " + c.words[k]);
    }
  }
  // Scripts named anywhere on the page.
  static const std::regex mention(R"((^|[^A-Za-z0-9_/.-])((scripts|bench)/[A-Za-z0-9_.-]+\.(sh|mjs|supp))\b)");
  // The raw text is searched, so names in prose count as well. The line is taken from group 2,
  // because group 1 may be the newline before the name.
  for (std::sregex_iterator it(page.text.begin(), page.text.end(), mention), end; it != end; ++it)
    if (!fs::exists(tree_.source / (*it)[2].str()))
      problems.push_back(where(page.name, line_at(page.text, it->position(2))) + (*it)[2].str() + ": not in the tree");
  // Links and pictures.
  static const std::regex link(R"(\]\(([^)\s]+)\)|src="([^"]+)\")");
  // Relative links are resolved from the page's own folder, not from the top of the tree.
  const fs::path page_dir = (tree_.source / page.name).parent_path();
  for (std::sregex_iterator it(page.text.begin(), page.text.end(), link), end; it != end; ++it) {
    const std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
    const std::string at = where(page.name, line_at(page.text, it->position()));
    const auto hash = target.find('#');
    // A target such as guide.md#build splits into the file guide.md and the heading build; #build
    // alone leaves the file empty and means this page.
    const std::string file = target.substr(0, hash);
    const fs::path p = file.empty() ? tree_.source / page.name : (page_dir / file).lexically_normal();
    if (!file.empty() && !fs::exists(p)) {
      problems.push_back(at + "link to " + target + ": no such file");
      continue;
    }
    if (hash == std::string::npos) continue;
    const std::string text = file.empty() ? page.text : read_text(p);
    if (!anchors_of(text).count(target.substr(hash + 1)))
      problems.push_back(at + "link to " + target + ": no such heading");
  }
  return problems;
}

// The blocks run in page order in one shared folder, so a later block sees files an earlier one
// left. Each has its own shell, so variables and cd do not carry over.
std::vector<std::string> run_cheap_blocks(const Page& page, const Tree& tree, int seconds_each) {
  std::vector<std::string> problems;
  std::string pattern = (fs::temp_directory_path() / "doc-commands-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path afterwards.
  if (!mkdtemp(pattern.data())) return {page.name + ": cannot make a temporary folder"};
  const fs::path tmp = pattern;
  const fs::path home = tmp / "home", top = tmp / "tree";
  fs::create_directories(home);
  fs::create_directories(top);
  // Each top-level entry is linked, not copied. A new file at the top lands in the temporary
  // folder, but a write inside a linked folder reaches the real tree. The links hold the paths as
  // given, so source and build must be absolute.
  for (const auto& entry : fs::directory_iterator(tree.source)) {
    const std::string name = entry.path().filename().string();
    if (name == ".git" || name.rfind("build", 0) == 0) continue;
    fs::create_symlink(entry.path(), top / name);
  }
  fs::create_symlink(tree.build, top / "build");
  // Recorded after the links are made and before a block runs, so that whatever is new later comes
  // from the commands.
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(top)) before.insert(entry.path().filename().string());

  for (const auto& block : page.blocks) {
    if (block.lang != "sh" || block.options_only) continue;
    if (const auto why = refused(page, block)) {
      problems.push_back(*why);
      continue;
    }
    const fs::path script = tmp / "block.sh";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the shell reads it; the next block overwrites it.
    std::ofstream(script) << block.text;
    // With -e the shell stops at the first failing command, so a failure in the middle is not
    // hidden by a later success. HOME points into the temporary folder to keep settings files out
    // of the user's own.
    const auto [code, out, err] = testing_support::run({.argv = {"/bin/sh", "-e", script.string()},
                                                        .env = {"HOME=" + home.string()},
                                                        .dir = top.string(),
                                                        .stderr_to_stdout = true},
                                                       seconds_each);
    if (code != 0) {
      const auto lines = lines_of(out);
      std::string tail;
      // Keeps the last eight lines: with 10 lines of output k starts at 2, with 8 or fewer at 0.
      for (size_t k = lines.size() > 8 ? lines.size() - 8 : 0; k < lines.size(); ++k) tail += "\n    " + lines[k];
      problems.push_back(where(page.name, block.line) + "the block failed with exit code " + std::to_string(code) +
                         (code == -1 ? " (it ran out of time: mark it options-only)" : "") + ":" + tail);
    }
  }
  // Looked at once after all the blocks, which is why the message names the page and no line.
  for (const auto& entry : fs::directory_iterator(top)) {
    const std::string name = entry.path().filename().string();
    if (!before.count(name))
      problems.push_back(page.name + ": its commands wrote '" + name +
                         "' at the top of the tree; write into a folder outside the tree");
  }
  std::error_code ignored;
  // remove_all deletes the links themselves and does not follow them, so the source and build
  // folders stay. A failed clean-up does not throw and does not change the result.
  fs::remove_all(tmp, ignored);
  return problems;
}

}  // namespace doc_commands
