#include "run/calls.hpp"

#include <algorithm>

namespace vorax::cli {

void ServiceLog::push_back(std::string_view service, std::size_t index) {
  auto at = std::find(names_.begin(), names_.end(), service);
  if (at == names_.end()) at = names_.insert(names_.end(), std::string(service));
  kind_.push_back(static_cast<std::uint8_t>(at - names_.begin()));
  index_.push_back(static_cast<std::uint32_t>(index));
}

void GateLog::push_back(const refhost::GateCall& g) {
  Key key{g.name, g.messageClass, g.messageNumber, g.level, g.setting, g.p6, g.p7, g.p8, g.answer};
  auto [at, fresh] =
      lookup_.try_emplace(std::move(key), static_cast<std::uint32_t>(distinct_.size()));
  if (fresh) distinct_.push_back(g);
  at_.push_back(at->second);
}

void PrintLog::push_back(std::int64_t records, const std::vector<std::string>& issued) {
  records_.push_back(records);
  issued_.push_back(static_cast<std::uint8_t>(issued.size()));
  first_.push_back(static_cast<std::uint32_t>(texts_.size()));
  for (const std::string& r : issued) texts_.push_back(r);
}

const PrintLog::Print& PrintLog::read(std::size_t k, Reader& reader) const {
  Print& print = reader.print_;
  print.records = records_[k];
  print.issued.resize(issued_[k]);
  for (std::size_t r = 0; r < issued_[k]; ++r) {
    print.issued[r] = texts_.read(first_[k] + r, reader.texts_);
  }
  return print;
}

// An explanation packed: table + 1, row + 1 and column + 1 as numbers, then its text; a blank
// one (nothing to add, no cell) as nothing.
void WarningExplanations::push_back(const WarningExplanation& explanation) {
  std::string packed;
  if (!explanation.text.empty() || explanation.table >= 0) {
    putNumber(packed, static_cast<std::uint64_t>(explanation.table + 1));
    putNumber(packed, static_cast<std::uint64_t>(explanation.row + 1));
    putNumber(packed, static_cast<std::uint64_t>(explanation.column + 1));
    packed += explanation.text;
  }
  // The explanations so far blank are items of their own once one is not.
  if (texts_.size() < size_ && !packed.empty()) {
    while (texts_.size() < size_) texts_.push_back({});
  }
  if (!texts_.empty() || !packed.empty()) texts_.push_back(packed);
  ++size_;
}

void WarningExplanations::blank(std::size_t n) {
  size_ = n;
  texts_ = PackedTexts();
}

const WarningExplanation& WarningExplanations::read(std::size_t k, Reader& reader) const {
  WarningExplanation& explanation = reader.explanation_;
  explanation.table = -1;
  explanation.row = 0;
  explanation.column = 0;
  explanation.text.clear();  // its room kept for the next
  if (k >= texts_.size()) return explanation;
  std::string_view in = texts_.read(k, reader.texts_);
  if (in.empty()) return explanation;
  explanation.table = static_cast<int>(takeNumber(in)) - 1;
  explanation.row = static_cast<std::int64_t>(takeNumber(in)) - 1;
  explanation.column = static_cast<std::int64_t>(takeNumber(in)) - 1;
  explanation.text.assign(in);
  return explanation;
}

}  // namespace vorax::cli
