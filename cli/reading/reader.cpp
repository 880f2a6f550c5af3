/*
 * Turns the events of a JSON reading into a Problem, reporting what is wrong to a Checker and
 * reading on. For each value take() says whether to go into it, build it whole or skip it; built()
 * hands a built value to the reader for the level on top of stack_, and ended() pops that level.
 * The Combined pass does everything at once while the frame's members precede the model sections
 * and no section holds groups; otherwise it raises restart_, and the Frame and Sections passes
 * share the work. finishFrame() or finishCombined() then settles the defaults and checks the
 * memory.
 */
#include "reading/reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/numbers.hpp"
#include "reading/arrays.hpp"
#include "reading/csv_tables.hpp"
#include "reading/host_controls.hpp"
#include "reading/reader_notes.hpp"

namespace vorax::cli {

namespace {

// takeFrameMember() has each of these built whole except "components", which it handles before it
// looks here, since a long list is read entry by entry.
const std::vector<std::string>& frameKeys() {
  static const std::vector<std::string> keys = {"title",    "source", "notes",   "components",
                                                "datasets", "host",   "routines"};
  return keys;
}

// Works on a copy, so the static list of frame keys does not grow with each message.
std::vector<std::string> topLevelKeys() {
  std::vector<std::string> allowed = frameKeys();
  for (const SectionSchema& s : schemas()) allowed.push_back(s.name);
  return allowed;
}

// Decides two things: that the Combined pass gives up at this section, and that the Frame pass
// goes into it to collect the group names.
bool hasGroups(const SectionSchema& s) {
  return std::any_of(s.lists.begin(), s.lists.end(),
                     [](const ListSchema& l) { return l.kind == ListKind::Groups; });
}

// Errors are listed by the part of the file they concern, in this order: unknown top-level
// keys, the title, free text, the components, the data sets, the host, the routines, then the
// model sections in the table's order; within a part, in file order.
int rankOf(std::string_view key) {
  // Ranks count from 1, because 0 is left for unknown keys. "host" is at index 4 and gets 5; the
  // six names take 1 to 6, so the first section of the table gets 7. "notes" shares rank 2 with
  // "source".
  static const std::vector<std::string> order = {"title",    "source", "components",
                                                 "datasets", "host",   "routines"};
  const std::string k = key == "notes" ? "source" : std::string(key);
  for (std::size_t r = 0; r < order.size(); ++r) {
    if (order[r] == k) return static_cast<int>(r) + 1;
  }
  const auto& s = schemas();
  for (std::size_t r = 0; r < s.size(); ++r) {
    if (s[r].name == key) return static_cast<int>(order.size() + r) + 1;
  }
  return 0;
}

// Meant for Object and Array: a scalar would come out as "an array" too, but take() has scalars
// built before it asks for this text.
std::string kindText(ValueKind kind) {
  return kind == ValueKind::Object ? "an object" : "an array";
}

// What a list holds, for a message, and one entry of it.
std::string listWhat(const ListSchema& l) {
  switch (l.kind) {
    case ListKind::Pairs:
      return "a list of pair vectors";
    case ListKind::Components:
      return "a list of component values";
    case ListKind::Groups:
      return "a list of functional groups";
    case ListKind::Map:
      return "values by component identifier";
  }
  return "";
}

// Trailing blanks make no difference: "CO2" and "CO2 " both become CO2 and five blanks, so they
// count as one component. resize() would also cut a longer text, so callers pass at most eight
// characters.
std::string cellsOf(const std::string& id) {
  std::string cells = id;
  cells.resize(8, ' ');
  return cells;
}

// An identifier of up to eight characters as its two cells hold it, blank-filled, in one word:
// the key components are found by, without making a string.
std::uint64_t cellsKey(std::string_view id) {
  // The copy takes id.size() bytes, so an identifier longer than eight would write past the cells:
  // knownComponent() tests the length first, and readComponent() comes here after fitsCells(). The
  // number depends on the machine's byte order, which does no harm as keys are compared within one
  // process.
  char cells[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(cells, id.data(), id.size());
  std::uint64_t key = 0;
  std::memcpy(&key, cells, sizeof key);
  return key;
}

// Compares addresses, so r has to be the routine table's own entry; a copy of it would not be
// found.
bool runs(const Problem& p, const RoutineSpec& r) {
  for (const RoutineSpec* q : p.routines) {
    if (q == &r) return true;
  }
  return false;
}

}  // namespace

// A hash table with open addressing: a key goes into the first free slot from its own onwards,
// going round at the end. Number 0 marks a free slot, so stored numbers must start at 1. For a key
// already there it returns false and the first number stays.
bool CellsTable::insert(std::uint64_t key, Index number) {
  if (find(key)) return false;
  // At most half the slots are filled: 16 slots take 8 keys, and the ninth (2 * 9 > 16) doubles
  // the table to 32. The free slots are what ends the probing here and in find(). An empty table
  // starts at 16, and doubling keeps the size a power of two, which the masks need.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
    // Follows the new size before the keys are placed again: 16 slots give 64 - 4 = 60, 32 slots
    // give 59.
    shift_ = 64 - std::countr_zero(slots_.size());
    used_ = 0;
    // Every key is placed anew, since its slot depends on the size. The nested insert() counts it
    // in used_ again, hence the reset to 0, and cannot grow the table, as the old keys fill at
    // most a quarter of it.
    for (const Slot& s : old) {
      if (s.number != 0) insert(s.key, s.number);
    }
  }
  std::size_t k = slotOf(key);
  while (slots_[k].number != 0) k = (k + 1) & (slots_.size() - 1);
  slots_[k] = {key, number};
  ++used_;
  return true;
}

std::optional<Index> CellsTable::find(std::uint64_t key) const {
  // Without slots the mask below would be 0 - 1, all bits set, and the index would fall outside
  // the vector.
  if (slots_.empty()) return std::nullopt;
  // Probes in the same order as insert(). Keys are not removed, so the first free slot proves that
  // the key is absent.
  for (std::size_t k = slotOf(key);; k = (k + 1) & (slots_.size() - 1)) {
    if (slots_[k].number == 0) return std::nullopt;
    if (slots_[k].key == key) return slots_[k].number;
  }
}

// A value an entry gives: which field (and which half of it), its cell without the data set and
// the component or group the entry names, and the value.
struct ProblemReader::Value {
  // Points into the list's own fields: readEntity() takes its distance from l.fields.data() as the
  // index of the store, so a pointer to a copy would pick a wrong one.
  const Field* field;
  // 0 for the field's array; 1 for the second array of an element list, the numbers of atoms.
  int part;
  CellAddress at;
  double x;
};

ProblemReader::ProblemReader(Checker& c, Problem& p, const ReadOptions& options)
    : c_(c), p_(p), options_(options), lists_(c, p) {
  // With sawRoutines_ set here, defaults() adds no routines, and readRoutines() checks the file's
  // names without adding them.
  if (!options.routines.empty()) {
    p_.routines = options.routines;
    sawRoutines_ = true;
  }
}

// ---- Events -----------------------------------------------------------------------------------

bool ProblemReader::reportsHere() const {
  if (pass_ == Pass::Combined) return true;
  // Level 0 is the root and level 1 the top-level member being read, so a Section at index 1 means
  // that the reader is inside a model section, however deep.
  const bool inSection = stack_.size() >= 2 && stack_[1].level == Level::Section;
  // Splits the reports between the two passes so that none is made twice. Outside a section the
  // Frame pass gets true != false and reports, and the Sections pass gets false != false and keeps
  // quiet; inside a section it is the other way round.
  return (pass_ == Pass::Frame) != inSection;
}

// Says what to do with a top-level member in the Frame pass, and in the Combined pass with a null
// s, since sections are dealt with before the call there.
Take ProblemReader::takeFrameMember(const Place& at, ValueKind kind, const std::string& key,
                                    const SectionSchema* s) {
  if (key == "components") {
    // Set whatever the member's type, so that ended() does not call a wrong list of components a
    // missing one.
    sawComponents_ = true;
    if (kind == ValueKind::Array) {
      stack_.push_back({Level::Components});
      return Take::Stream;
    }
    // Keeps component() from reporting every identifier as unknown when the list itself was
    // refused. A scalar is built nonetheless, so that readFrameMember() can say what was found.
    componentsRefused_ = true;
    if (kind == ValueKind::Object) {
      c_.error(at, "expected the list of components (a JSON array), found an object");
      return Take::Skip;
    }
    return Take::Build;
  }
  if (std::find(frameKeys().begin(), frameKeys().end(), key) != frameKeys().end()) {
    return Take::Build;
  }
  if (s) {
    // Recorded in the Frame pass, before any section is read, because the default routines and the
    // memory estimate depend on which sections the problem gives.
    sectionsSeen_.insert(key);
    // Of the sections, the Frame pass enters those with groups, for their names. Anything wrong
    // with a section's form is left to the Sections pass.
    if (kind == ValueKind::Object && hasGroups(*s)) {
      stack_.push_back({Level::Section, s});
      return Take::Stream;
    }
    return Take::Skip;
  }
  c_.setRank(0);
  c_.error(at, "unknown key " + inQuotes(key) + "; expected one of: " + joined(topLevelKeys()));
  return Take::Skip;
}

// A scalar in place of the section is built, so that built() can describe it in the error; an
// array is refused here without being built.
Take ProblemReader::takeSection(const Place& at, ValueKind kind, const SectionSchema& s) {
  if (kind == ValueKind::Object) {
    stack_.push_back({Level::Section, &s});
    return Take::Stream;
  }
  if (kind == ValueKind::Array) {
    c_.error(at, "expected the " + s.name + " section (a JSON object), found an array");
    return Take::Skip;
  }
  return Take::Build;
}

Take ProblemReader::take(const Place& at, ValueKind kind) {
  // An empty stack means that the value is the document itself.
  if (stack_.empty()) {
    if (kind == ValueKind::Object) {
      stack_.push_back({Level::Root});
      return Take::Stream;
    }
    if (pass_ == Pass::Frame && kind == ValueKind::Array) {
      c_.error(at, "expected a problem (a JSON object), found an array");
    }
    return pass_ == Pass::Frame && kind == ValueKind::Scalar ? Take::Build : Take::Skip;
  }
  // A copy, as the pushes below may move the stack's storage and leave a reference dangling.
  const Context ctx = stack_.back();
  switch (ctx.level) {
    case Level::Root: {
      const std::string key(at.key());
      const SectionSchema* s = findSection(key);
      // Set at each top-level member, so that errors found at any depth inside it are listed with
      // that part.
      c_.setRank(rankOf(key));
      if (pass_ == Pass::Combined) {
        // These are the members that reading a section depends on: the components' numbers, the
        // number of data sets, the host's marker and the routines that will run. A title or free
        // text may follow a section without harm.
        const bool frameKey =
            key == "components" || key == "datasets" || key == "host" || key == "routines";
        if (s) {
          // Group names number the groups of a section's own lists: read in two passes.
          if (hasGroups(*s)) {
            restart_ = true;
            return Take::Skip;
          }
          // The section is recorded before the check so that its own arrays are counted. The check
          // is repeated at each section, as each one adds to the need, and it comes before any of
          // the section's values are stored.
          sectionsSeen_.insert(key);
          frameDone_ = true;
          if (!checkMemory()) {
            stop_ = true;
            return Take::Skip;
          }
          return takeSection(at, kind, *s);
        }
        // With "components", then "nrtl", then "datasets", the entries of "nrtl" were stored
        // before the number of data sets was known. Nothing read so far can be kept, so the
        // reading has to start again in two passes.
        if (frameKey && frameDone_) {
          restart_ = true;
          return Take::Skip;
        }
        return takeFrameMember(at, kind, key, nullptr);
      }
      if (pass_ == Pass::Frame) return takeFrameMember(at, kind, key, s);
      // In the Sections pass, frame members have been read and unknown keys reported by the Frame
      // pass.
      if (!s) return Take::Skip;
      return takeSection(at, kind, *s);
    }
    case Level::Components:
      return Take::Build;
    case Level::Section: {
      const SectionSchema& s = *ctx.section;
      const std::string key(at.key());
      const ListSchema* l = s.list(key);
      if (pass_ == Pass::Frame) {
        // Only the group names matter in the Frame pass. An entry of the wrong form is passed over
        // here and reported when the Sections pass reads the same list.
        if (l && l->kind == ListKind::Groups && kind == ValueKind::Array) {
          stack_.push_back({Level::GroupNames, &s, l});
          return Take::Stream;
        }
        return Take::Skip;
      }
      if (l) {
        const bool isMap = l->kind == ListKind::Map;
        // A map is written as an object and the other kinds as an array. A match is read entry by
        // entry, so a long list is not held as one document.
        if (kind == (isMap ? ValueKind::Object : ValueKind::Array)) {
          stack_.push_back({isMap ? Level::Map : Level::List, &s, l});
          // An entry records its index in the list as its origin; the list's own place is stored
          // once, here.
          lists_.cache(s, *l).jsonPointer = at.pointer();
          return Take::Stream;
        }
        // Built so that readSectionMember() can name the value found.
        if (kind == ValueKind::Scalar) return Take::Build;
        c_.error(at, "expected " + listWhat(*l) + (isMap ? " (a JSON object)" : " (a JSON array)") +
                         ", found " + kindText(kind));
        return Take::Skip;
      }
      // What is left are the section's small members, such as free text, a CSV table's key or the
      // switch; readSectionMember() tells them apart.
      const std::vector<std::string> allowed = withFreeText(s.keys());
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) return Take::Build;
      c_.error(at, "unknown key " + inQuotes(key) + "; expected one of: " + joined(allowed));
      return Take::Skip;
    }
    case Level::List:
    case Level::Map:
    case Level::GroupNames:
      return Take::Build;
  }
  return Take::Skip;
}

