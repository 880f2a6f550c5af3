#include "reading/checker.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/numbers.hpp"

namespace vorax::cli {

// ---- Checker ----------------------------------------------------------------------------------

Diagnostic Checker::at(const Place& place) const {
  Diagnostic d;
  d.file = file_;
  d.hasPointer = true;
  d.pointer = place.pointer();
  if (locator_) d.at = locator_->locate(place);
  return d;
}

void Checker::error(const Place& place, const std::string& what) {
  if (full()) {
    ++notShown_;
    return;
  }
  Diagnostic d = at(place);
  d.message = what;
  errors_.push_back(std::move(d));
  ranks_.push_back(rank_);
}

void Checker::errorIn(const std::string& file, Position position, const std::string& what) {
  add(Diagnostic{file, false, {}, position, what});
}

void Checker::add(Diagnostic d) {
  if (full()) {
    ++notShown_;
    return;
  }
  errors_.push_back(std::move(d));
  ranks_.push_back(rank_);
}

bool Checker::counts(int kind) {
  const auto k = static_cast<std::size_t>(kind);
  if (notesOfKind_.size() <= k) notesOfKind_.resize(k + 1, 0);
  if (notesOfKind_[k]++ < kMaxNotesShown) return true;
  ++notesNotShown_;
  return false;
}

void Checker::noteShown(Diagnostic d) {
  more_.shownAt.push_back(more_.packed.size());
  notes_.push_back(std::move(d));
}

void Checker::notedList(std::uint8_t routine, std::uint8_t array, const ListPlace& place) {
  for (const NotedList& l : more_.lists) {
    if (l.routine == routine && l.array == array) return;
  }
  more_.lists.push_back({routine, array, place});
}

void Checker::noteOnEntry(int kind, const ListPlace& list, std::uint32_t code, int v, Position at,
                          const std::string& what, const std::function<Diagnostic()>& whole) {
  if (counts(kind)) {
    noteShown(whole());
    return;
  }
  std::size_t index = 0;
  while (index < entryLists_.size() && entryLists_[index] != &list) ++index;
  const bool packs = v >= 1 && static_cast<std::size_t>(v) <= list.valueNames.size() &&
                     v <= UINT8_MAX && more_.lists.size() < UINT8_MAX &&
                     (index < entryLists_.size() || texts_.size() < UINT32_MAX);
  if (!packs) {
    PackedNote n;
    n.code = static_cast<std::uint32_t>(more_.whole.size());
    more_.whole.push_back(whole());
    more_.packed.push_back(n);
    return;
  }
  if (index == entryLists_.size()) {
    entryLists_.push_back(&list);
    more_.lists.push_back({PackedNote::kEntry, static_cast<std::uint8_t>(index), list});
  }
  PackedNote n;
  n.code = code;
  n.routine = PackedNote::kEntry;
  n.array = static_cast<std::uint8_t>(index);
  n.value = static_cast<std::uint8_t>(v);
  auto [text, added] = texts_.emplace(what, static_cast<std::uint32_t>(more_.texts.size()));
  if (added) more_.texts.push_back(what);
  n.cell = text->second;
  const std::int64_t lineColumn[2] = {at.line, at.column};
  std::memcpy(n.reals, lineColumn, sizeof lineColumn);
  more_.packed.push_back(n);
}

Diagnostic Checker::placed(const Place& place, const std::string& what) const {
  Diagnostic d = at(place);
  d.message = what;
  return d;
}

KeptNotes Checker::kept() const {
  KeptNotes k;
  k.packed = static_cast<double>(more_.packed.size());
  for (const Diagnostic& d : more_.whole) {
    k.wholeBytes += static_cast<double>(sizeof d + d.file.capacity() + d.pointer.capacity() +
                                        d.message.capacity());
  }
  for (const NotedList& l : more_.lists) {
    k.wholeBytes += static_cast<double>(sizeof l + l.place.jsonPointer.size() +
                                        l.place.csvFile.size() + l.place.arraysPointer.size());
  }
  for (const std::string& t : more_.texts)
    k.wholeBytes += static_cast<double>(2 * (sizeof t + t.size()));
  return k;
}

void Checker::note(const Place& place, int kind, const std::string& what) {
  Diagnostic d = at(place);
  d.message = what;
  noteAt(std::move(d), kind);
}

void Checker::noteIn(const std::string& file, Position position, int kind,
                     const std::string& what) {
  noteAt(Diagnostic{file, false, {}, position, what}, kind);
}

void Checker::noteAt(Diagnostic d, int kind) {
  if (counts(kind)) {
    noteShown(std::move(d));
    return;
  }
  PackedNote n;
  n.code = static_cast<std::uint32_t>(more_.whole.size());
  more_.whole.push_back(std::move(d));
  more_.packed.push_back(n);
}

void Checker::finish(LoadResult& result) {
  result.ok = count() == 0;
  std::vector<std::size_t> order(errors_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return ranks_[a] < ranks_[b]; });
  result.errors.clear();
  for (std::size_t k : order) result.errors.push_back(std::move(errors_[k]));
  result.errorsNotShown = notShown_;
  result.problem.notes = std::move(notes_);
  result.problem.notesNotShown = notesNotShown_;
  result.problem.moreNotes = std::move(more_);
}

// ---- Values -----------------------------------------------------------------------------------

std::string inQuotes(const std::string& s) {
  // Long text is cut, at a character boundary, so that one message stays one readable line.
  constexpr std::size_t kShown = 64;
  if (s.size() <= kShown) return "\"" + s + "\"";
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + s.substr(0, cut) + "...\" (" + std::to_string(s.size()) + " bytes)";
}

