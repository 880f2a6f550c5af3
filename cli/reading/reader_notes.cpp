#include "reading/reader_notes.hpp"

#include <algorithm>

namespace vorax::cli {

bool ReaderNotes::sectionGiven() const {
  const auto& sections = p_.sections;
  return std::find(sections.begin(), sections.end(), r_.section) != sections.end();
}

const GivenValues* ReaderNotes::given(const ArraySpec& a) const {
  auto found = p_.values.find(keyOf(r_.section, a.source, 0));
  return found == p_.values.end() ? nullptr : &found->second;
}

void ReaderNotes::atPair(const ArraySpec& a, const CellAddress& at, int kind,
                         const std::string& text) {
  const ListCache* found = lists_.find(r_.section, a.source.list);
  if (!found || found->firstGiven.empty()) {
    atSection(kind, text);
    return;
  }
  const ListCache& lc = *found;
  const Index n = static_cast<Index>(p_.components.size());
  const std::uint32_t code =
      lc.firstGiven[static_cast<std::size_t>((at.i - 1) + n * (at.j - 1) + n * n * (at.s - 1))];
  Diagnostic d = lists_.entryPlace(lc, code, valueName(a, static_cast<int>(at.v)));
  d.message = text;
  d.array = &a;
  d.cell = at;
  c_.noteAt(std::move(d), kind);
}

void ReaderNotes::atSection(int kind, const std::string& text) {
  c_.note(sectionGiven() ? Place() / r_.section : Place(), kind, text);
}

}  // namespace vorax::cli