void ProblemReader::built(const Place& at, const BuiltValue& value) {
  // A pair entry as files mostly give it is read from its values; anything else as a document.
  if (!stack_.empty() && stack_.back().level == Level::List &&
      stack_.back().list->kind == ListKind::Pairs &&
      readPlainPairEntry(*stack_.back().section, *stack_.back().list, value, at)) {
    return;
  }
  const Json& v = value.json();
  if (stack_.empty()) {
    c_.error(at, "expected a problem (a JSON object), found " + describe(v));
    return;
  }
  const Context ctx = stack_.back();
  switch (ctx.level) {
    case Level::Root:
      // takeSection() streams objects and refuses arrays, so a section that arrives here is a
      // scalar, and expectObject() serves to report it.
      if (const SectionSchema* s = findSection(at.key())) {
        if (pass_ != Pass::Frame) expectObject(c_, v, at, "the " + s->name + " section");
      } else if (pass_ != Pass::Sections) {
        readFrameMember(at, v);
      }
      return;
    case Level::Components:
      readComponent(v, at);
      return;
    case Level::Section:
      readSectionMember(*ctx.section, at, v);
      return;
    case Level::List:
      switch (ctx.list->kind) {
        case ListKind::Pairs:
          readPairEntry(*ctx.section, *ctx.list, v, at);
          return;
        case ListKind::Components:
          readComponentEntry(*ctx.section, *ctx.list, v, at);
          return;
        case ListKind::Groups:
          readGroupEntry(*ctx.section, *ctx.list, v, at);
          return;
        // take() puts a map on the stack as Level::Map, so this case is here to cover the
        // enumeration.
        case ListKind::Map:
          return;
      }
      return;
    case Level::Map:
      readMapValue(*ctx.section, *ctx.list, at, v);
      return;
    case Level::GroupNames:
      collectGroup(v);
      return;
  }
}

