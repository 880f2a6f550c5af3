#include "commands/run_problem.hpp"

#include <cerrno>
#include <exception>
#include <functional>
#include <iostream>
#include <vector>

#include "core/numbers.hpp"
#include "core/threads.hpp"
#include "models/table.hpp"
#include "output/process.hpp"
#include "output/progress.hpp"
#include "output/standard_output.hpp"
#include "reading/schema.hpp"
#include "report/csv.hpp"
#include "report/page.hpp"
#include "report/report.hpp"
#include "report/session.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"
#include "run/run.hpp"

namespace vorax::cli {

namespace {

// Writes the page, the JSON document and the CSV tables (those the options name) at the same
// time, each on a thread of its own, and finishes each under its temporary name. Each is opened
// first, in that order, and none after one that cannot be opened. A failure is told as it would
// be were they written one after another (of two, the one that comes first): kSuccess, or
// kBadInput with its line said; running out of memory in any of them is thrown here.
ExitStatus writeFiles(const Problem& problem, const FilledHost& host,
                      const std::vector<RoutineReport>& reports, const ReportOptions& report,
                      const RunOptions& options, Outputs& outputs, Progress& progress,
                      std::vector<std::string>& csvFiles) {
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
          csvFiles =
              writeCsvTables(outputs.csv.path(), problem, reports, csvError,
                             CsvOptions{.everyPair = options.csvEveryPair, .host = &host.arrays()});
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
  if (!names.empty()) progress.step("writing " + printable(names));
  std::vector<std::function<void()>> tasks;
  for (File& f : files) tasks.emplace_back([&f] { f.write(f.error); });
  const std::vector<std::exception_ptr> thrown = runTogether(tasks);
  const auto failed = [&progress](const std::string& error) {
    progress.done();
    std::cerr << "vorax: " << printable(error) << "\n";
    return ExitStatus::kBadInput;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (thrown[k]) std::rethrow_exception(thrown[k]);
    if (!files[k].error.empty()) return failed(files[k].error);
  }
  return openError.empty() ? ExitStatus::kSuccess : failed(openError);
}

}  // namespace

std::optional<Problem> loadProblem(const std::string& path, const ReadOptions& read) {
  Progress progress;  // a large file takes seconds to read
  progress.step("reading " + (path == "-" ? std::string("standard input") : printable(path)));
  LoadResult r = loadProblemFile(path, read);
  progress.done();
  for (const std::string& e : r.errorLines()) std::cerr << e << "\n";
  if (!r.ok) return std::nullopt;
  return std::move(r.problem);
}

bool selectRoutines(const RunOptions& options, ReadOptions& read) {
  for (const std::string& name : options.routines) {
    const RoutineSpec* r = findRoutine(name);
    if (!r) {
      std::cerr << "vorax: --routine " << printable(name) << ": no such routine; the routines are "
                << knownRoutines() << "\n";
      return false;
    }
    read.routines.push_back(r);
  }
  return true;
}

ExitStatus runProblem(Problem problem, const RunOptions& options, Outputs& outputs) {
  std::string outputError;
  if (!outputs.notInputs(options, problem.inputs, outputError)) {
    std::cerr << "vorax: " << printable(outputError) << "\n";
    return ExitStatus::kBadInput;
  }
  Library library(options.library);
  if (!library.loaded()) {
    std::cerr << "vorax: " << printable(library.error()) << "\n";
    return ExitStatus::kBadInput;
  }
  std::vector<void*> entries;
  std::string error;
  if (!resolveRoutines(problem, library, entries, error)) {
    std::cerr << "vorax: " << printable(error) << "\n";
    return ExitStatus::kBadInput;
  }
  const bool tracing = !options.traceFile.empty();
  if (tracing && !outputs.trace.open(outputError)) {
    std::cerr << "vorax: " << printable(outputError) << "\n";
    return ExitStatus::kBadInput;
  }

  Progress progress;
  progress.step("filling the host");
  const FilledHost host(
      problem, options.guarded ? vorax::refhost::Mode::Guarded : vorax::refhost::Mode::Plain);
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
    std::cerr << "vorax: " << printable(error) << "\n";
    return ExitStatus::kBadInput;
  };
  if (tracing && !outputs.trace.finish(outputError)) return failed(outputError);
  std::vector<std::string> csvFiles;
  if (const ExitStatus status =
          writeFiles(problem, host, reports, report, options, outputs, progress, csvFiles);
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
    // The tables, and the problem file that reads them back.
    const bool problemFile =
        !csvFiles.empty() && csvFiles.back().ends_with(std::string("/") + kProblemFileName);
    const std::size_t tables = csvFiles.size() - (problemFile ? 1 : 0);
    std::cout << "\ncsv: " << countText(tables) << " table" << (tables == 1 ? "" : "s")
              << (problemFile ? std::string(" and ") + kProblemFileName : std::string())
              << " written to " << printable(options.csvDir) << "\n";
  }
  progress.done();
  // A report standard output could not take fails the run, and its files are not put in place;
  // a reader that went away (| head) had what it wanted, and the run, complete, puts them in
  // place all the same.
  if (const int error = standardOutputError(); error != 0 && error != EPIPE) {
    return ExitStatus::kBadInput;
  }
  beginPlacingOutputs();
  if ((tracing && !outputs.trace.place(outputError)) ||
      (!options.htmlFile.empty() && !outputs.html.place(outputError)) ||
      (!outputs.json.target().empty() && !outputs.json.place(outputError)) ||
      (!options.csvDir.empty() && !outputs.csv.place(outputError))) {
    std::cerr << "vorax: " << printable(outputError) << "\n";
    return ExitStatus::kBadInput;
  }
  if (options.strict && (printed > 0 || unexpected > 0)) {
    std::cerr << strictReason(reports) << "\n";
    return ExitStatus::kStrictFailure;
  }
  return ExitStatus::kSuccess;
}

}  // namespace vorax::cli
