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
#include "reading/arrays.hpp"
#include "reading/checker.hpp"
#include "reading/json_events.hpp"
#include "reading/load.hpp"
#include "reading/schema.hpp"

namespace vorax::cli {

// The data sets an entry applies to.
struct DataSets {
  Index first = 1;
  Index last = 1;
};

// Where an entry was given, for "given twice" messages: entry k of a JSON list, or a line of a
// CSV table.
struct Origin {
  static constexpr std::uint32_t kCsv = 0x80000000u;
  static constexpr std::uint32_t kCsvBackward = 0x40000000u;  // a data-bank row's pair (j, i)
  static constexpr std::uint32_t kArrays = 0x20000000u;
  // 0: none; k + 1 for JSON entry k; kCsv | line for a CSV line (with kCsvBackward for the
  // row's second pair); kArrays | (i - 1) + n (j - 1) for pair (i, j) of arrays, kArrays | (i - 1)
  // for component i.
  std::uint32_t code = 0;
  static std::int64_t csvLine(std::uint32_t code) { return code & ~(kCsv | kCsvBackward); }
  static constexpr std::int64_t kMaxCsvLine = kCsvBackward - 1;  // the last line a code holds
};

// Records element `element` of `g` as given, with the value `x`.
void giveValue(GivenValues& g, Index element, double x);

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
  void readArrays(const std::vector<ArrayValues>& arrays);

  // Consumer
  Take take(const Place& at, ValueKind kind) override;
  void built(const Place& at, const Json& value) override;
  void tooLarge(const Place& at) override;
  void ended(const Place& at) override;
  void duplicateKey(const std::string& pointer, Position at) override;

  // -- used by the CSV reader too --

  // The component an identifier names (1-based), or nullopt; a message through `fail` unless
  // the identifier is one the file has already been told is wrong.
  std::optional<Index> component(const std::string& id,
                                 const std::function<void(const std::string&)>& fail);
  // One pair vector's values (value number, value) stored for data sets `sets`, once no other
  // entry of the list has given the pair for them; `twice` reports a repeat.
  void storePair(const SectionSchema& s, const ListSchema& l, Index i, Index j, DataSets sets,
                 const std::vector<std::pair<int, double>>& values, Origin origin,
                 const std::function<void(const std::string&)>& twice);
  const Problem& problem() const { return p_; }
  Checker& checker() { return c_; }
  const ReadOptions& options() const { return options_; }

 private:
  enum class Level { Root, Components, Section, List, Map, GroupNames };
  struct Context {
    Level level;
    const SectionSchema* section = nullptr;
    const ListSchema* list = nullptr;
  };
  // What one list needs for every entry, worked out once.
  struct ListCache {
    std::vector<std::string> keys;        // the keys an entry takes, with free text
    std::vector<std::string> valueNames;  // pair lists: the value names, from value 1
    // Pair lists: where in `keys` "pair", "dataset" (npos when not taken), "values" and the
    // first value name stand.
    std::size_t pairKey = 0, datasetKey = 0, valuesKey = 0, firstValueKey = 0;
    std::vector<GivenValues*> stores;       // by field (pair lists: one)
    std::vector<std::uint32_t> firstGiven;  // by entity and data set: the Origin code
    bool oneDataSet = false;                // the list's entries are for data set 1 only
    Index twiceIn = 0;                      // the data set of the last repeat found
    std::string jsonPointer;                // of the list in the problem file, if given there
    std::string csvFile;                    // the CSV table the list was given in, if any
    std::vector<int> csvFields;  // its column of each value, pair (i, j)'s then (j, i)'s; -1
    std::string arraysPointer;   // "/nrtl" when given as arrays
  };
  // "/nrtl/pairs/3" or "FILE:LINE" for an earlier entry of a list.
  std::string originText(const ListCache& lc, std::uint32_t code) const;
  void readEntity(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep,
                  bool group);
  // Notes on one pair entry's values, by the models whose routines read the section and run.
  void noteEntry(const SectionSchema& s, const EntryValues& given, const EntryNote& note);
  // Whether routine r runs, as far as the file has told yet.
  bool willRun(const RoutineSpec& r) const;
  class Notes;  // the models' view of the problem for their notes
  std::vector<std::pair<int, double>> pairValues_;
  std::vector<const Json*> entryMembers_;  // a pair entry's members, by their place in keys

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
  void readHost(const Json& h, const Place& at);
  void readGate(const Json& v, const Place& at);
  void readRoutines(const Json& list, const Place& at);
  void readSectionMember(const SectionSchema& s, const Place& at, const Json& v);
  void readPairEntry(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep);
  void readComponentEntry(const SectionSchema& s, const ListSchema& l, const Json& e,
                          const Place& ep);
  void readGroupEntry(const SectionSchema& s, const ListSchema& l, const Json& e, const Place& ep);
  void readMapValue(const SectionSchema& s, const ListSchema& l, const Place& at, const Json& v);
  void readSwitch(const Json& v, const Place& at);
  void readCsv(const SectionSchema& s, const ListSchema& l, const Json& v, const Place& at);
  void collectGroup(const Json& e);

  std::optional<Index> componentIndex(const Json& v, const Place& at);
  std::optional<Index> groupNumber(const Json& v, const Place& at);
  // `d`: the entry's "dataset", null when not given.
  std::optional<DataSets> dataSets(const Json* d, const Place& at, bool oneDataSet);
  std::optional<double> value(const ArraySpec& a, const Json& x, const Place& at);

  ListCache& cache(const SectionSchema& s, const ListSchema& l);
  GivenValues& store(const SectionSchema& s, const Field& f, int part);
  // Claims entity `entity` of data sets `sets` for a list entry; the earlier origin when one of
  // them is taken already.
  std::optional<std::uint32_t> claim(ListCache& lc, Index entities, Index entity, DataSets sets,
                                     Origin origin);

  struct Value;
  std::vector<Value> fieldValues(const ListSchema& l, const Json& e, const Place& ep);
  void readElements(const Field& f, const Json& x, const Place& fp, std::vector<Value>& values);

  Diagnostic entryPlace(const ListCache& lc, std::uint32_t code, const std::string& name) const;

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
  std::unordered_map<std::string, Index> componentByCells_;  // eight characters, blank-filled
  std::unordered_map<std::string, std::string> componentFirstAt_;
  std::unordered_set<std::string> refusedIds_;  // entries refused: references are silent
  std::unordered_set<std::string> sectionsSeen_;
  bool sawRoutines_ = false;
  std::unordered_map<std::string, Index> groupIndex_;
  std::unordered_map<std::string, ListCache> lists_;  // by "section/list"
  const ListSchema* lastList_ = nullptr;              // the list cache() found last, and its cache
  ListCache* lastCache_ = nullptr;
  std::string listPointer_;  // of the list being read
};

// Notes about a CSV table's rows found once the whole problem is read give the row's line; this
// finds the column of the cell each one is about.
void locateCsvNotes(std::vector<Diagnostic>& notes, const std::string& problemFile);

}  // namespace vorax::cli