// Stands in for built() when an entry is too big to build.
void ProblemReader::tooLarge(const Place& at) {
  if (!reportsHere()) return;  // the other pass says so
  // The refused component still takes a place, so that the ones after it keep their numbers.
  if (!stack_.empty() && stack_.back().level == Level::Components) p_.components.emplace_back();
  c_.error(at, "holds more than " + std::to_string(kMaxBuiltNodes) +
                   " values in one entry; vorax reads entries of at most that many");
}

void ProblemReader::ended(const Place& at) {
  const Level level = stack_.back().level;
  stack_.pop_back();
  // Found out at the end of the root object. The rank is set back to that of the components, since
  // the last member read has left its own.
  if (level == Level::Root && pass_ != Pass::Sections && !sawComponents_) {
    componentsRefused_ = true;
    c_.setRank(rankOf("components"));
    c_.error(at, "missing key \"components\" (the list of components)");
  }
}

void ProblemReader::duplicateKey(const std::string& pointer, Position at) {
  if (!reportsHere()) return;  // the other pass says so
  c_.add(Diagnostic{c_.file(), true, pointer, at, "key given twice in one object"});
}

// ---- The frame: components, data sets, host, routines ------------------------------------------

void ProblemReader::readFrameMember(const Place& at, const Json& v) {
  const std::string key(at.key());
  if (key == "components") {
    expectArray(c_, v, at, "the list of components");
  } else if (key == "title") {
    if (auto s = text(c_, v, at)) p_.title = *s;
  } else if (key == "source" || key == "notes") {
    freeText(c_, v, at);
  } else if (key == "datasets") {
    // Once refused, the number of data sets keeps its earlier value; the flag then stops
    // dataSets() from testing integers against a bound the file did not mean.
    if (auto x = integer(c_, v, at, 1, std::numeric_limits<std::int64_t>::max())) {
      p_.datasets = *x;
    } else {
      datasetsRefused_ = true;
    }
  } else if (key == "host") {
    readHostControls(c_, v, at, p_.host);
  } else if (key == "routines") {
    sawRoutines_ = true;  // (already so when the command line names the routines)
    readRoutines(v, at);
  }
}

