/*
 * Declares the options of the three subcommands and turns their text into the fields of one shared
 * CommandLine. command() calls each setUp function before parsing; they only register options, and
 * the values arrive during app.parse, through bound fields or callbacks. The options therefore
 * hold references into that CommandLine, which must outlive the parse. A value refused here
 * becomes a CLI11 parse error, which command() prints before exiting with kBadInput. Rules that
 * span two options, such as --digits with --exact, are checked in command() once parsing is done.
 */
#include "commands/options.hpp"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>

namespace vorax::cli {

namespace {

// A size such as "1G", "500M", "64k" or "1048576" (bytes); the suffixes are powers of 1024.
std::optional<std::uint64_t> parseSize(const std::string& text) {
  std::size_t used = 0;
  unsigned long long x = 0;
  try {
    // std::stoull accepts a minus sign and wraps the value round to a huge unsigned one, so "-1"
    // has to be refused before the call.
    if (text.empty() || text[0] == '-') return std::nullopt;
    // Throws when the text has no leading digits or the number exceeds 64 bits; both end as
    // nullopt. `used` receives the count of characters read, which is where the unit starts.
    x = std::stoull(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Whatever follows the digits must be exactly one unit: "1.5G" leaves ".5G", which matches none
  // below and is refused.
  std::string unit = text.substr(used);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a non-ASCII byte can be in a signed char.
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int shift = 0;
  if (unit.empty() || unit == "B") {
    shift = 0;
  } else if (unit == "K" || unit == "KIB") {
    shift = 10;
  } else if (unit == "M" || unit == "MIB") {
    shift = 20;
  } else if (unit == "G" || unit == "GIB") {
    shift = 30;
  } else if (unit == "T" || unit == "TIB") {
    shift = 40;
  } else {
    return std::nullopt;
  }
  // Tested before shifting, since the shift would silently drop high bits. "64k" gives 64 << 10 =
  // 65536; with T the largest count is 2^64 - 1 >> 40 = 16777215, so "16777216T" is refused. Zero
  // is refused too.
  if (x == 0 || x > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
  return static_cast<std::uint64_t>(x) << shift;
}

void addMaxSize(CLI::App* cmd, ReadOptions& read) {
  cmd->add_option_function<std::string>(
         "--max-size",
         [&read](const std::string& text) {
           const auto bytes = parseSize(text);
           if (!bytes) {
             throw CLI::ValidationError(
                 "--max-size", "expected a size such as 1G, 500M or 4096 (bytes), not " + text);
           }
           read.maxBytes = *bytes;
         },
         "The largest problem file (and CSV table) to read (default 1G; K, M, G, T are powers "
         "of 1024)")
      ->type_name("SIZE");
}

void addMaxMemory(CLI::App* cmd, ReadOptions& read) {
  cmd->add_option_function<std::string>(
         "--max-memory",
         [&read](const std::string& text) {
           const auto bytes = parseSize(text);
           if (!bytes) {
             throw CLI::ValidationError(
                 "--max-memory", "expected a size such as 8G, 500M or 4096 (bytes), not " + text);
           }
           read.maxMemory = *bytes;
         },
         "The memory a run may use, in place of what the process's limits and the machine "
         "allow (K, M, G, T are powers of 1024)")
      ->type_name("SIZE");
}

// command() looks this option up by the name "PROBLEM" to word its message for a missing file, so
// the two must change together.
void addProblem(CLI::App* cmd, CommandLine& line) {
  cmd->add_option("PROBLEM", line.problemFile, "The problem file (JSON)")
      ->required()
      ->type_name("FILE");
}

// An output named by an empty path would write nothing: refused, as a path is asked for.
CLI::Validator namedOutput(const std::string& what) {
  // For CLI11 an empty result means the value is accepted, and other text is the error. `what` is
  // captured by copy because the validator outlives this call. An empty path must not get through:
  // command() reads an empty field as an output that was not asked for.
  return CLI::Validator(
      [what](const std::string& path) {
        return path.empty()
                   ? "the path is empty; name the " + what + " to write, or leave the option out"
                   : std::string();
      },
      "");  // no description: the type name already says FILE or DIR
}

void addRunOptions(CLI::App* cmd, RunOptions& options) {
  cmd->add_option("--library", options.library,
                  "The libvorax.so to load (default: the one built with this vorax, else "
                  "libvorax.so.1 from the loader's search path)")
      ->type_name("PATH")
      ->check(
          [](const std::string& path) {
            return path.empty() ? std::string(
                                      "the path is empty; name the libvorax.so to "
                                      "load, or leave the option out")
                                : std::string();
          },
          "");  // no description: the type name already says PATH
  // The {-} makes a bare --json store "-", which command() turns into options.json; --json=FILE
  // stores the path instead.
  cmd->add_flag("--json{-}", options.jsonFile,
                "Print the results as one JSON document instead of the text; --json=FILE writes "
                "it to FILE beside the text report");
  cmd->add_option("--trace", options.traceFile,
                  "Write the trace lines (HOST_UNITWRITE) to this file instead of the report")
      ->type_name("FILE")
      ->check(namedOutput("file"));
  cmd->add_flag("--strict", options.strict,
                "Exit with status 1 when a warning was printed or a routine changed a cell it "
                "does not write");
  cmd->add_option("--html", options.htmlFile,
                  "Also write the report as one self-contained HTML page (grids of every pair "
                  "parameter, coloured by what set-up did in each cell)")
      ->type_name("FILE")
      ->check(namedOutput("file"));
  cmd->add_option("--csv", options.csvDir,
                  "Also write each changed table as a CSV file (one per routine and array, a row "
                  "per cell given or changed, columns named as the problem file's keys, so that "
                  "a pair table reads back as pairs_csv) into this directory")
      ->type_name("DIR")
      ->check(namedOutput("folder"));
  cmd->add_flag("--csv-every-pair", options.csvEveryPair,
                "With --csv: a row for every cell, also those neither given nor changed");
  cmd->add_option_function<std::string>(
         "--digits",
         [&options](const std::string& text) {
           int n = 0;
           const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
           // from_chars stops at the first character that does not fit, so the end is compared as
           // well: "6x" parses as 6 but is refused.
           if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 17) {
             throw CLI::ValidationError(
                 "--digits", "expected a whole number from 1 to 17, not " + printable(text));
           }
           options.digits = n;
           // Recorded apart from the value, so that command() can refuse --digits beside --exact
           // even when the number given equals the default.
           options.digitsGiven = true;
         },
         "Significant digits of the numbers in the text report, 1 to 17 (default 6)")
      ->type_name("N");
  cmd->add_flag("--exact", options.exact,
                "Numbers in the text report in the shortest form that reads back to the same "
                "64-bit value (JSON always has them so); not with --digits");
  cmd->add_flag("--full", options.full,
                "Show every table as a matrix and every list whole, however many components");
  cmd->add_flag("--guarded", options.guarded,
                "Put every array between inaccessible pages, so a routine that reads or writes "
                "outside its arrays crashes instead of passing");
}

}  // namespace

void setUpRun(CLI::App* cmd, CommandLine& line) {
  addProblem(cmd, line);
  addRunOptions(cmd, line.run);
  addMaxSize(cmd, line.read);
  addMaxMemory(cmd, line.read);
  cmd->add_option("--routine", line.run.routines,
                  "Run only these routines, in this order (repeatable; VORAX_GM15 or GM15)")
      ->type_name("NAME");
}

void setUpCheck(CLI::App* cmd, CommandLine& line) {
  addProblem(cmd, line);
  addMaxSize(cmd, line.read);
  addMaxMemory(cmd, line.read);
  // Bound to its own field, not to run.jsonFile: here --json is a plain switch that checkCommand
  // passes on, and it takes no part in the handling of "-" in command().
  cmd->add_flag("--json", line.checkJson,
                "Print the result as one JSON document: errors and notes with their pointer, "
                "line and column");
}

// Takes no PROBLEM, --routine or --max-size, as demoCommand finds its example itself; if given,
// they are left over from the parse and command() reports them with the options demo does take.
void setUpDemo(CLI::App* cmd, CommandLine& line) {
  addRunOptions(cmd, line.run);
  addMaxMemory(cmd, line.read);
}

}  // namespace vorax::cli
