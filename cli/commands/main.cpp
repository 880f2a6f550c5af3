// vorax: runs the set-up routines of libvorax.so on a problem file, through the reference host,
// and shows what they do: the warnings the host would print, the trace lines, and every array
// the routines changed, in the model's terms.
//
// The statuses it exits with are those of ExitStatus (core/exit_status.hpp).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/exit_status.hpp"
#include "core/numbers.hpp"
#include "core/threads.hpp"
#include "models/table.hpp"
#include "output/not_an_input.hpp"
#include "output/output_file.hpp"
#include "output/output_folder.hpp"
#include "output/process.hpp"
#include "output/progress.hpp"
#include "output/standard_output.hpp"
#include "reading/load.hpp"
#include "report/check.hpp"
#include "report/csv.hpp"
#include "report/page.hpp"
#include "report/report.hpp"
#include "report/session.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"
#include "run/run.hpp"

namespace {

using namespace vorax::cli;

// The richest bundled example: what `vorax demo` runs.
constexpr const char* kDemoExample = "alcohols_water.json";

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

// A size such as "1G", "500M", "64k" or "1048576" (bytes); the suffixes are powers of 1024.
std::optional<std::uint64_t> parseSize(const std::string& text) {
  std::size_t used = 0;
  unsigned long long x = 0;
  try {
    if (text.empty() || text[0] == '-') return std::nullopt;
    x = std::stoull(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string unit = text.substr(used);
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

std::optional<Problem> load(const std::string& path, const ReadOptions& read) {
  Progress progress;  // a large file takes seconds to read
  progress.step("reading " + (path == "-" ? std::string("standard input") : path));
  LoadResult r = loadProblemFile(path, read);
  progress.done();
  for (const std::string& e : r.errorLines()) std::cerr << e << "\n";
  if (!r.ok) return std::nullopt;
  return std::move(r.problem);
}

// The files a run writes besides standard output, each written whole or not at all.
struct Outputs {
  explicit Outputs(const RunOptions& o)
      : trace(o.traceFile, "the trace file"),
        html(o.htmlFile, "the HTML page"),
        json(o.json ? std::string() : o.jsonFile, "the JSON document"),
        csv(o.csvDir, "the CSV folder") {}

  // Before anything is read: every output can be written where it is named.
  bool check(const RunOptions& o, std::string& error) const {
    if (!o.traceFile.empty() && o.traceFile == o.htmlFile) {
      error = "--trace and --html name the same file, " + o.traceFile;
      return false;
    }
    return (o.traceFile.empty() || trace.check(error)) &&
           (o.htmlFile.empty() || html.check(error)) &&
           (json.target().empty() || json.check(error)) && (o.csvDir.empty() || csv.check(error));
  }

  // Once the problem and its tables are read: no output is one of them.
  bool notInputs(const RunOptions& o, std::string& error) const {
    return (o.traceFile.empty() || notAnInput(o.traceFile, "the trace file", error)) &&
           (o.htmlFile.empty() || notAnInput(o.htmlFile, "the HTML page", error)) &&
           (json.target().empty() || notAnInput(json.target(), "the JSON document", error)) &&
           (o.csvDir.empty() || notAnInput(o.csvDir, "the CSV folder", error));
  }

  OutputFile trace;
  OutputFile html;
  OutputFile json;  // --json=FILE
  OutputFolder csv;
};

// The routines --routine names, for the reader: its notes are then those of these routines.
bool selectRoutines(const RunOptions& options, ReadOptions& read) {
  for (const std::string& name : options.routines) {
    const RoutineSpec* r = findRoutine(name);
    if (!r) {
      std::cerr << "vorax: --routine " << name << ": no such routine; the routines are "
                << knownRoutines() << "\n";
      return false;
    }
    read.routines.push_back(r);
  }
  return true;
}

// Writes the page, the JSON document and the CSV tables (those the options name) at the same
// time, each on a thread of its own, and finishes each under its temporary name. Each is opened
// first, in that order, and none after one that cannot be opened. A failure is told as it would
// be were they written one after another (of two, the one that comes first): kSuccess, or
// kBadInput with its line said; running out of memory in any of them is thrown here.
ExitStatus writeFiles(const Problem& problem, const std::vector<RoutineReport>& reports,
                      const ReportOptions& report, const RunOptions& options, Outputs& outputs,
                      Progress& progress, std::vector<std::string>& csvFiles) {
  struct File {
    std::string name;  // in the progress line
    std::function<void(std::string& error)> write;
    std::string error;
  };
  std::vector<File> files;
  std::string openError;  // of the first that could not be opened: none is written after it
  const auto add = [&](const std::string& name, auto open,
                       std::function<void(std::string&)> write) {
    if (!openError.empty()) return;
    if (!open()) return;
    files.push_back({name, std::move(write), {}});
  };
  if (!options.htmlFile.empty()) {
    add(
        options.htmlFile, [&] { return outputs.html.open(openError); },
        [&](std::string& error) {
          writeHtml(outputs.html.stream(), problem, reports, report);
          outputs.html.finish(error);
        });
  }
  if (!outputs.json.target().empty()) {
    add(
        outputs.json.target(), [&] { return outputs.json.open(openError); },
        [&](std::string& error) {
          writeJson(outputs.json.stream(), problem, reports, report);
          outputs.json.finish(error);
        });
  }
  if (!options.csvDir.empty()) {
    add(
        "the CSV tables", [&] { return outputs.csv.open(openError); },
        [&](std::string& error) {
          std::string csvError;
          csvFiles = writeCsvTables(outputs.csv.path(), problem, reports, csvError,
                                    CsvOptions{.everyPair = options.csvEveryPair});
          if (csvError.empty()) {
            outputs.csv.finish(csvFiles, error);
            return;
          }
          // Named where the table was to be, not in the folder it was written into first.
          const std::string& written = outputs.csv.path();
          for (auto at = csvError.find(written); at != std::string::npos;
               at = csvError.find(written, at + 1)) {
            csvError.replace(at, written.size(), options.csvDir);
          }
          error = "--csv: " + csvError;
        });
  }
  std::string names;
  for (std::size_t k = 0; k < files.size(); ++k) {
    names += (k == 0 ? "" : k + 1 == files.size() ? " and " : ", ") + files[k].name;
  }
  if (!names.empty()) progress.step("writing " + names);
  std::vector<std::function<void()>> tasks;
  for (File& f : files) tasks.emplace_back([&f] { f.write(f.error); });
  const std::vector<std::exception_ptr> thrown = runTogether(tasks);
  const auto failed = [&progress](const std::string& error) {
    progress.done();
    std::cerr << "vorax: " << error << "\n";
    return ExitStatus::kBadInput;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (thrown[k]) std::rethrow_exception(thrown[k]);
    if (!files[k].error.empty()) return failed(files[k].error);
  }
  return openError.empty() ? ExitStatus::kSuccess : failed(openError);
}

ExitStatus runProblem(Problem problem, const RunOptions& options, Outputs& outputs) {
  std::string outputError;
  if (!outputs.notInputs(options, outputError)) {
    std::cerr << "vorax: " << outputError << "\n";
    return ExitStatus::kBadInput;
  }
  Library library(options.library);
  if (!library.loaded()) {
    std::cerr << "vorax: " << library.error() << "\n";
    return ExitStatus::kBadInput;
  }
  std::vector<void*> entries;
  std::string error;
  if (!resolveRoutines(problem, library, entries, error)) {
    std::cerr << "vorax: " << error << "\n";
    return ExitStatus::kBadInput;
  }
  const bool tracing = !options.traceFile.empty();
  if (tracing && !outputs.trace.open(outputError)) {
    std::cerr << "vorax: " << outputError << "\n";
    return ExitStatus::kBadInput;
  }

  Progress progress;
  progress.step("filling the host");
  const Host host(problem,
                  options.guarded ? vorax::refhost::Mode::Guarded : vorax::refhost::Mode::Plain);
  problem.releaseGivenValues();  // the host holds them now
  const Display display{options.exact ? 0 : options.digits, problem.host.marker};
  Session session;
  runSession(
      problem, host, entries, display, session,
      [&](std::size_t k) {
        progress.step("running " + std::string(problem.routines[k]->name) + " (" +
                      std::to_string(k + 1) + " of " + std::to_string(problem.routines.size()) +
                      ")");
      },
      [&](const std::string& line) {
        if (tracing) outputs.trace.stream() << line << "\n";
      });
  const std::vector<RoutineReport>& reports = session.reports;
  const std::size_t printed = session.printed;
  const std::size_t unexpected = session.unexpected;
  ReportOptions report{options.traceFile, library.path(), display, options.full,
                       reportNotes(problem)};
  // The files first, each finished under a temporary name: a failure leaves standard output
  // untouched and earlier outputs as they were.
  auto failed = [&progress](const std::string& error) {
    progress.done();
    std::cerr << "vorax: " << error << "\n";
    return ExitStatus::kBadInput;
  };
  if (tracing && !outputs.trace.finish(outputError)) return failed(outputError);
  std::vector<std::string> csvFiles;
  if (const ExitStatus status =
          writeFiles(problem, reports, report, options, outputs, progress, csvFiles);
      status != ExitStatus::kSuccess) {
    return status;
  }
  progress.step("writing the report");
  if (options.json) {
    writeJson(std::cout, problem, reports, report);
  } else {
    writeText(std::cout, problem, reports, report);
  }
  if (!options.csvDir.empty() && !options.json) {
    std::cout << "\ncsv: " << countText(csvFiles.size()) << " table"
              << (csvFiles.size() == 1 ? "" : "s") << " written to " << options.csvDir << "\n";
  }
  progress.done();
  // A report standard output could not take fails the run, and its files are not put in place;
  // a reader that went away (| head) had what it wanted.
  if (const int error = standardOutputError(); error != 0 && error != EPIPE) {
    return ExitStatus::kBadInput;
  }
  if ((tracing && !outputs.trace.place(outputError)) ||
      (!options.htmlFile.empty() && !outputs.html.place(outputError)) ||
      (!outputs.json.target().empty() && !outputs.json.place(outputError)) ||
      (!options.csvDir.empty() && !outputs.csv.place(outputError))) {
    std::cerr << "vorax: " << outputError << "\n";
    return ExitStatus::kBadInput;
  }
  if (options.strict && (printed > 0 || unexpected > 0)) {
    std::cerr << strictReason(reports) << "\n";
    return ExitStatus::kStrictFailure;
  }
  return ExitStatus::kSuccess;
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
  cmd->add_flag("--json{-}", options.jsonFile,
                "Print the results as one JSON document instead of the text; --json=FILE writes "
                "it to FILE beside the text report");
  cmd->add_option("--trace", options.traceFile,
                  "Write the trace lines (HOST_UNITWRITE) to this file instead of the report")
      ->type_name("FILE");
  cmd->add_flag("--strict", options.strict,
                "Exit with status 1 when a warning was printed or a routine changed a cell it "
                "does not write");
  cmd->add_option("--html", options.htmlFile,
                  "Also write the report as one self-contained HTML page (grids of every pair "
                  "parameter, coloured by what set-up did in each cell)")
      ->type_name("FILE");
  cmd->add_option("--csv", options.csvDir,
                  "Also write each changed table as a CSV file (one per routine and array, a row "
                  "per cell given or changed, columns named as the problem file's keys, so that "
                  "a pair table reads back as pairs_csv) into this directory")
      ->type_name("DIR");
  cmd->add_flag("--csv-every-pair", options.csvEveryPair,
                "With --csv: a row for every cell, also those neither given nor changed");
  cmd->add_option_function<std::string>(
         "--digits",
         [&options](const std::string& text) {
           int n = 0;
           const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
           if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 17) {
             throw CLI::ValidationError(
                 "--digits", "expected a whole number from 1 to 17, not " + printable(text));
           }
           options.digits = n;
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

namespace {

ExitStatus command(int argc, char** argv) {
  CLI::App app{
      "vorax: runs the set-up routines of libvorax.so on a problem file and shows "
      "what they do.",
      "vorax"};
  app.set_version_flag("-v,-V,--version", std::string("vorax ") + VORAX_VERSION);
  app.require_subcommand(1);

  std::string problemFile;
  RunOptions options;
  ReadOptions readOptions;

  CLI::App* run = app.add_subcommand(
      "run",
      "Run the routines the problem names (all that apply, by default) and show what "
      "they do");
  run->add_option("PROBLEM", problemFile, "The problem file (JSON)")->required()->type_name("FILE");
  addRunOptions(run, options);
  addMaxSize(run, readOptions);
  addMaxMemory(run, readOptions);
  run->add_option("--routine", options.routines,
                  "Run only these routines, in this order (repeatable; VORAX_GM15 or GM15)")
      ->type_name("NAME");

  CLI::App* check = app.add_subcommand("check", "Validate a problem file; run nothing");
  check->add_option("PROBLEM", problemFile, "The problem file (JSON)")
      ->required()
      ->type_name("FILE");
  addMaxSize(check, readOptions);
  addMaxMemory(check, readOptions);
  bool checkJson = false;
  check->add_flag("--json", checkJson,
                  "Print the result as one JSON document: errors and notes with their pointer, "
                  "line and column");

  CLI::App* demo = app.add_subcommand(
      "demo", std::string("Run the richest bundled example (") + kDemoExample + ")");
  addRunOptions(demo, options);
  addMaxMemory(demo, readOptions);

  // A first word that is no subcommand is named as such, with the ones there are.
  const std::vector<std::string> subcommands = {"run", "check", "demo"};
  if (argc > 1 && argv[1][0] != '-' &&
      std::find(subcommands.begin(), subcommands.end(), argv[1]) == subcommands.end()) {
    std::cerr << "vorax: unknown subcommand \"" << printable(argv[1])
              << "\"; the subcommands are run, check and demo (vorax --help tells more)\n";
    return ExitStatus::kBadInput;
  }
  // So is an option before the subcommand that vorax does not take.
  if (argc > 1 && argv[1][0] == '-') {
    const std::string first = argv[1];
    const std::vector<std::string> own = {"-h", "--help", "-v", "-V", "--version"};
    if (std::find(own.begin(), own.end(), first) == own.end()) {
      std::cerr << "vorax: unknown option " << printable(first)
                << "; before a subcommand vorax takes --help (-h) and --version (-v, -V); the "
                   "subcommands are run, check and demo\n";
      return ExitStatus::kBadInput;
    }
  }
  // What a subcommand does not take is gathered, then said with the options it takes.
  for (CLI::App* sub : {run, check, demo}) sub->allow_extras();
  try {
    app.parse(argc, argv);
    for (CLI::App* sub : {run, check, demo}) {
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
    if (options.exact && options.digitsGiven) {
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
      std::cerr << "vorax: a subcommand is required: run, check or demo (vorax --help tells "
                   "more)\n";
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
    std::cerr << who << ": " << what << " (" << who << " --help tells more)\n";
    return ExitStatus::kBadInput;
  }

  options.json = options.jsonFile == "-";
  readOptions.outputs = {!options.jsonFile.empty(), !options.htmlFile.empty(),
                         !options.csvDir.empty()};
  std::string outputError;
  try {
    if (*check) {
      return checkProblem(problemFile, readOptions, checkJson, std::cout, std::cerr);
    }
    Outputs outputs(options);
    if ((*run || *demo) && !outputs.check(options, outputError)) {
      std::cerr << "vorax: " << outputError << "\n";
      return ExitStatus::kBadInput;
    }
    if (*run) {
      if (!selectRoutines(options, readOptions)) return ExitStatus::kBadInput;
      auto problem = load(problemFile, readOptions);
      if (!problem) return ExitStatus::kBadInput;
      return runProblem(std::move(*problem), options, outputs);
    }
    if (*demo) {
      const std::string path = findExample(kDemoExample);
      if (path.empty()) {
        std::cerr << "vorax: cannot find the bundled example " << kDemoExample << "\n";
        return ExitStatus::kBadInput;
      }
      auto problem = load(path, readOptions);
      if (!problem) return ExitStatus::kBadInput;
      // Named as in the source tree, wherever it was found; so are its notes.
      const std::string found = problem->file;
      problem->file = std::string("examples/") + kDemoExample;
      for (Diagnostic& note : problem->notes) {
        if (note.file == found) note.file = problem->file;
      }
      if (!options.json) std::cout << "vorax demo: examples/" << kDemoExample << "\n\n";
      return runProblem(std::move(*problem), options, outputs);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere (the host's arrays, the copies a report compares, the report):
    // said plainly, never an abort.
    std::cerr << kOutOfMemoryLine << "\n";
    return ExitStatus::kBadInput;
  } catch (const std::exception& e) {
    std::cerr << "vorax: " << e.what() << "\n";
    return ExitStatus::kBadInput;
  }
  return ExitStatus::kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  prepareProcess();
  return static_cast<int>(finishStandardOutput(command(argc, argv)));
}