void ProblemReader::readComponent(const Json& e, const Place& ep) {
  Component comp;
  if (expectObject(c_, e, ep, "a component")) {
    checkKeys(c_, e, ep, withFreeText({"id", "formula"}));
    if (const Json* id = required(c_, e, ep, "id", "the component identifier")) {
      if (auto s = text(c_, *id, ep / "id")) {
        comp.id = *s;
        if (fitsCells(c_, *s, ep / "id", "identifier", 8, 2, false)) {
          const std::string cells = cellsOf(*s);
          // The number this component gets from the push at the end, which is made even for a
          // refused entry. If the third of four is refused, the fourth is still number 4.
          const Index number = static_cast<Index>(p_.components.size()) + 1;
          // For a repeated identifier the first component keeps the name; the message gives the
          // place stored for it under the same padded text.
          if (componentByCells_.insert(cellsKey(*s), number)) {
            componentFirstAt_.emplace(cells, (ep / "id").pointer());
          } else {
            c_.error(ep / "id", "component " + inQuotes(*s) + " is named twice (first at " +
                                    componentFirstAt_[cells] + ")");
          }
        } else {
          // Remembered so that component() does not report each later use of an identifier already
          // refused here.
          refusedIds_.insert(*s);
        }
      }
    }
    if (const Json* f = member(e, "formula")) {
      if (auto s = text(c_, *f, ep / "formula")) {
        comp.formula = *s;
        fitsCells(c_, *s, ep / "formula", "formula", 12, 3, true);
      }
    }
    freeTexts(c_, e, ep);
  }
  p_.components.push_back(std::move(comp));
}

void ProblemReader::readRoutines(const Json& list, const Place& at) {
  if (!expectArray(c_, list, at, "the list of routines to run")) return;
  for (std::size_t k = 0; k < list.size(); ++k) {
    // A name that is refused is passed over and the rest are still checked, so one reading reports
    // them all.
    auto name = text(c_, list[k], at / k);
    if (!name) continue;
    if (const RoutineSpec* r = findRoutine(*name)) {
      // Checked all the same when the command line names the routines instead.
      if (options_.routines.empty()) p_.routines.push_back(r);
    } else {
      c_.error(at / k,
               "unknown routine " + inQuotes(*name) + "; the routines are " + knownRoutines());
    }
  }
}

// Numbers the groups by first appearance: CH3, CH2, CH3 give CH3 the number 1 and CH2 the number
// 2. A name may return, for example for another data set, and keeps its number. Faulty entries are
// passed over silently, because readGroupEntry() reports them in the Sections pass.
void ProblemReader::collectGroup(const Json& e) {
  const Json* name = e.is_object() ? member(e, "name") : nullptr;
  if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) return;
  const std::string& g = name->get_ref<const std::string&>();
  if (groupIndex_.count(g) != 0) return;
  p_.groups.push_back(g);
  groupIndex_[g] = static_cast<Index>(p_.groups.size());
}

// The defaults come first, as the estimate counts the routines that will run. False means that the
// run does not fit and the error has been recorded.
bool ProblemReader::finishFrame() {
  defaults();
  return checkMemory();
}

void ProblemReader::finishCombined() {
  defaults();
  // Without a model section no memory was checked yet.
  if (!stop_ && (frameDone_ || checkMemory())) finishSections();
}

// Appends to the problem's lists, so it must run once per reading: finishFrame() and
// finishCombined() each call it, for different passes.
void ProblemReader::defaults() {
  // The sections present, in the table's order; by default every routine whose section the
  // problem gives, in the table's order.
  for (const SectionSchema& s : schemas()) {
    if (sectionsSeen_.count(s.name) != 0) p_.sections.push_back(s.name);
  }
  // A "routines" member counts even when its list is empty: no routine is then added by default.
  if (!sawRoutines_) {
    for (const RoutineSpec& r : routineTable()) {
      if (sectionsSeen_.count(std::string(r.section)) != 0) p_.routines.push_back(&r);
    }
  }
}

bool ProblemReader::checkMemory(bool valuesRead) {
  // The run must fit what this process may have: said here, in the problem's terms, before the
  // given values or the host's arrays take any memory, and again once the values are read and
  // before the host's arrays take any, rather than when the memory runs out. Every run of a
  // routine (one named twice runs twice, and each run keeps its report), and the arrays of every
  // section given (whose values are kept until the host takes them).
  std::vector<const RoutineSpec*> used = p_.routines;
  // Adds the routines of the given sections that are not on the list, for the sake of their
  // arrays. The search also keeps a routine that is already there from being added again.
  for (const RoutineSpec& r : routineTable()) {
    if (std::find(used.begin(), used.end(), &r) == used.end() &&
        sectionsSeen_.count(std::string(r.section)) != 0) {
      used.push_back(&r);
    }
  }
  const Dims d = p_.dims();
  // Stays empty on the first check, when no values are stored yet. Afterwards it gives the number
  // of values in an array's source, and 0 for a source that nothing filled.
  GivenCount given;
  if (valuesRead) {
    given = [this](const RoutineSpec& r, const ArraySpec& a) {
      const auto found = p_.values.find(sourceKey(r, a));
      return found == p_.values.end() ? 0.0 : static_cast<double>(found->second.count);
    };
  }
  const MemoryNeed need = estimateMemory(d, used, options_.outputs,
                                         p_.host.diagnosticLevel > kTraceLevel, given, c_.kept());
  // An empty refusal means that the need is within the limit or that no limit is known. The first
  // check compares what toFill() gives, the second the whole need.
  const std::string refusal = memoryRefusal(d, valuesRead ? need : need.toFill(),
                                            memoryLimit(options_.maxMemory), valuesRead);
  if (!refusal.empty()) {
    c_.error(Place() / (d.nset > 1 ? "datasets" : "components"), refusal);
    return false;
  }
  return true;
}

// Gives the same answer before and after defaults(): without a list of routines, both go by the
// sections seen.
bool ProblemReader::willRun(const RoutineSpec& r) const {
  // Read before the default routines are known: the section's own routine runs by default.
  return sawRoutines_ ? runs(p_, r) : sectionsSeen_.count(std::string(r.section)) != 0;
}

