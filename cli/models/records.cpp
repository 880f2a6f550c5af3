#include "models/records.hpp"

#include <cctype>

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

Index lastNumber(const std::string& record) {
  std::size_t end = record.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(record[end - 1]))) --end;
  std::size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(record[begin - 1]))) --begin;
  if (begin == end || end - begin > 18) return 0;
  return std::stoll(record.substr(begin, end - begin));
}

}  // namespace vorax::cli::models
