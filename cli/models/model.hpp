// What vorax knows of each model beyond watching it run. Every model has one file in this folder
// that holds its entry of the routine table, its notes on a problem before a run and its
// explanation of each warning after one. Only what a run cannot show is stated here: a run
// shows every cell before and after and every warning the library issued, and the report takes
// what a cell became from that; a note must be written before anything runs, and an explanation
// says in the engineer's terms why the warning came.
//
// The notes see the problem through ModelNotes (the problem reader), the explanations see the
// run through RunFacts (the report); both are plain views, so the models belong to the reader's
// library and need nothing of the report's.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.hpp"
#include "core/problem.hpp"
#include "vorax/refhost.hpp"

namespace vorax::cli {

// The kinds of notes, each shown at most kMaxNotesShown times.
enum NoteKind {
  kNoteNotGiven,
  kNoteBothSides,
  kNoteOneBound,
  kNoteAllZero,
  kNoteNoBounds,
  kNoteFlag,
};

// A note on one cell of a pair array, as the few figures its model words it from: `form` says
// which of the model's notes it is and how the pair was given, `x` and `y` are the reals it
// quotes. A note is worded only when it is shown or written: most of a million are never shown.
struct PairNote {
  int kind = 0;
  int form = 0;  // 0 to 255
  double x = 0;
  double y = 0;
};

// A model's view of the problem while its notes are written.
class ModelNotes {
 public:
  virtual ~ModelNotes() = default;
  virtual const Problem& problem() const = 0;
  // Whether the problem file has the routine's own section.
  virtual bool sectionGiven() const = 0;
  // The values the file gives for one of the routine's arrays; null when it gives none.
  virtual const GivenValues* given(const ArraySpec& a) const = 0;
  // A note at the entry that gave side (at.i, at.j) of data set at.s, at its value at.v.
  virtual void atPair(const ArraySpec& a, const CellAddress& at, const PairNote& note) = 0;
  // A note on the routine's section as a whole (on the problem, when it has no such section).
  virtual void atSection(int kind, const std::string& text) = 0;
};

// The values one pair entry gives, by value number, and a note on it of kind `kind`: at value
// v, or at the entry as a whole for v = 0.
using EntryValues = std::vector<std::pair<int, double>>;
using EntryNote = std::function<void(int v, int kind, const std::string& text)>;

// A model's view of one routine's run while its warnings are explained.
class RunFacts {
 public:
  virtual ~RunFacts() = default;
  virtual const Problem& problem() const = 0;
  virtual const RoutineSpec& routine() const = 0;
  virtual Dims dims() const = 0;
  // The gate calls in order, and the records the library printed after call k (null when the
  // gate declined).
  virtual std::size_t gateCalls() const = 0;
  virtual const refhost::GateCall& gateCall(std::size_t k) const = 0;
  virtual const std::vector<std::string>* printed(std::size_t k) const = 0;
  // A cell before and after the routine.
  virtual double before(const ArraySpec& a, const CellAddress& at) const = 0;
  virtual double after(const ArraySpec& a, const CellAddress& at) const = 0;
  // The report's table of value v of array `a` in data set s; -1 when there is none.
  virtual int table(const ArraySpec& a, Index s, int v) const = 0;
  // Value v of `a` as an explanation calls it, in the model's words ("alpha", "value 3",
  // "coefficient order").
  virtual std::string spokenValue(const ArraySpec& a, int v) const = 0;
  // A number as the report writes it.
  virtual std::string number(double x) const = 0;
};

// vorax's own words on one gate call, and the table cell it concerns (row and column from 0;
// -1 for the table as a whole).
struct Explanation {
  std::string text;  // empty: nothing to add
  int table = -1;
  Index row = 0;
  Index column = 0;
};

// Where a model's explanations go, one by one.
using ExplanationSink = std::function<void(Explanation&&)>;

namespace models {
struct Reconciled;  // models/reconciled.hpp
}

// A model's rules, as its entry of the routine table holds them.
struct ModelRules {
  // Notes on the whole problem, once it is read.
  void (*notes)(ModelNotes& m, const RoutineSpec& r) = nullptr;
  // The words of a note it made on cell `at` of its array `a`.
  std::string (*pairNoteText)(const Problem& p, const RoutineSpec& r, const ArraySpec& a,
                              const CellAddress& at, const PairNote& note) = nullptr;
  // Notes on one pair entry of the routine's section, as it is read.
  void (*entryNotes)(const EntryValues& given, const EntryNote& note) = nullptr;
  // One explanation per gate call, in call order, each handed to `put` as soon as it is made (a
  // run may warn a million times); false, or fewer or more than the gate calls, when the run is
  // not what the model expects, in which case none is shown.
  bool (*explain)(const RunFacts& run, const ExplanationSink& put) = nullptr;
  // Routines that make a pair's two sides equal (in place, or in a working copy of their first
  // array): the values of their first array they reconcile, and how they tell a side that was
  // not given.
  const std::vector<models::Reconciled>* sides = nullptr;
};

}  // namespace vorax::cli