// Runs the entry rules of each routine concerned and ties every note that is kept to the array and
// cell it is about. The wrapper points to a local, so the rules may call it during the run but
// must not keep it.
void ProblemReader::noteEntry(const SectionSchema& s, const EntryValues& given,
                              const EntryNote& note, const ArraySpec& a, const CellAddress& entry) {
  struct Where {
    const EntryNote& note;
    Checker& checker;
    const ArraySpec& a;
    const CellAddress& entry;
  } where{note, c_, a, entry};
  // Captures one pointer, so that it is made without allocating.
  const EntryNote located = [&where](int v, int kind, const std::string& what) {
    // The Checker may decline a note. If the count has not moved, lastNote() is an older note, and
    // writing the cell into it would misplace that one. A number below 1 marks a note on the entry
    // as a whole, which has no single cell.
    const std::size_t kept = where.checker.notesKept();
    where.note(v, kind, what);
    if (v < 1 || where.checker.notesKept() == kept) return;
    Diagnostic& d = where.checker.lastNote();
    d.array = &where.a;
    // For an entry that covers several data sets, s is the first of them.
    d.cell = {.s = where.entry.s, .i = where.entry.i, .j = where.entry.j, .v = v};
  };
  for (const RoutineSpec& r : routineTable()) {
    if (notesEntries(r, s)) r.rules->entryNotes(given, located);
  }
}

// The order of the tests matters: rules may be null, and entryNotes is looked at only after that
// is ruled out.
bool ProblemReader::notesEntries(const RoutineSpec& r, const SectionSchema& s) const {
  return r.section == s.name && r.rules && r.rules->entryNotes && willRun(r);
}

bool ProblemReader::notesEntries(const SectionSchema& s) const {
  const auto& table = routineTable();
  return std::any_of(table.begin(), table.end(),
                     [&](const RoutineSpec& r) { return notesEntries(r, s); });
}

// The result of the last memory check is not needed here, since a refusal is recorded as an error.
void ProblemReader::finishSections() {
  // Values given as arrays are stored as the file's entries are, before anything is noted.
  if (options_.arrays) ArraysReader(*this).read(*options_.arrays);
  // Each routine that runs once, in the table's order.
  for (const RoutineSpec& r : routineTable()) {
    if (!r.rules || !r.rules->notes || !runs(p_, r)) continue;
    ReaderNotes notes(p_, lists_, c_, r);
    r.rules->notes(notes, r);
  }
  // The values are read: what the run needs for them.
  checkMemory(true);
}

// ---- Model sections -----------------------------------------------------------------------------

void ProblemReader::readSectionMember(const SectionSchema& s, const Place& at, const Json& v) {
  const std::string key(at.key());
  // take() has streamed or refused objects and arrays under a list's key, so v is a scalar, and
  // both calls serve to report it.
  if (const ListSchema* l = s.list(key)) {
    if (l->kind == ListKind::Map) {
      expectObject(c_, v, at, listWhat(*l));
    } else {
      expectArray(c_, v, at, listWhat(*l));
    }
    return;
  }
  if (key == "source" || key == "notes") {
    freeText(c_, v, at);
    return;
  }
  if (key == "alternative_factor_switch") {
    readSwitch(v, at);
    return;
  }
  // take() lets through no other keys than the section's own and free text, so what remains is the
  // key of a pair list's CSV table.
  for (const ListSchema& l : s.lists) {
    if (l.kind == ListKind::Pairs && key == csvKey(l)) CsvTableReader(*this, s, l).read(v, at);
  }
}

std::optional<Index> ProblemReader::knownComponent(std::string_view id) const {
  // Has to come before cellsKey(), which copies the whole identifier into eight bytes. No
  // component can have a longer one.
  if (id.size() > 8) return std::nullopt;
  return componentByCells_.find(cellsKey(id));
}

// Finds a component's number or reports through fail, so that each caller can place the error in
// its own way. An empty result does not mean that fail was called: a list or identifier refused
// earlier is passed over in silence.
std::optional<Index> ProblemReader::component(const std::string& id,
                                              const std::function<void(const std::string&)>& fail) {
  if (auto known = knownComponent(id)) return known;
  // The file has been told already that the list, or this component, is wrong.
  if (componentsRefused_ || refusedIds_.count(id) != 0) return std::nullopt;
  // The failure is still passed on, but the list of names, costly when repeated for many entries,
  // is not put together.
  if (c_.full()) {
    fail("");
    return std::nullopt;
  }
  std::string known;
  // Names ten components at most: with 12, the message gives the first ten and then "... (12 in
  // all)".
  const std::size_t shown = std::min<std::size_t>(p_.components.size(), 10);
  for (std::size_t k = 0; k < shown; ++k) {
    known += (k == 0 ? "" : ", ") + inQuotes(p_.components[k].id);
  }
  if (p_.components.size() > shown) {
    known += ", ... (" + countText(p_.components.size()) + " in all)";
  }
  fail("unknown component " + inQuotes(id) +
       (p_.components.empty() ? "; the problem has no components"
                              : "; the components are " + known));
  return std::nullopt;
}

std::optional<Index> ProblemReader::componentIndex(const Json& v, const Place& at) {
  if (!v.is_string()) {
    text(c_, v, at);  // says what was found instead
    return std::nullopt;
  }
  return component(v.get_ref<const std::string&>(),
                   [&](const std::string& what) { c_.error(at, what); });
}

// Relies on collectGroup() having numbered the names in the Frame pass. That one leaves out empty
// names, so they get their own message here.
std::optional<Index> ProblemReader::groupNumber(const Json& v, const Place& at) {
  auto name = text(c_, v, at);
  if (!name) return std::nullopt;
  if (name->empty()) {
    c_.error(at, "the group name is empty");
    return std::nullopt;
  }
  if (auto it = groupIndex_.find(*name); it != groupIndex_.end()) return it->second;
  c_.error(at, "unknown group " + inQuotes(*name));
  return std::nullopt;
}

// Gives the data sets an entry is for, first and last included. Of three data sets, an entry
// without "dataset" covers 1 to 3, and one that gives 2 covers 2 to 2. With oneDataSet the answer
// is 1 to 1 and d is not looked at.
std::optional<DataSets> ProblemReader::dataSets(const Json* d, const Place& at, bool oneDataSet) {
  if (d && !oneDataSet) {
    // With the number of data sets refused, a data set cannot be checked: said once, there.
    if (datasetsRefused_ && d->is_number_integer()) return std::nullopt;
    if (auto x = integer(c_, *d, at / "dataset", 1, p_.datasets)) return DataSets{*x, *x};
    return std::nullopt;
  }
  return DataSets{1, oneDataSet ? 1 : p_.datasets};
}

