// The shell commands of the README and the docs/ pages, read from their fenced
// ```sh blocks and checked against this tree: every script and program they
// name exists, every option they give is one the program accepts, every link
// leads somewhere, and the cheap blocks run.
//
// A block too slow to run, or one that needs a display, is marked in the page's
// source by this line right before its fence:
//
//   <!-- commands: options-only -->
//
// Its names and options are still checked. A block that installs or removes
// packages or runs as root (apt-get install, dpkg -i, sudo ...) must carry
// it: unmarked, it is refused and never run. Output shown as an example goes
// in a ```text block, which is not read as commands.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace doc_commands {

struct Block {
  int line = 0;  // the page's line of the block's first command line, from 1
  std::string lang;
  bool options_only = false;
  std::string text;
};

struct Page {
  std::string name;  // path from the top of the tree, e.g. "docs/recording.md"
  std::string text;
  std::vector<Block> blocks;
  std::vector<std::string> problems;  // of the page's form: fences, markers
};

// Reads the page's blocks; blocks of any language but sh are kept and ignored.
Page read_page(const std::string& name, const std::string& text);

// One simple command of a block: its environment assignments and its words,
// with the folder a `cd` earlier in the block went to (from the top of the tree).
struct Command {
  int line = 0;
  std::vector<std::string> env;
  std::vector<std::string> words;
  std::filesystem::path cwd;
};
std::vector<Command> commands_of(const Block& block);

// The tree the pages describe: `build/` in a page means the build folder.
struct Tree {
  std::filesystem::path source;
  std::filesystem::path build;
};

// The page `name` of the tree (a path from its top), read.
Page read_page_of(const Tree& tree, const std::string& name);

// Names, options and links; one line per problem, "PAGE:LINE: ...".
struct Checker {
  explicit Checker(Tree tree) : tree_(std::move(tree)) {}
  std::vector<std::string> check(const Page& page);

 private:
  std::vector<std::string> options_of(const std::filesystem::path& program, const std::vector<std::string>& words);
  const std::string& help_of(const std::vector<std::string>& argv);
  Tree tree_;
  std::map<std::vector<std::string>, std::string> help_;
};

// Runs the page's sh blocks that are not options-only, in order, from a
// temporary copy of the tree's top (its entries linked, `build` to the build
// folder), with HOME a temporary folder; then checks nothing new appeared at
// the top of the tree. One line per problem.
std::vector<std::string> run_cheap_blocks(const Page& page, const Tree& tree, int seconds_each = 300);

}  // namespace doc_commands
