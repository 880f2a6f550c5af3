// vorax: runs the set-up routines of libvorax.so on a problem file, through the reference host,
// and shows what they do: the warnings the host would print, the trace lines, and every array
// the routines changed, in the model's terms.
//
// The program is the command line's libraries and this file: main(), the table of subcommands
// (each with its name, its help, its options, set up in options.cpp, and what it does), and the
// reading of the command line, with what is said when it is wrong. The statuses it exits with
// are those of ExitStatus (core/exit_status.hpp).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "commands/options.hpp"
#include "commands/run_problem.hpp"
#include "core/exit_status.hpp"
#include "core/problem.hpp"
#include "output/process.hpp"
#include "output/standard_output.hpp"
#include "report/check.hpp"
#include "run/loader.hpp"

namespace {

using namespace vorax::cli;

// The richest bundled example: what `vorax demo` runs.
constexpr const char* kDemoExample = "alcohols_water.json";

// Before anything is read: every output can be written where it is named.
bool outputsCanBeWritten(const Outputs& outputs, const RunOptions& options) {
  std::string outputError;
  if (!outputs.check(options, outputError)) {
    std::cerr << "vorax: " << printable(outputError) << "\n";
    return false;
  }
  return true;
}

ExitStatus runCommand(CommandLine& line) {
  Outputs outputs(line.run);
  if (!outputsCanBeWritten(outputs, line.run)) return ExitStatus::kBadInput;
  if (!selectRoutines(line.run, line.read)) return ExitStatus::kBadInput;
  auto problem = loadProblem(line.problemFile, line.read);
  if (!problem) return ExitStatus::kBadInput;
  return runProblem(std::move(*problem), line.run, outputs);
}

ExitStatus checkCommand(CommandLine& line) {
  return checkProblem(line.problemFile, line.read, line.checkJson, std::cout, std::cerr);
}

ExitStatus demoCommand(CommandLine& line) {
  Outputs outputs(line.run);
  if (!outputsCanBeWritten(outputs, line.run)) return ExitStatus::kBadInput;
  const std::string path = findExample(kDemoExample);
  if (path.empty()) {
    std::cerr << "vorax: cannot find the bundled example " << kDemoExample << "\n";
    return ExitStatus::kBadInput;
  }
  auto problem = loadProblem(path, line.read);
  if (!problem) return ExitStatus::kBadInput;
  // Named as in the source tree, wherever it was found; so are its notes.
  const std::string found = problem->file;
  problem->file = std::string("examples/") + kDemoExample;
  for (Diagnostic& note : problem->notes) {
    if (note.file == found) note.file = problem->file;
  }
  if (!line.run.json) std::cout << "vorax demo: examples/" << kDemoExample << "\n\n";
  return runProblem(std::move(*problem), line.run, outputs);
}

// A subcommand: its name, what --help says of it, the set-up of its options, and what it does
// once they are read.
struct Subcommand {
  const char* name;
  std::string help;
  void (*setUp)(CLI::App* cmd, CommandLine& line);
  ExitStatus (*run)(CommandLine& line);
};

// In the order --help lists them.
const Subcommand kSubcommands[] = {
    {"run", "Run the routines the problem names (all that apply, by default) and show what they do",
     setUpRun, runCommand},
    {"check", "Validate a problem file; run nothing", setUpCheck, checkCommand},
    {"demo", std::string("Run the richest bundled example (") + kDemoExample + ")", setUpDemo,
     demoCommand},
};

// The subcommands' names in a sentence: "run, check and demo", with `last` ("and", "or")
// before the last.
std::string subcommandNames(const std::string& last) {
  std::string names;
  const std::size_t count = std::size(kSubcommands);
  for (std::size_t k = 0; k < count; ++k) {
    names += (k == 0 ? "" : k + 1 == count ? " " + last + " " : ", ") + kSubcommands[k].name;
  }
  return names;
}

ExitStatus command(int argc, char** argv) {
  CLI::App app{
      "vorax: runs the set-up routines of libvorax.so on a problem file and shows "
      "what they do.",
      "vorax"};
  app.set_version_flag("-v,-V,--version", std::string("vorax ") + VORAX_VERSION);
  app.require_subcommand(1);

  CommandLine line;
  std::vector<CLI::App*> subs;
  for (const Subcommand& s : kSubcommands) {
    subs.push_back(app.add_subcommand(s.name, s.help));
    s.setUp(subs.back(), line);
  }

  // A first word that is no subcommand is named as such, with the ones there are.
  const auto named = [&](const Subcommand& s) { return std::string(argv[1]) == s.name; };
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(std::begin(kSubcommands), std::end(kSubcommands), named)) {
    std::cerr << "vorax: unknown subcommand \"" << printable(argv[1]) << "\"; the subcommands are "
              << subcommandNames("and") << " (vorax --help tells more)\n";
    return ExitStatus::kBadInput;
  }
  // So is an option before the subcommand that vorax does not take.
  if (argc > 1 && argv[1][0] == '-') {
    const std::string first = argv[1];
    const std::vector<std::string> own = {"-h", "--help", "-v", "-V", "--version"};
    if (std::find(own.begin(), own.end(), first) == own.end()) {
      std::cerr << "vorax: unknown option " << printable(first)
                << "; before a subcommand vorax takes --help (-h) and --version (-v, -V); the "
                   "subcommands are "
                << subcommandNames("and") << "\n";
      return ExitStatus::kBadInput;
    }
  }
  // What a subcommand does not take is gathered, then said with the options it takes.
  for (CLI::App* sub : subs) sub->allow_extras();
  try {
    app.parse(argc, argv);
    for (CLI::App* sub : subs) {
      if (!*sub || sub->remaining().empty()) continue;
      std::string known;
      for (const CLI::Option* o : sub->get_options()) {
        for (const std::string& name : o->get_lnames()) {
          known += (known.empty() ? "--" : ", --") + name;
        }
      }
      for (const std::string& extra : sub->remaining()) {
        std::cerr << "vorax " << sub->get_name() << ": "
                  << (extra.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ")
                  << printable(extra) << "; the options are " << known << "\n";
      }
      return ExitStatus::kBadInput;
    }
    // `--json=` names no file, and the option parser takes it for --json alone.
    for (int k = 2; line.run.jsonFile == "-" && k < argc && std::string(argv[k]) != "--"; ++k) {
      if (std::string(argv[k]) == "--json=") {
        std::cerr << "vorax " << app.get_subcommands().front()->get_name()
                  << ": --json=: the path is empty; name the file to write, or give --json alone "
                     "for standard output\n";
        return ExitStatus::kBadInput;
      }
    }
    if (line.run.exact && line.run.digitsGiven) {
      std::cerr << "vorax " << app.get_subcommands().front()->get_name()
                << ": --digits and --exact both say how numbers are shown; give one of them\n";
      return ExitStatus::kBadInput;
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, --version
      app.exit(e);
      return ExitStatus::kSuccess;
    }
    if (app.get_subcommands().empty()) {
      std::cerr << "vorax: a subcommand is required: " << subcommandNames("or")
                << " (vorax --help tells more)\n";
      return ExitStatus::kBadInput;
    }
    // Said as every other message of vorax is: who says it, what is wrong, where to read more.
    const CLI::App* sub = app.get_subcommands().front();
    const std::string who = "vorax " + sub->get_name();
    const CLI::Option* problemOption = sub->get_option_no_throw("PROBLEM");
    const std::string what =
        dynamic_cast<const CLI::RequiredError*>(&e) && problemOption && problemOption->empty()
            ? "the problem file is missing: " + who + " PROBLEM"
            : std::string(e.what());
    std::cerr << who << ": " << printable(what) << " (" << who << " --help tells more)\n";
    return ExitStatus::kBadInput;
  }

  RunOptions& options = line.run;
  options.json = options.jsonFile == "-";
  line.read.outputs = {!options.jsonFile.empty(), !options.htmlFile.empty(),
                       !options.csvDir.empty()};
  try {
    for (std::size_t k = 0; k < subs.size(); ++k) {
      if (*subs[k]) return kSubcommands[k].run(line);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere (the host's arrays, the copies a report compares, the report):
    // said plainly, never an abort.
    std::cerr << kOutOfMemoryLine << "\n";
    return ExitStatus::kBadInput;
  } catch (const std::exception& e) {
    std::cerr << "vorax: " << printable(e.what()) << "\n";
    return ExitStatus::kBadInput;
  }
  return ExitStatus::kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  prepareProcess();
  return static_cast<int>(finishStandardOutput(command(argc, argv)));
}