std::string describe(const Json& v) {
  std::string shown;
  if (v.is_string() || v.is_number() || v.is_boolean()) {
    shown = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  }
  std::string kind;
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      kind = "the string ";
      break;
    case Json::value_t::boolean:
      kind = "the boolean ";
      break;
    default:
      kind = "the number ";
      break;
  }
  return kind + shown;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

void keyedMembers(Checker& c, const Json& obj, const Place& at,
                  const std::vector<std::string>& allowed, std::vector<const Json*>& found) {
  found.assign(allowed.size(), nullptr);
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const auto k = std::find(allowed.begin(), allowed.end(), it.key());
    if (k == allowed.end()) {
      c.error(at / it.key(),
              "unknown key " + inQuotes(it.key()) + "; expected one of: " + joined(allowed));
    } else {
      found[static_cast<std::size_t>(k - allowed.begin())] = &it.value();
    }
  }
}

void checkKeys(Checker& c, const Json& obj, const Place& at,
               const std::vector<std::string>& allowed) {
  std::vector<const Json*> found;
  keyedMembers(c, obj, at, allowed, found);
}

const Json* member(const Json& obj, std::string_view key) {
  // The object's members in order, compared in place: no key is copied to look one up.
  if (!obj.is_object()) return nullptr;
  for (const auto& [k, v] : obj.get_ref<const Json::object_t&>()) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool expectObject(Checker& c, const Json& v, const Place& at, const std::string& what) {
  if (v.is_object()) return true;
  c.error(at, "expected " + what + " (a JSON object), found " + describe(v));
  return false;
}

bool expectArray(Checker& c, const Json& v, const Place& at, const std::string& what) {
  if (v.is_array()) return true;
  c.error(at, "expected " + what + " (a JSON array), found " + describe(v));
  return false;
}

std::optional<std::string> text(Checker& c, const Json& v, const Place& at) {
  if (v.is_string()) return v.get<std::string>();
  c.error(at, "expected a string, found " + describe(v));
  return std::nullopt;
}

void freeText(Checker& c, const Json& v, const Place& at) {
  if (v.is_string()) return;
  if (v.is_array()) {
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!v[k].is_string()) c.error(at / k, "expected a line of text, found " + describe(v[k]));
    }
    return;
  }
  c.error(at, "expected text (a string or an array of strings), found " + describe(v));
}

void freeTexts(Checker& c, const Json& obj, const Place& at) {
  for (const char* key : {"source", "notes"}) {
    if (const Json* t = member(obj, key)) freeText(c, *t, at / key);
  }
}

std::vector<std::string> withFreeText(std::vector<std::string> keys) {
  keys.push_back("source");
  keys.push_back("notes");
  return keys;
}

const Json* required(Checker& c, const Json& obj, const Place& at, const std::string& key,
                     const std::string& means) {
  return required(c, member(obj, key), at, key, means);
}

const Json* required(Checker& c, const Json* v, const Place& at, const std::string& key,
                     const std::string& means) {
  if (!v) c.error(at, "missing key " + inQuotes(key) + " (" + means + ")");
  return v;
}

std::optional<std::int64_t> integer(Checker& c, const Json& v, const Place& at, std::int64_t lo,
                                    std::int64_t hi) {
  std::optional<std::int64_t> x;
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    x = v.get<std::int64_t>();
  } else if (v.is_number_unsigned() &&
             v.get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    x = static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (!x) {
    c.error(at, "expected an integer, found " + describe(v));
    return std::nullopt;
  }
  if (*x < lo || *x > hi) {
    // A range open at one end is said as such, not with the 64-bit limit as its other end.
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();
    const std::string range = hi == kHighest ? "of " + std::to_string(lo) + " or more"
                              : lo == kLowest
                                  ? "of " + std::to_string(hi) + " or less"
                                  : "from " + std::to_string(lo) + " to " + std::to_string(hi);
    c.error(at, std::to_string(*x) + " is out of range; expected an integer " + range);
    return std::nullopt;
  }
  return x;
}

std::optional<std::int64_t> integer(Checker& c, const Json& v, const Place& at) {
  return integer(c, v, at, std::numeric_limits<std::int64_t>::min(),
                 std::numeric_limits<std::int64_t>::max());
}

std::optional<double> real(Checker& c, const Json& v, const Place& at, bool markerAware,
                           double marker) {
  if (v.is_number()) return v.get<double>();  // the parser refuses numbers out of range
  if (v.is_null()) {
    if (markerAware) return marker;
    c.error(at,
            "null (the missing-value marker) is not a value the routine tests here; give a "
            "number");
    return std::nullopt;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (s == "NaN") return nan;
    if (s == "-NaN") return -nan;
    if (s == "Infinity") return inf;
    if (s == "-Infinity") return -inf;
  }
  c.error(at, std::string("expected a number") + (markerAware ? " or null" : "") + ", found " +
                  describe(v));
  return std::nullopt;
}

bool fitsCells(Checker& c, const std::string& s, const Place& at, const std::string& what,
               std::size_t maxChars, std::size_t cells, bool mayBeEmpty) {
  bool ok = true;
  if (s.empty() && !mayBeEmpty) {
    c.error(at, what + " is empty");
    ok = false;
  }
  if (s.size() > maxChars) {
    c.error(at, what + " " + inQuotes(s) + " has " + std::to_string(s.size()) +
                    " characters; its " + std::to_string(cells) + " cells hold at most " +
                    std::to_string(maxChars));
    ok = false;
  }
  for (unsigned char ch : s) {
    if (ch < 0x20 || ch > 0x7e) {
      c.error(at, what + " " + inQuotes(s) +
                      " holds a character that is not printable ASCII; each character "
                      "takes one byte of its cells");
      ok = false;
      break;
    }
  }
  return ok;
}

}  // namespace vorax::cli
