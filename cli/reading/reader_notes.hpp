// Notes on a problem file that is valid but where the library's rules will do what its author
// may not expect. What each routine notes is its model's own (cli/models/); here the reader
// hands the models what the file gave and places their notes where the file gave it.
#pragma once

#include <functional>

#include "models/model.hpp"
#include "reading/checker.hpp"
#include "reading/lists.hpp"

namespace vorax::cli {

// What a model sees of the problem while it writes its notes for routine `r`.
class ReaderNotes : public ModelNotes {
 public:
  ReaderNotes(const Problem& p, const Lists& lists, Checker& c, const RoutineSpec& r)
      : p_(p), lists_(lists), c_(c), r_(r) {}

  const Problem& problem() const override { return p_; }
  bool sectionGiven() const override;
  const GivenValues* given(const ArraySpec& a) const override;
  void atPair(const ArraySpec& a, const CellAddress& at, const PairNote& note) override;
  void atSection(int kind, const std::string& text) override;

 private:
  const Problem& p_;
  const Lists& lists_;
  Checker& c_;
  const RoutineSpec& r_;
  // The list the last note's array was given in, looked up once for a model's many notes.
  const ArraySpec* listOf_ = nullptr;
  const ListCache* list_ = nullptr;
};

// Where a packed note on a list entry stands, as it was read.
Position entryPosition(const PackedNote& n);
// Note k of the notes past the first few of each kind (Problem::moreNotes), whole: a packed one
// placed and worded again (only placed, without `worded`).
Diagnostic moreNote(const Problem& p, std::size_t k, bool worded = true);
// Every note of `p`, whole, in file order; or notes first to last - 1 of that order.
void forEachNote(const Problem& p, const std::function<void(const Diagnostic&)>& f);
void forEachNote(const Problem& p, std::size_t first, std::size_t last,
                 const std::function<void(const Diagnostic&)>& f);
// Keeps every note of `p` whole, so that each can be changed in place (the Python module names
// its own objects in them).
void keepNotesWhole(Problem& p);

}  // namespace vorax::cli
