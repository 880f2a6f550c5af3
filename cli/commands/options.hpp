// The command line's options: what each subcommand takes, set up on CLI11, and what they set.
#pragma once

#include <string>
#include <vector>

#include "reading/load.hpp"

namespace CLI {
class App;
}

namespace vorax::cli {

// What `vorax run` and `vorax demo` are told, besides the reading's options.
struct RunOptions {
  std::string library;
  std::string traceFile;
  std::vector<std::string> routines;
  bool json = false;     // the JSON document on standard output instead of the text
  std::string jsonFile;  // --json: "-", standard output; --json=FILE: FILE, beside the text
  bool csvEveryPair = false;
  bool strict = false;
  bool guarded = false;
  std::string htmlFile;
  std::string csvDir;
  int digits = 6;
  bool digitsGiven = false;
  bool exact = false;
  bool full = false;
};

// Everything the command line says, as the options set it.
struct CommandLine {
  std::string problemFile;  // vorax run, vorax check
  RunOptions run;
  ReadOptions read;
  bool checkJson = false;  // vorax check --json
};

// The options of each subcommand, in the order its --help lists them.
void setUpRun(CLI::App* cmd, CommandLine& line);
void setUpCheck(CLI::App* cmd, CommandLine& line);
void setUpDemo(CLI::App* cmd, CommandLine& line);

}  // namespace vorax::cli
