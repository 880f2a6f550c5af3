#include "models/records.hpp"

#include <cctype>
#include <string_view>

namespace vorax::cli::models {

namespace {
constexpr std::size_t kIdWidth = 8;
}

NamedComponents::NamedComponents(const Problem& p) : quote_(p.host.quote) {
  for (std::size_t c = 0; c < p.components.size(); ++c) {
    std::string id = p.components[c].id;
    id.resize(kIdWidth, ' ');
    byId_.emplace(std::move(id), static_cast<Index>(c + 1));
  }
}

std::optional<std::pair<Index, Index>> NamedComponents::pair(
    const std::vector<std::string>& records) const {
  Index found[2] = {0, 0};
  int count = 0;
  for (const std::string& r : records) {
    for (std::size_t k = 0; k + kIdWidth + 1 < r.size() && count < 2; ++k) {
      if (r[k] != quote_ || r[k + kIdWidth + 1] != quote_) continue;
      auto named = byId_.find(r.substr(k + 1, kIdWidth));
      if (named == byId_.end()) continue;
      found[count++] = named->second;
      k += kIdWidth + 1;
    }
  }
  if (count < 2) return std::nullopt;
  return std::pair{found[0], found[1]};
}

Index wholeNumber(const std::string& record) {
  auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.'; };
  for (std::size_t k = 0; k < record.size();) {
    if (!std::isdigit(static_cast<unsigned char>(record[k]))) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < record.size() && std::isdigit(static_cast<unsigned char>(record[end]))) ++end;
    const bool alone =
        (k == 0 || !part(record[k - 1])) && (end == record.size() || !part(record[end]));
    if (alone && end - k <= 18) return std::stoll(record.substr(k, end - k));
    k = end;
  }
  return 0;
}

std::optional<PairWarning> readPairWarning(const NamedComponents& names,
                                           const std::vector<std::string>& records) {
  if (records.size() < 2) return std::nullopt;
  const auto pair = names.pair(records);
  if (!pair) return std::nullopt;
  // The number before `end` in a record; 0 where the record has no `end`.
  auto before = [](const std::string& record, std::string_view end) -> Index {
    const std::size_t at = record.find(end);
    return at == std::string::npos ? 0 : wholeNumber(record.substr(0, at));
  };
  return PairWarning{.s = before(records[1], ")"),
                     .v = before(records[0], " BINARY "),
                     .i = pair->first,
                     .j = pair->second};
}

}  // namespace vorax::cli::models
