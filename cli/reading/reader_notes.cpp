// Notes on a problem file that is valid but where the library's rules will do what its author
// may not expect. What each routine notes is its model's own (cli/models/); here the reader
// hands the models what the file gave and places their notes where the file gave it.
#include <algorithm>

#include "models/model.hpp"
#include "reading/reader.hpp"

namespace vorax::cli {

namespace {

bool runs(const Problem& p, const RoutineSpec& r) {
  for (const RoutineSpec* q : p.routines) {
    if (q == &r) return true;
  }
  return false;
}

}  // namespace

// What a model sees of the problem while it writes its notes.
class ProblemReader::Notes : public ModelNotes {
 public:
  Notes(ProblemReader& reader, const RoutineSpec& r) : reader_(reader), r_(r) {}

  const Problem& problem() const override { return reader_.p_; }

  bool sectionGiven() const override {
    const auto& sections = reader_.p_.sections;
    return std::find(sections.begin(), sections.end(), r_.section) != sections.end();
  }

  const GivenValues* given(const ArraySpec& a) const override {
    auto found = reader_.p_.values.find(keyOf(r_.section, a.source, 0));
    return found == reader_.p_.values.end() ? nullptr : &found->second;
  }

  void atPair(const ArraySpec& a, const CellAddress& at, int kind,
              const std::string& text) override {
    auto found = reader_.lists_.find(std::string(r_.section) + "/" + std::string(a.source.list));
    if (found == reader_.lists_.end() || found->second.firstGiven.empty()) {
      atSection(kind, text);
      return;
    }
    const ListCache& lc = found->second;
    const Index n = static_cast<Index>(reader_.p_.components.size());
    const std::uint32_t code =
        lc.firstGiven[static_cast<std::size_t>((at.i - 1) + n * (at.j - 1) + n * n * (at.s - 1))];
    Diagnostic d = reader_.entryPlace(lc, code, valueName(a, static_cast<int>(at.v)));
    d.message = text;
    reader_.c_.noteAt(std::move(d), kind);
  }

  void atSection(int kind, const std::string& text) override {
    reader_.c_.note(sectionGiven() ? Place() / r_.section : Place(), kind, text);
  }

 private:
  ProblemReader& reader_;
  const RoutineSpec& r_;
};

bool ProblemReader::willRun(const RoutineSpec& r) const {
  // Read before the default routines are known: the section's own routine runs by default.
  return sawRoutines_ ? runs(p_, r) : sectionsSeen_.count(std::string(r.section)) != 0;
}

void ProblemReader::noteEntry(const SectionSchema& s, const EntryValues& given,
                              const EntryNote& note) {
  for (const RoutineSpec& r : routineTable()) {
    if (r.section != s.name || !r.rules || !r.rules->entryNotes || !willRun(r)) continue;
    r.rules->entryNotes(given, note);
  }
}

Diagnostic ProblemReader::entryPlace(const ListCache& lc, std::uint32_t code,
                                     const std::string& name) const {
  if ((code & Origin::kCsv) != 0) {
    const bool backward = (code & Origin::kCsvBackward) != 0;
    const std::size_t v = static_cast<std::size_t>(
        std::find(lc.valueNames.begin(), lc.valueNames.end(), name) - lc.valueNames.begin());
    const std::size_t k = (backward ? lc.valueNames.size() : 0) + v;
    return Diagnostic{lc.csvFile, false,
                      {},         {Origin::csvLine(code), 1},
                      {},         k < lc.csvFields.size() ? lc.csvFields[k] : -1};
  }
  if ((code & Origin::kArrays) != 0) {
    // "/nrtl/alpha/ETHANOL/WATER": the value's array, its row and its column.
    const std::string at = originText(lc, code);
    return Diagnostic{
        c_.file(),
        true,
        lc.arraysPointer + "/" + pointerToken(name) + at.substr(lc.arraysPointer.size()),
        {},
        {}};
  }
  return Diagnostic{c_.file(), true, originText(lc, code) + "/" + pointerToken(name), {}, {}};
}

void ProblemReader::finishSections() {
  // Values given as arrays are stored as the file's entries are, before anything is noted.
  if (options_.arrays) readArrays(*options_.arrays);
  // Each routine that runs once, in the table's order.
  for (const RoutineSpec& r : routineTable()) {
    if (!r.rules || !r.rules->notes || !runs(p_, r)) continue;
    Notes notes(*this, r);
    r.rules->notes(notes, r);
  }
  // The values are read: what the run needs for them.
  checkMemory(true);
}

}  // namespace vorax::cli