// Uses the host's marker, so "host" has to be read before any section's values.
std::optional<double> ProblemReader::value(const ArraySpec& a, const Json& x, const Place& at) {
  return real(c_, x, at, a.markerAware, p_.host.marker);
}

// The thorough way to read a pair entry: it checks every part before it gives up, so that one
// reading reports all that is wrong with the entry. Entries that readPlainPairEntry() declines end
// up here.
void ProblemReader::readPairEntry(const SectionSchema& s, const ListSchema& l, const Json& e,
                                  const Place& ep) {
  ListCache& lc = lists_.cache(s, l);
  if (!expectObject(c_, e, ep, "a pair vector")) return;
  // A member vector reused from entry to entry to save allocations. It points into e, so its
  // contents hold for this call.
  std::vector<const Json*>& m = entryMembers_;
  keyedMembers(c_, e, ep, lc.keys, m);
  const auto memberAt = [&](std::size_t key) { return key < m.size() ? m[key] : nullptr; };
  freeTexts(c_, e, ep);
  const ArraySpec& a = *l.fields.front().array;
  const bool oneDataSet = a.layout == Layout::TauPair;
  std::optional<Index> i, j;
  if (const Json* pr =
          required(c_, memberAt(lc.pairKey), ep, "pair", "the two component identifiers")) {
    if (pr->is_array() && pr->size() == 2) {
      // Both identifiers are looked up before either is tested, so two wrong ones give two errors.
      i = componentIndex((*pr)[0], ep / "pair" / 0);
      j = componentIndex((*pr)[1], ep / "pair" / 1);
    } else {
      c_.error(ep / "pair",
               "expected the pair as two component identifiers, [\"first\", \"second\"]; found " +
                   (pr->is_array() ? std::to_string(pr->size()) + " values" : describe(*pr)));
    }
  }
  const auto sets = dataSets(memberAt(lc.datasetKey), ep, oneDataSet);

  // The values, by number, from "values" or from their names.
  std::vector<std::pair<int, double>>& given = pairValues_;
  // Cleared because the vector is shared by all pair entries, and readPlainPairEntry() may have
  // left some values in it before declining.
  given.clear();
  const Json* all = memberAt(lc.valuesKey);
  if (all) {
    if (!all->is_array()) {
      c_.error(ep / "values", "expected a list of " + std::to_string(a.width) + " numbers, found " +
                                  describe(*all));
    } else if (static_cast<int>(all->size()) != a.width) {
      c_.error(ep / "values", std::to_string(all->size()) + " values given; a pair vector of " +
                                  std::string(a.title) + " has " + std::to_string(a.width));
    } else {
      for (int v = 1; v <= a.width; ++v) {
        const auto vk = static_cast<std::size_t>(v - 1);
        // A refused value leaves a gap and the others keep their numbers: if the second of three
        // is wrong, the pairs stored are numbered 1 and 3.
        if (auto x = value(a, (*all)[vk], ep / "values" / vk)) given.emplace_back(v, *x);
      }
    }
  }
  for (int v = 1; v <= a.width; ++v) {
    const std::string& name = lc.valueNames[static_cast<std::size_t>(v - 1)];
    const Json* x = memberAt(lc.firstValueKey + static_cast<std::size_t>(v - 1));
    if (!x) continue;
    // Holds even when "values" itself was refused: the entry must use one form or the other.
    if (all) {
      c_.error(ep / name, "value " + inQuotes(name) +
                              " is given by name and in \"values\"; give one or the other");
      continue;
    }
    if (auto y = value(a, *x, ep / name)) given.emplace_back(v, *y);
  }
  // Left until here so that faults in the values are reported even when the pair or the data set
  // is wrong.
  if (!i || !j || !sets) return;
  storePairEntry(s, l, *i, *j, *sets, ep);
}

// The common end of both ways to read a pair entry. The values are not a parameter: they must be
// in pairValues_ when it is called.
void ProblemReader::storePairEntry(const SectionSchema& s, const ListSchema& l, Index i, Index j,
                                   DataSets sets, const Place& ep) {
  const ListCache& lc = lists_.cache(s, l);
  const ArraySpec& a = *l.fields.front().array;
  noteEntry(s, pairValues_,
            [&](int v, int kind, const std::string& what) {
              const Place at = v > 0 ? ep / lc.valueNames[static_cast<std::size_t>(v - 1)] : ep;
              // Entries are counted from 1 in origins, while ep.index() counts from 0.
              c_.noteOnEntry(kind, lc, static_cast<std::uint32_t>(ep.index() + 1), v, c_.locate(at),
                             what, [&] { return c_.placed(at, what); });
            },
            a, {.s = sets.first, .i = i, .j = j});
  // Whatever storePair() objects to is reported on the whole entry.
  lists_.storePair(s, l, i, j, sets, pairValues_,
                   Origin{static_cast<std::uint32_t>(ep.index() + 1)},
                   [&](const std::string& what) { c_.error(ep, what); });
}

