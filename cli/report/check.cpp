/*
 * Reports how loading a problem file went and turns that into an exit status. checkProblem loads
 * the file and hands the result to reportCheck, which can also take a problem read earlier. With
 * json, one document goes to the output and its notes are written one by one as they are made; as
 * text, errors go to the error stream and a valid file gets a summary line followed by the lines
 * of noteLines.
 */
#include "report/check.hpp"

#include <ostream>

#include "core/numbers.hpp"
#include "reading/json_events.hpp"
#include "reading/reader_notes.hpp"

namespace vorax::cli {

namespace {

// The keys are the same for each diagnostic: a pointer or position that is not known is written as
// null, not left out.
Json toJson(const Diagnostic& d) {
  Json j = Json::object();
  j["file"] = d.file;
  j["pointer"] = d.hasPointer ? Json(d.pointer) : Json(nullptr);
  j["line"] = d.at.known() ? Json(d.at.line) : Json(nullptr);
  j["column"] = d.at.known() ? Json(d.at.column) : Json(nullptr);
  j["message"] = d.message;
  return j;
}

}  // namespace

std::vector<std::string> noteLines(const Problem& problem, bool every) {
  std::vector<std::string> out;
  auto line = [&](const Diagnostic& n) { out.push_back("note: " + n.text()); };
  if (every) {
    forEachNote(problem, line);
    return out;
  }
  for (const Diagnostic& n : problem.notes) line(n);
  // The notes past the stored ones are known here as a count alone, so the last line gives the
  // number.
  if (problem.notesNotShown > 0) {
    out.push_back("... and " + countText(problem.notesNotShown) + " more notes");
  }
  return out;
}

ExitStatus checkProblem(const std::string& path, const ReadOptions& options, bool json,
                        std::ostream& out, std::ostream& err) {
  return reportCheck(loadProblemFile(path, options), path, json, out, err);
}

ExitStatus reportCheck(const LoadResult& r, const std::string& path, bool json, std::ostream& out,
                       std::ostream& err) {
  const Problem& p = r.problem;
  if (json) {
    Json doc = Json::object();
    doc["file"] = p.file.empty() ? path : p.file;
    doc["valid"] = r.ok;
    if (r.ok) {
      doc["components"] = p.components.size();
      doc["datasets"] = p.datasets;
      doc["groups"] = p.groups.size();
      Json routines = Json::array();
      for (const RoutineSpec* s : p.routines) routines.push_back(std::string(s->name));
      doc["routines"] = routines;
    }
    Json errors = Json::array();
    for (const Diagnostic& d : r.errors) errors.push_back(toJson(d));
    doc["errors"] = errors;
    doc["errors_not_shown"] = r.errorsNotShown;
    // Every note, each written as it is made in place of the empty list: a file may have a
    // million.
    doc["notes"] = Json::array();
    doc["notes_not_shown"] = 0;
    // With the replace handler, bytes that are not valid UTF-8, in a path for instance, become a
    // replacement character; the default handler would throw.
    const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace);
    // This must match what dump writes at an indent of 2. A message cannot imitate it, since a
    // newline inside a JSON string is escaped.
    const std::string empty = "\n  \"notes\": []";
    const std::size_t at = text.find(empty);
    out << text.substr(0, at) << "\n  \"notes\": [";
    bool first = true;
    forEachNote(p, [&](const Diagnostic& d) {
      std::string note = toJson(d).dump(2, ' ', false, Json::error_handler_t::replace);
      // Moves the note's inner lines four spaces in, to its depth in the document. The search goes
      // on from k + 1, past the newline just handled.
      for (std::size_t k = note.find('\n'); k != std::string::npos; k = note.find('\n', k + 1)) {
        note.insert(k + 1, "    ");
      }
      out << (first ? "\n    " : ",\n    ") << note;
      first = false;
    });
    // Without notes the bracket closes on the same line, giving back the empty list as dump wrote
    // it.
    out << (first ? "]" : "\n  ]") << text.substr(at + empty.size()) << "\n";
    return r.ok ? ExitStatus::kSuccess : ExitStatus::kBadInput;
  }
  for (const std::string& e : r.errorLines()) err << e << "\n";
  if (!r.ok) return ExitStatus::kBadInput;
  out << printable(p.file) << ": valid: " << countText(p.components.size()) << " component"
      << (p.components.size() == 1 ? "" : "s") << ", "
      << countText(static_cast<std::uint64_t>(p.datasets)) << " data set"
      << (p.datasets == 1 ? "" : "s") << "; routines to run:";
  if (p.routines.empty()) out << " none";
  for (const RoutineSpec* s : p.routines) out << " " << s->name;
  out << "\n";
  for (const std::string& n : noteLines(p)) out << n << "\n";
  return ExitStatus::kSuccess;
}

}  // namespace vorax::cli
