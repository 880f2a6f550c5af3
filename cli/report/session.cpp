#include "report/session.hpp"

#include "core/numbers.hpp"
#include "report/builder.hpp"

namespace vorax::cli {

namespace {

void dropCopies(RoutineRun& run) {
  run.before = {};
  run.copies.clear();
  run.copies.shrink_to_fit();
  run.after = {};
  run.arraysAfter.clear();
}

}  // namespace

void runSession(const Problem& problem, const FilledHost& host, const std::vector<void*>& entries,
                const Display& display, Session& session,
                const std::function<void(std::size_t)>& step,
                const std::function<void(const std::string&)>& traceLine) {
  ArraySums sums;
  for (std::size_t k = 0; k < problem.routines.size(); ++k) {
    if (step) step(k);
    RoutineRun& run = session.runs.emplace_back(
        callRoutine(problem, host, *problem.routines[k], entries[k], &sums));
    // The host as the last routine leaves it is the host its explanations read later.
    const bool later = session.explainLater && k + 1 == problem.routines.size();
    // The arrays it was not to write summed while its tables are made from the copies: both
    // only read the host, and neither reads what the other writes.
    AfterSums after(host, run, &sums);
    session.reports.push_back(buildReport(problem, host, run, display, !later, &after));
    session.unexplained = later;
    if (!later) dropCopies(run);
    session.printed += session.reports.back().printed;
    session.unexpected += session.reports.back().unexpected;
    if (traceLine) {
      for (const auto& line : run.unitLines) traceLine(line.text);
    }
  }
  markRepeatedTables(session.reports);
}

void explainLast(const Problem& problem, const FilledHost& host, const Display& display,
                 Session& session) {
  if (!session.unexplained) return;
  explainReport(problem, host, session.runs.back(), display, session.reports.back());
  session.unexplained = false;
  dropCopies(session.runs.back());
}

std::string reportNote(const Problem& problem, const Diagnostic& note) {
  // The problem file's own notes leave its name out; the text names it as the note does.
  std::string text = note.text();
  const std::string file = printable(note.file);
  if (note.file == problem.file && text.rfind(file + ":", 0) == 0) {
    text.erase(0, file.size() + 1);
  }
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::vector<std::string> reportNotes(const Problem& problem) {
  std::vector<std::string> notes;
  for (const Diagnostic& note : problem.notes) notes.push_back(reportNote(problem, note));
  if (problem.notesNotShown > 0) {
    notes.push_back("... and " + countText(problem.notesNotShown) + " more notes");
  }
  return notes;
}

}  // namespace vorax::cli
