// Reading a problem file's values into a Problem: what each section, list and entry means, its
// validation, and the values laid out as the host will hold them.
//
// The file is read in two passes over its events. The first takes the document's frame: the
// components, the number of data sets, the host's controls, the routines and the names of the
// functional groups, wherever in the file they stand. The second reads the model sections'
// entries one at a time, each checked and stored as soon as it is read; none is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "models/model.hpp"
#include "models/table.hpp"
#include "reading/checker.hpp"
#include "reading/json_events.hpp"
#include "reading/lists.hpp"
#include "reading/load.hpp"
#include "reading/schema.hpp"

namespace vorax::cli {

// Components by the cells of their identifiers, in one word each: open addressing in a table
// kept at most half full, looked up twice for each of millions of pair entries.
class CellsTable {
 public:
  // False, changing nothing, when `key` is there already.
  bool insert(std::uint64_t key, Index number);
  std::optional<Index> find(std::uint64_t key) const;

 private:
  struct Slot {
    std::uint64_t key = 0;
    Index number = 0;  // 0: empty
  };
  std::size_t slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::vector<Slot> slots_;
  int shift_ = 64;
  std::size_t used_ = 0;
};

class ProblemReader : public Consumer {
 public:
  // Frame and Sections: the two passes. Combined: one pass, for a file whose frame (components,
  // data sets, host, routines) comes before its model sections, as files mostly are; should the
  // file turn out otherwise, restart() says so and it is read again in two passes.
  enum class Pass { Frame, Sections, Combined };

  ProblemReader(Checker& c, Problem& p, const ReadOptions& options);

  void setPass(Pass pass) { pass_ = pass; }
  // After the first pass: the default routines and the sections present, and whether the
  // host's arrays fit this machine. False when the second pass would be pointless.
  bool finishFrame();
  // After a combined pass: what the frame pass and finishFrame() would have done.
  void finishCombined();
  bool restart() const { return restart_; }
  bool stopped() const override { return restart_ || stop_; }
  // After the second pass: the values given as arrays (ReadOptions::arrays), then the notes on
  // rules that may surprise.
  void finishSections();

  // Consumer
  Take take(const Place& at, ValueKind kind) override;
  void built(const Place& at, const BuiltValue& value) override;
  void tooLarge(const Place& at) override;
  void ended(const Place& at) override;
  void duplicateKey(const std::string& pointer, Position at) override;

  // -- used by the CSV and arrays readers too --

  // The component an identifier names (1-based), or nullopt; a message through `fail` unless
  // the identifier is one the file has already been told is wrong.
  std::optional<Index> component(const std::string& id,
                                 const std::function<void(const std::string&)>& fail);
  // Notes on one pair entry's values, by the models whose routines read the section and run;
  // the entry gives values of `a` for the pair and first data set of `entry`, and a note on one
  // of its values concerns that value's cell.
  void noteEntry(const SectionSchema& s, const EntryValues& given, const EntryNote& note,
                 const ArraySpec& a, const CellAddress& entry);
  // Whether a model whose routine runs notes the pair entries of `s` (noteEntry has any to make).
  bool notesEntries(const SectionSchema& s) const;
  const Problem& problem() const { return p_; }
  Checker& checker() { return c_; }
  const ReadOptions& options() const { return options_; }
  Lists& lists() { return lists_; }

 private:
  enum class Level { Root, Components, Section, List, Map, GroupNames };
  struct Context {
    Level level;
    const SectionSchema* section = nullptr;
    const ListSchema* list = nullptr;
  };
  void readEntity(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep,
                  bool group);
  // Whether routine r runs, as far as the file has told yet.
  bool willRun(const RoutineSpec& r) const;
  // Whether routine r runs and its model notes the pair entries of `s`.
  bool notesEntries(const RoutineSpec& r, const SectionSchema& s) const;
  std::vector<std::pair<int, double>> pairValues_;
  std::vector<const Json*> entryMembers_;  // a pair entry's members, by their place in keys
  std::vector<std::size_t> plainNamed_;    // a plain pair entry's values given by name
  // A pair entry's values (pairValues_) noted and stored, once its pair and data sets are known.
  void storePairEntry(const SectionSchema& s, const ListSchema& l, Index i, Index j, DataSets sets,
                      const Place& ep);
  // The component an identifier names, or nullopt; nothing said.
  std::optional<Index> knownComponent(std::string_view id) const;

  void readFrameMember(const Place& at, const Json& v);
  Take takeFrameMember(const Place& at, ValueKind kind, const std::string& key,
                       const SectionSchema* s);
  Take takeSection(const Place& at, ValueKind kind, const SectionSchema& s);
  void defaults();
  // Before the values are read (`valuesRead` false): what reading them and the host arrays take;
  // once they are: the whole run, for the values given.
  bool checkMemory(bool valuesRead = false);
  // Whether this pass reports the faults of the place being read.
  bool reportsHere() const;
  void readComponent(const Json& e, const Place& ep);
  void readRoutines(const Json& list, const Place& at);
  void readSectionMember(const SectionSchema& s, const Place& at, const Json& v);
  void readPairEntry(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep);
  // The same for an entry that gives its pair, perhaps its data set, and its values as numbers,
  // all found and in range: what readPairEntry() would do, without making a document of it.
  // False, having done nothing, for any other entry.
  bool readPlainPairEntry(const SectionSchema& s, const ListSchema& l, const BuiltValue& e,
                          const Place& ep);
  void readComponentEntry(const SectionSchema& s, const ListSchema& l, const Json& e,
                          const Place& ep);
  void readGroupEntry(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep);
  void readMapValue(const SectionSchema& s, const ListSchema& l, const Place& at, const Json& v);
  void readSwitch(const Json& v, const Place& at);
  void collectGroup(const Json& e);

  std::optional<Index> componentIndex(const Json& v, const Place& at);
  std::optional<Index> groupNumber(const Json& v, const Place& at);
  // `d`: the entry's "dataset", null when not given.
  std::optional<DataSets> dataSets(const Json* d, const Place& at, bool oneDataSet);
  std::optional<double> value(const ArraySpec& a, const Json& x, const Place& at);

  struct Value;
  std::vector<Value> fieldValues(const ListSchema& l, const Json& e, const Place& ep);
  void readElements(const Field& f, const Json& x, const Place& fp, std::vector<Value>& values);

  Checker& c_;
  Problem& p_;
  const ReadOptions& options_;
  Pass pass_ = Pass::Frame;
  std::vector<Context> stack_;

  bool frameDone_ = false;  // combined pass: a model section has begun
  bool restart_ = false;
  bool stop_ = false;
  bool sawComponents_ = false;
  bool componentsRefused_ = false;  // the list as a whole: every reference is then silent
  bool datasetsRefused_ = false;
  CellsTable componentByCells_;  // by cellsKey()
  std::unordered_map<std::string, std::string> componentFirstAt_;
  std::unordered_set<std::string> refusedIds_;  // entries refused: references are silent
  std::unordered_set<std::string> sectionsSeen_;
  bool sawRoutines_ = false;
  std::unordered_map<std::string, Index> groupIndex_;
  Lists lists_;
  std::string listPointer_;  // of the list being read
};

}  // namespace vorax::cli
