// Notes on a problem file that is valid but where the library's rules will do what its author
// may not expect. What each routine notes is its model's own (cli/models/); here the reader
// hands the models what the file gave and places their notes where the file gave it.
#pragma once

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
  void atPair(const ArraySpec& a, const CellAddress& at, int kind,
              const std::string& text) override;
  void atSection(int kind, const std::string& text) override;

 private:
  const Problem& p_;
  const Lists& lists_;
  Checker& c_;
  const RoutineSpec& r_;
};

}  // namespace vorax::cli
