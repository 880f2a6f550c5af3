// Reading a problem file: the input opened safely, then two passes over its JSON events (the
// frame, then the model sections), every fault reported with its place.
#include "reading/load.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "core/numbers.hpp"
#include "reading/checker.hpp"
#include "reading/csv_tables.hpp"
#include "reading/lists.hpp"
#include "reading/reader.hpp"
#include "reading/reader_notes.hpp"

namespace vorax::cli {

namespace {

LoadResult failed(Diagnostic d) {
  LoadResult result;
  result.errors.push_back(std::move(d));
  return result;
}

// One pass over the document; a failure of the text itself (not JSON, a number out of range,
// unreadable) ends the reading and is the only error reported.
// Unsure: RapidJSON's reader leaves the text to nlohmann-json's (`unsure` set).
std::optional<Diagnostic> pass(ProblemReader& reader, Checker& c, ProblemReader::Pass which,
                               const InputFile* file, std::string_view text, std::string* keep,
                               Parser parser, bool& unsure) {
  if (file && !keep && ::lseek(file->fd(), 0, SEEK_SET) != 0) {
    return Diagnostic{c.file(),
                      false,
                      {},
                      {},
                      "cannot read the problem file twice: " + std::string(std::strerror(errno))};
  }
  reader.setPass(which);
  EventReader events(reader, file, text, keep, parser);
  c.setLocator(&events);
  ReadFailure failure;
  const bool ok = events.read(failure);
  c.setLocator(nullptr);
  if (ok || failure.what == ReadFailure::What::None) return std::nullopt;  // or stopped
  switch (failure.what) {
    case ReadFailure::What::Unsure:
      unsure = true;
      return Diagnostic{};
    case ReadFailure::What::NumberRange:
      return Diagnostic{c.file(), true, failure.pointer, failure.at,
                        failure.text + " is beyond the range of a 64-bit real"};
    case ReadFailure::What::Input:
      return Diagnostic{c.file(), false, {}, {}, failure.text};
    default:
      return Diagnostic{c.file(), false, {}, failure.at, "not valid JSON: " + failure.text};
  }
}

// Notes found once the whole file is read name their place by pointer only. For a file small
// enough to read once more, one more pass finds their lines and columns: it follows only the
// containers on the way to a noted place.
constexpr std::uint64_t kLocateNotesUpTo = 16u << 20;

class NoteLocator : public Consumer {
 public:
  explicit NoteLocator(const std::vector<Diagnostic*>& notes) {
    for (Diagnostic* n : notes) {
      if (!n->hasPointer || n->at.known()) continue;
      wanted_.emplace(n->pointer, &n->at);
      for (auto slash = n->pointer.rfind('/'); slash != std::string::npos && slash > 0;
           slash = n->pointer.rfind('/', slash - 1)) {
        on_.insert(n->pointer.substr(0, slash));
      }
      on_.insert("");
    }
  }
  bool empty() const { return wanted_.empty(); }
  void setReader(const EventReader* events) { events_ = events; }

  Take take(const Place& at, ValueKind kind) override {
    const std::string pointer = at.pointer();
    auto [first, last] = wanted_.equal_range(pointer);
    for (auto it = first; it != last; ++it) *it->second = events_->current();
    return kind != ValueKind::Scalar && on_.count(pointer) != 0 ? Take::Stream : Take::Skip;
  }
  void built(const Place&, const BuiltValue&) override {}
  void tooLarge(const Place&) override {}
  void ended(const Place&) override {}
  void duplicateKey(const std::string&, Position) override {}