// The quick way for an entry with nothing to report, read without making a JSON document. It
// returns false before anything is stored or reported, so that readPairEntry() can start afresh
// and give the errors; in any doubtful case it must therefore decline and not complain itself.
bool ProblemReader::readPlainPairEntry(const SectionSchema& s, const ListSchema& l,
                                       const BuiltValue& e, const Place& ep) {
  using Type = BuiltValue::Type;
  constexpr std::size_t kNone = std::string::npos;
  if (e.size() == 0 || e[0].type != Type::Object || datasetsRefused_) return false;
  const ListCache& lc = lists_.cache(s, l);
  const ArraySpec& a = *l.fields.front().array;
  const auto width = static_cast<std::size_t>(a.width);
  // Each member by the key it gives; free text, or a key the list does not take, is not plain.
  std::size_t pair = kNone, dataset = kNone, values = kNone;
  std::vector<std::size_t>& named = plainNamed_;
  named.assign(width, kNone);
  bool anyNamed = false;
  // The nodes lie in one flat sequence with the object at 0. next() steps over a member together
  // with all it contains, so m goes from member to member.
  for (std::size_t m = 1; m < e.size(); m = e.next(m)) {
    const std::string_view key = e.key(m);
    // Ends at keys.size() when the key is not in the list, and the chain below then falls through
    // to the refusal.
    std::size_t k = 0;
    while (k < lc.keys.size() && lc.keys[k] != key) ++k;
    if (k == lc.pairKey) {
      pair = m;
    } else if (k == lc.datasetKey) {
      dataset = m;
    } else if (k == lc.valuesKey) {
      values = m;
    } else if (k >= lc.firstValueKey && k < lc.firstValueKey + width) {
      named[k - lc.firstValueKey] = m;
      anyNamed = true;
    } else {
      return false;
    }
  }
  // The pair: two identifiers of components.
  if (pair == kNone || e[pair].type != Type::Array) return false;
  const std::size_t first = e.element(pair, 0), second = e.element(pair, 1);
  // Asking for a third element is the test that the pair has exactly two.
  if (first == kNone || second == kNone || e.element(pair, 2) != kNone ||
      e[first].type != Type::String || e[second].type != Type::String) {
    return false;
  }
  // An unknown identifier is left to the thorough way, which makes the message.
  const auto i = knownComponent(e.text(first)), j = knownComponent(e.text(second));
  if (!i || !j) return false;
  // The data set, an integer in range.
  DataSets sets{1, a.layout == Layout::TauPair ? 1 : p_.datasets};
  if (dataset != kNone) {
    const BuiltValue::Node& d = e[dataset];
    std::int64_t x = 0;
    // An integer comes in one of two forms, signed or unsigned. The unsigned one is compared with
    // the largest signed value before the cast, so that a huge number cannot turn negative.
    if (d.type == Type::Integer) {
      x = d.integer;
    } else if (d.type == Type::Unsigned &&
               d.unsignedInteger <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      x = static_cast<std::int64_t>(d.unsignedInteger);
    } else {
      return false;
    }
    if (x < 1 || x > p_.datasets) return false;
    sets = {x, x};
  }
  // The values, all numbers: from "values", or by their names.
  std::vector<std::pair<int, double>>& given = pairValues_;
  given.clear();
  if (values != kNone) {
    // Giving values both ways is an error, which readPairEntry() reports.
    if (anyNamed || e[values].type != Type::Array) return false;
    std::size_t v = values + 1;
    for (const std::size_t end = e.next(values); v < end; v = e.next(v)) {
      // When width values are already held, v is one too many. Too few are caught after the loop,
      // so a full set is numbered 1 to width.
      if (!e.isNumber(v) || given.size() == width) return false;
      given.emplace_back(static_cast<int>(given.size()) + 1, e.number(v));
    }
    if (given.size() != width) return false;
  }
  // Goes by value number and not by the order in the file, as readPairEntry() does, so both ways
  // hand over the same list.
  for (std::size_t v = 0; v < width; ++v) {
    if (named[v] == kNone) continue;
    // A value written as anything but a number is judged by readPairEntry(), through value().
    if (!e.isNumber(named[v])) return false;
    given.emplace_back(static_cast<int>(v) + 1, e.number(named[v]));
  }
  storePairEntry(s, l, *i, *j, sets, ep);
  return true;
}

// The field values of one component's or one group's entry, in the order of the list's fields.
std::vector<ProblemReader::Value> ProblemReader::fieldValues(const ListSchema& l, const Json& e,
                                                             const Place& ep) {
  std::vector<Value> values;
  for (const Field& f : l.fields) {
    // A field that is absent adds nothing, and a faulty one is reported while the remaining fields
    // are still read.
    const Json* x = member(e, f.name);
    if (!x) continue;
    const Place fp = ep / f.name;
    const ArraySpec& a = *f.array;
    switch (a.layout) {
      case Layout::Record:
        if (!x->is_array() || static_cast<int>(x->size()) != a.width) {
          c_.error(fp, (x->is_array() ? std::to_string(x->size()) + " values given"
                                      : "found " + describe(*x)) +
                           "; " + inQuotes(f.name) + " takes a list of " + std::to_string(a.width) +
                           " numbers");
          break;
        }
        // The position in the list becomes v of the cell, counted from 1; a number that is refused
        // leaves its cell out.
        for (int c = 1; c <= a.width; ++c) {
          const auto ck = static_cast<std::size_t>(c - 1);
          if (auto y = value(a, (*x)[ck], fp / ck)) values.push_back({&f, 0, {.v = c}, *y});
        }
        break;
      case Layout::ComponentGroup:
        if (!expectObject(c_, *x, fp, "group counts by group name")) break;
        // The group found goes into k of the cell, and readEntity() later adds the component as i.
        for (auto it = x->begin(); it != x->end(); ++it) {
          auto g = groupIndex_.find(it.key());
          if (g == groupIndex_.end()) {
            c_.error(fp / it.key(),
                     "unknown group " + inQuotes(it.key()) +
                         (p_.groups.empty() ? "; the section defines no groups"
                                            : "; the groups are " + joined(p_.groups)));
            continue;
          }
          if (auto y = value(a, it.value(), fp / it.key())) {
            values.push_back({&f, 0, {.k = g->second}, *y});
          }
        }
        break;
      case Layout::ElementList:
        readElements(f, *x, fp, values);
        break;
      default:
        // A single number: its cell is fixed by the component or group and the data set, which
        // readEntity() fills in.
        if (auto y = value(a, *x, fp)) values.push_back({&f, 0, CellAddress{}, *y});
        break;
    }
  }
  return values;
}

// An element list: up to ten [element, atoms] entries; the element by atomic number or symbol.
void ProblemReader::readElements(const Field& f, const Json& x, const Place& fp,
                                 std::vector<Value>& values) {
  if (!expectArray(c_, x, fp, "an element list of [element, atoms] entries")) return;
  // A list that is too long is refused as a whole, not cut to ten.
  if (x.size() > 10) {
    c_.error(fp, std::to_string(x.size()) + " entries given; an element list holds at most 10");
    return;
  }
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Json& entry = x[k];
    const Place ep = fp / k;
    if (!entry.is_array() || entry.size() != 2) {
      c_.error(ep,
               "expected an entry [element, atoms] of 2 values; found " +
                   (entry.is_array() ? std::to_string(entry.size()) + " values" : describe(entry)));
      continue;
    }
    std::optional<double> z;
    if (entry[0].is_string()) {
      const std::string& sym = entry[0].get_ref<const std::string&>();
      if (const int number = atomicNumber(sym); number > 0) {
        z = static_cast<double>(number);
      } else {
        c_.error(ep / 0, "unknown element symbol " + inQuotes(sym) +
                             "; give a symbol such as \"C\" or the atomic number");
      }
    } else {
      z = real(c_, entry[0], ep / 0, false, p_.host.marker);
    }
    // Read even if the element was refused, so that both faults of an entry are reported.
    const auto atoms = real(c_, entry[1], ep / 1, false, p_.host.marker);
    if (!z || !atoms) continue;
    // The place in the list is the cell's number, even after a refused entry. With ["C", 2] as the
    // second entry, e is 2, part 0 gets the atomic number 6 and part 1 gets the 2 atoms.
    const CellAddress cell{.e = static_cast<Index>(k) + 1};
    values.push_back({&f, 0, cell, *z});
    values.push_back({&f, 1, cell, *atoms});
  }
}

void ProblemReader::readComponentEntry(const SectionSchema& s, const ListSchema& l, const Json& e,
                                       const Place& ep) {
  readEntity(s, l, e, ep, false);
}

void ProblemReader::readGroupEntry(const SectionSchema& s, const ListSchema& l, const Json& e,
                                   const Place& ep) {
  readEntity(s, l, e, ep, true);
}

// The entry of a list of components or of groups: it names its component or group, may name
// a data set, and gives the list's fields.
void ProblemReader::readEntity(const SectionSchema& s, const ListSchema& l, const Json& e,
                               const Place& ep, bool group) {
  ListCache& lc = lists_.cache(s, l);
  if (!expectObject(c_, e, ep, group ? "a functional group" : "a component's values")) return;
  checkKeys(c_, e, ep, lc.keys);
  freeTexts(c_, e, ep);
  const std::string key = group ? "name" : "component";
  std::optional<Index> number;
  if (const Json* name =
          required(c_, e, ep, key, group ? "the group's name" : "the component identifier")) {
    number = group ? groupNumber(*name, ep / key) : componentIndex(*name, ep / key);
  }
  const auto sets = dataSets(member(e, "dataset"), ep, false);
  // Read before the name and data set are tested, so that their faults are reported too.
  std::vector<Value> values = fieldValues(l, e, ep);
  if (!number || !sets) return;
  const Index entities =
      group ? static_cast<Index>(p_.groups.size()) : static_cast<Index>(p_.components.size());
  lc.oneDataSet = false;
  // Claims the entry's data sets for this component or group, counted from 0 here, and gives the
  // origin of an earlier entry if one of them is taken. It comes before anything is stored, so a
  // repeated entry does not overwrite the first one's values.
  if (auto earlier = lists_.claim(lc, entities, *number - 1, *sets,
                                  Origin{static_cast<std::uint32_t>(ep.index() + 1)})) {
    const std::string name = group ? p_.groups[static_cast<std::size_t>(*number - 1)]
                                   : p_.components[static_cast<std::size_t>(*number - 1)].id;
    c_.error(ep, std::string(group ? "group " : "component ") + inQuotes(name) +
                     " is given twice for data set " + std::to_string(lc.twiceIn) + " (also at " +
                     lists_.originText(lc, *earlier) + ")");
    return;
  }
  const Dims d = p_.dims();
  for (Index ds = sets->first; ds <= sets->last; ++ds) {
    // Each value is copied, as its cell is completed separately for each data set. An entry
    // without "dataset" in a problem of three is stored three times.
    for (Value v : values) {
      v.at.s = ds;
      if (group) {
        v.at.k = *number;
      } else {
        v.at.i = *number;
      }
      // An element list fills two arrays: the atomic numbers and the numbers of atoms.
      giveValue(v.part == 0 ? *lc.stores[static_cast<std::size_t>(v.field - l.fields.data())]
                            : lists_.store(s, *v.field, v.part),
                elementOf(*v.field->array, d, v.at), v.x);
    }
  }
}

void ProblemReader::readMapValue(const SectionSchema& s, const ListSchema& l, const Place& at,
                                 const Json& v) {
  const Field& f = l.fields.front();
  // The identifier is the member's key, so it is wrapped as a JSON string to go through the same
  // lookup as other identifiers.
  const Json name(std::string(at.key()));
  const auto i = componentIndex(name, at);
  // Read before the identifier is tested, so that a wrong name and a wrong value are both
  // reported. The cell has a component but no data set.
  const auto x = value(*f.array, v, at);
  if (!i || !x) return;
  giveValue(*lists_.cache(s, l).stores.front(), elementOf(*f.array, p_.dims(), {.i = *i}), *x);
}

// HOST_PARFETCH's answer per data set: one integer for all, or a list of one per data set.
void ProblemReader::readSwitch(const Json& v, const Place& at) {
  // Emptied first, so that after a refusal no earlier answers remain.
  p_.alternativeFactorSwitch.clear();
  if (v.is_array()) {
    // Needs the final number of data sets, which is why "datasets" may not follow a section in the
    // Combined pass.
    if (static_cast<Index>(v.size()) != p_.datasets) {
      c_.error(at, std::to_string(v.size()) + " values given; the problem has " +
                       std::to_string(p_.datasets) + " data sets (or give one integer)");
      return;
    }
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (auto x = integer(c_, v[k], at / k)) p_.alternativeFactorSwitch.push_back(*x);
    }
    return;
  }
  if (auto x = integer(c_, v, at)) {
    // Spread out to one answer per data set, the same form as a list: 2 with three data sets
    // becomes 2, 2, 2.
    p_.alternativeFactorSwitch.assign(static_cast<std::size_t>(p_.datasets), *x);
  }
}

}  // namespace vorax::cli