 private:
  std::multimap<std::string, Position*> wanted_;
  std::set<std::string> on_;
  const EventReader* events_ = nullptr;
};

void locateNotes(Problem& p, const InputFile* file, std::string_view text, Parser parser) {
  bool again = true;  // whether the problem file is small enough to be read once more
  if (file) {
    struct stat st {};
    again =
        ::fstat(file->fd(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= kLocateNotesUpTo;
  } else {
    again = text.size() <= kLocateNotesUpTo;
  }
  std::vector<Diagnostic*> notes;
  for (Diagnostic& n : p.notes) notes.push_back(&n);
  for (Diagnostic& n : p.moreNotes.whole) notes.push_back(&n);
  // The packed notes on pair cells, placed again: as many as a small file can give. (Those on
  // list entries were placed as they were read, and a cell given by arrays stands in no file.)
  const std::deque<PackedNote>& more = p.moreNotes.packed;
  std::vector<Diagnostic> packed;
  std::vector<std::size_t> which;
  if (again) {
    for (std::size_t k = 0; k < more.size(); ++k) {
      if (more[k].routine >= PackedNote::kEntry || Origin::arrays(more[k].code)) continue;
      packed.push_back(moreNote(p, k, false));
      which.push_back(k);
    }
    for (Diagnostic& n : packed) notes.push_back(&n);
  }
  locateCsvNotes(notes, p.file);
  {
    NoteLocator locator(notes);
    if (again && !locator.empty() && (!file || ::lseek(file->fd(), 0, SEEK_SET) == 0)) {
      EventReader events(locator, file, text, nullptr, parser);
      locator.setReader(&events);
      ReadFailure failure;
      events.read(failure);
    }
  }
  if (packed.empty()) return;
  std::vector<Position>& positions = p.moreNotes.positions;
  positions.assign(more.size(), Position{});
  for (std::size_t k = 0; k < more.size(); ++k) {
    if (more[k].routine == PackedNote::kEntry) positions[k] = entryPosition(more[k]);
  }
  for (std::size_t m = 0; m < packed.size(); ++m) positions[which[m]] = packed[m].at;
}

// Reads `file`, or `text` when there is no file, with `parser`: in one pass when the file's frame
// comes before its model sections, else in two. Standard input is read once: what is read is kept
// for a second pass, in `kept`. Nullopt: RapidJSON's reader leaves the text to nlohmann-json's.
std::optional<LoadResult> readWith(Parser parser, const InputFile* file, std::string_view text,
                                   const std::string& name, const ReadOptions& options,
                                   std::string& kept) {
  const bool keep = file && file->isStandardInput();
  bool unsure = false;
  {
    LoadResult result;
    Checker c(name);
    result.problem.file = name;
    ProblemReader reader(c, result.problem, options);
    if (auto fault = pass(reader, c, ProblemReader::Pass::Combined, file, text,
                          keep ? &kept : nullptr, parser, unsure)) {
      if (unsure) return std::nullopt;
      return failed(std::move(*fault));
    }
    if (!reader.restart()) {
      reader.finishCombined();
      c.finish(result);
      if (keep) {
        locateNotes(result.problem, nullptr, kept, parser);
      } else {
        locateNotes(result.problem, file, text, parser);
      }
      return result;
    }
  }
  if (keep) {
    // The rest of standard input, within what is left of the limit.
    BlockReader rest(*file, kept.size());
    char block[65536];
    for (std::size_t got; (got = rest.read(block, sizeof block)) > 0;) kept.append(block, got);
    if (rest.failed()) return failed(Diagnostic{name, false, {}, {}, rest.failure("")});
    file = nullptr;
    text = kept;
  }
  LoadResult result;
  Checker c(name);
  result.problem.file = name;
  ProblemReader reader(c, result.problem, options);
  if (auto fault =
          pass(reader, c, ProblemReader::Pass::Frame, file, text, nullptr, parser, unsure)) {
    if (unsure) return std::nullopt;
    return failed(std::move(*fault));
  }
  if (reader.finishFrame()) {
    if (auto fault =
            pass(reader, c, ProblemReader::Pass::Sections, file, text, nullptr, parser, unsure)) {
      if (unsure) return std::nullopt;
      return failed(std::move(*fault));
    }
    reader.finishSections();
  }
  c.finish(result);
  locateNotes(result.problem, file, text, parser);
  return result;
}

// The same, with RapidJSON's reader, or where it is unsure from the start with nlohmann-json's:
// a file with a fault is read twice, a sound one once.
LoadResult read(const InputFile* file, std::string_view text, const std::string& name,
                const ReadOptions& options) {
  std::string kept;
  if (auto result = readWith(Parser::RapidJson, file, text, name, options, kept)) {
    return std::move(*result);
  }
  // Standard input is not read twice: what was read of it is read first, then the rest.
  return std::move(*readWith(Parser::Nlohmann, file, text, name, options, kept));
}

// Running out of memory while reading is a fault of the input's size, told as such.
LoadResult outOfMemory(const std::string& name) {
  return failed(Diagnostic{name,
                           false,
                           {},
                           {},
                           "out of memory while reading the problem file; it needs more memory "
                           "than this process may use"});
}

}  // namespace

std::vector<std::string> LoadResult::errorLines() const {
  std::vector<std::string> out;
  for (const Diagnostic& d : errors) out.push_back(d.text());
  if (errorsNotShown > 0) out.push_back("... and " + countText(errorsNotShown) + " more");
  return out;
}

LoadResult parseProblem(const std::string& text, const std::string& displayName,
                        const ReadOptions& options) {
  std::vector<OpenedInput> inputs;
  const InputRecording recording(inputs);
  try {
    LoadResult result = read(nullptr, text, displayName, options);
    result.problem.inputs = std::move(inputs);
    return result;
  } catch (const std::bad_alloc&) {
    return outOfMemory(displayName);
  }
}

LoadResult loadProblemFile(const std::string& path, const ReadOptions& options) {
  const std::string name = path == "-" ? "(standard input)" : path;
  std::vector<OpenedInput> inputs;
  const InputRecording recording(inputs);
  try {
    InputFile file;
    std::string why;
    if (!file.open(path, "the problem file", options.maxBytes, why)) {
      return failed(Diagnostic{name, false, {}, {}, why});
    }
    LoadResult result = read(&file, {}, name, options);
    result.problem.inputs = std::move(inputs);
    return result;
  } catch (const std::bad_alloc&) {
    return outOfMemory(name);
  }
}

}  // namespace vorax::cli
