// Reading and validating a problem file.
//
// The whole file is checked before anything runs, and every fault is reported, one line each,
// naming the file, the place (a JSON pointer) and what is wrong. The keys a model section
// accepts come from the routine table: the sources of the arrays of the routines that section
// feeds.
#include "problem.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

namespace vorax::cli {
namespace {

using Json = nlohmann::ordered_json;
using Pointer = Json::json_pointer;

// ---- Parsing with duplicate keys found ----------------------------------------------------

// The DOM parser, watched: a key that appears twice in one object is reported (the plain parser
// would silently keep the later value), and a syntax error keeps its line and column.
class WatchedParser {
 public:
  explicit WatchedParser(Json& root) : dom_(root, false) {}

  bool null() {
    return value([&] { return dom_.null(); });
  }
  bool boolean(bool b) {
    return value([&] { return dom_.boolean(b); });
  }
  bool number_integer(Json::number_integer_t x) {
    return value([&] { return dom_.number_integer(x); });
  }
  bool number_unsigned(Json::number_unsigned_t x) {
    return value([&] { return dom_.number_unsigned(x); });
  }
  bool number_float(Json::number_float_t x, const Json::string_t& s) {
    return value([&] { return dom_.number_float(x, s); });
  }
  bool string(Json::string_t& s) {
    return value([&] { return dom_.string(s); });
  }
  bool binary(Json::binary_t& b) {
    return value([&] { return dom_.binary(b); });
  }
  bool start_object(std::size_t size) {
    enter();
    frames_.push_back({true, {}, 0});
    return dom_.start_object(size);
  }
  bool key(Json::string_t& k) {
    if (!frames_.back().keys.insert(k).second) duplicates_.push_back(pointer() + "/" + escape(k));
    tokens_.push_back(k);
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    const bool ok = dom_.end_object();
    leave();
    return ok;
  }
  bool start_array(std::size_t size) {
    enter();
    frames_.push_back({false, {}, 0});
    return dom_.start_array(size);
  }
  bool end_array() {
    frames_.pop_back();
    const bool ok = dom_.end_array();
    leave();
    return ok;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxError_ = e.what();
    // A number too large for a 64-bit real is well-formed JSON: name its place instead.
    if (e.id == kNumberOverflow) {
      errorPointer_ = pointer();
      if (!frames_.empty() && !frames_.back().object) {
        errorPointer_ += "/" + std::to_string(frames_.back().next);
      }
    }
    return false;
  }

  const std::vector<std::string>& duplicates() const { return duplicates_; }
  const std::string& syntaxError() const { return syntaxError_; }
  // The place of a number out of range (empty for a syntax error).
  const std::string& errorPointer() const { return errorPointer_; }

  static constexpr int kNumberOverflow = 406;

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::size_t next;
  };
  static std::string escape(const std::string& token) {
    std::string out;
    for (char c : token) {
      if (c == '~') {
        out += "~0";
      } else if (c == '/') {
        out += "~1";
      } else {
        out += c;
      }
    }
    return out;
  }
  std::string pointer() const {
    std::string p;
    for (const std::string& t : tokens_) p += "/" + escape(t);
    return p;
  }
  // Array elements are named by their index, object members by their key (pushed in key()).
  void enter() {
    if (!frames_.empty() && !frames_.back().object) {
      tokens_.push_back(std::to_string(frames_.back().next++));
    }
  }
  void leave() {
    if (!frames_.empty()) tokens_.pop_back();
  }
  template <typename F>
  bool value(F f) {
    enter();
    const bool ok = f();
    leave();
    return ok;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<Frame> frames_;
  std::vector<std::string> tokens_;
  std::vector<std::string> duplicates_;
  std::string syntaxError_;
  std::string errorPointer_;
};

// ---- Diagnostics ---------------------------------------------------------------------------

class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  void error(const Pointer& at, const std::string& what) {
    const std::string place = at.empty() ? "(top level)" : at.to_string();
    errors_.push_back(file_ + ": " + place + ": " + what);
  }
  void raw(const std::string& line) { errors_.push_back(line); }
  std::size_t count() const { return errors_.size(); }
  std::vector<std::string> take() { return std::move(errors_); }

 private:
  std::string file_;
  std::vector<std::string> errors_;
};

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// What a JSON value is, for a message: its type and, for a short scalar, the value.
std::string describe(const Json& v) {
  std::string shown;
  if (v.is_string() || v.is_number() || v.is_boolean()) {
    shown = v.dump();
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

// Keys of an object that are not in `allowed`.
void checkKeys(Checker& c, const Json& obj, const Pointer& at,
               const std::vector<std::string>& allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
      c.error(at / it.key(),
              "unknown key " + inQuotes(it.key()) + "; expected one of: " + joined(allowed));
    }
  }
}

const Json* member(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool expectObject(Checker& c, const Json& v, const Pointer& at, const std::string& what) {
  if (v.is_object()) return true;
  c.error(at, "expected " + what + " (a JSON object), found " + describe(v));
  return false;
}

bool expectArray(Checker& c, const Json& v, const Pointer& at, const std::string& what) {
  if (v.is_array()) return true;
  c.error(at, "expected " + what + " (a JSON array), found " + describe(v));
  return false;
}

std::optional<std::string> text(Checker& c, const Json& v, const Pointer& at) {
  if (v.is_string()) return v.get<std::string>();
  c.error(at, "expected a string, found " + describe(v));
  return std::nullopt;
}

// Free text ("source", "notes"): a string or an array of strings.
void freeText(Checker& c, const Json& v, const Pointer& at) {
  if (v.is_string()) return;
  if (v.is_array()) {
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!v[k].is_string()) c.error(at / k, "expected a line of text, found " + describe(v[k]));
    }
    return;
  }
  c.error(at, "expected text (a string or an array of strings), found " + describe(v));
}

// The free text any object may carry.
void freeTexts(Checker& c, const Json& obj, const Pointer& at) {
  for (const char* key : {"source", "notes"}) {
    if (const Json* t = member(obj, key)) freeText(c, *t, at / key);
  }
}

// An object's own keys, then the free text it may carry.
std::vector<std::string> withFreeText(std::vector<std::string> keys) {
  keys.push_back("source");
  keys.push_back("notes");
  return keys;
}

// A key an object must have; `means` says what it gives.
const Json* required(Checker& c, const Json& obj, const Pointer& at, const std::string& key,
                     const std::string& means) {
  const Json* v = member(obj, key);
  if (!v) c.error(at, "missing key " + inQuotes(key) + " (" + means + ")");
  return v;
}

std::optional<std::int64_t> integer(Checker& c, const Json& v, const Pointer& at, std::int64_t lo,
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
    c.error(at, std::to_string(*x) + " is out of range; expected an integer from " +
                    std::to_string(lo) + " to " + std::to_string(hi));
    return std::nullopt;
  }
  return x;
}

std::optional<std::int64_t> integer(Checker& c, const Json& v, const Pointer& at) {
  return integer(c, v, at, std::numeric_limits<std::int64_t>::min(),
                 std::numeric_limits<std::int64_t>::max());
}

// A 64-bit real: a JSON number, or one of the strings "NaN", "-NaN", "Infinity", "-Infinity";
// null stands for the missing-value marker where the routine compares with it.
std::optional<double> real(Checker& c, const Json& v, const Pointer& at, bool markerAware,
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
    const std::string s = v.get<std::string>();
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

// Text that must fit a number of 4-character cells, in printable ASCII.
bool fitsCells(Checker& c, const std::string& s, const Pointer& at, const std::string& what,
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

// The chemical elements by atomic number, for element lists written with symbols.
const char* const kElements[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// ---- The sections' schema, from the routine table -----------------------------------------

enum class ListKind { Pairs, Components, Groups, Map };

struct Field {
  std::string name;
  const RoutineSpec* routine;  // the first routine whose array this field fills
  const ArraySpec* array;
};

struct ListSchema {
  std::string name;
  ListKind kind;
  std::vector<Field> fields;
};

struct SectionSchema {
  std::string name;
  std::vector<const RoutineSpec*> routines;
  std::vector<ListSchema> lists;
  bool parFetch = false;
};

ListKind kindOf(Layout layout) {
  switch (layout) {
    case Layout::Pair:
    case Layout::TauPair:
      return ListKind::Pairs;
    case Layout::Group:
      return ListKind::Groups;
    case Layout::ComponentOnce:
      return ListKind::Map;
    default:
      return ListKind::Components;
  }
}

std::vector<SectionSchema> makeSchemas() {
  std::vector<SectionSchema> schemas;
  for (const RoutineSpec& r : routineTable()) {
    auto s = std::find_if(schemas.begin(), schemas.end(),
                          [&](const SectionSchema& x) { return x.name == r.section; });
    if (s == schemas.end()) {
      schemas.push_back({std::string(r.section), {}, {}, false});
      s = schemas.end() - 1;
    }
    s->routines.push_back(&r);
    s->parFetch = s->parFetch || r.parFetch;
    for (const ArraySpec& a : r.arrays) {
      if (a.source.empty()) continue;
      auto l = std::find_if(s->lists.begin(), s->lists.end(),
                            [&](const ListSchema& x) { return x.name == a.source.list; });
      if (l == s->lists.end()) {
        s->lists.push_back({std::string(a.source.list), kindOf(a.layout), {}});
        l = s->lists.end() - 1;
      }
      const bool known = std::any_of(l->fields.begin(), l->fields.end(),
                                     [&](const Field& f) { return f.name == a.source.field; });
      if (!known) l->fields.push_back({std::string(a.source.field), &r, &a});
    }
  }
  // Groups are read before components, whose group counts name them.
  for (SectionSchema& s : schemas) {
    std::stable_sort(s.lists.begin(), s.lists.end(), [](const ListSchema& a, const ListSchema& b) {
      return a.kind == ListKind::Groups && b.kind != ListKind::Groups;
    });
  }
  return schemas;
}

const std::vector<SectionSchema>& schemas() {
  static const std::vector<SectionSchema> s = makeSchemas();
  return s;
}

// ---- The reader ----------------------------------------------------------------------------

std::string keyOf(std::string_view section, const Source& source, int part) {
  return std::string(section) + "/" + std::string(source.list) + "/" + std::string(source.field) +
         "#" + std::to_string(part);
}

class Reader {
 public:
  Reader(Checker& c, Problem& p) : c_(c), p_(p) {}

  void read(const Json& root) {
    const Pointer top;
    if (!expectObject(c_, root, top, "a problem")) return;
    std::vector<std::string> allowed = {"title",    "source", "notes",   "components",
                                        "datasets", "host",   "routines"};
    for (const SectionSchema& s : schemas()) allowed.push_back(s.name);
    checkKeys(c_, root, top, allowed);

    if (const Json* t = member(root, "title")) {
      if (auto s = text(c_, *t, top / "title")) p_.title = *s;
    }
    freeTexts(c_, root, top);
    readComponents(root);
    if (const Json* d = member(root, "datasets")) {
      if (auto x = integer(c_, *d, top / "datasets", 1, kMaxDataSets)) p_.datasets = *x;
    }
    const Index n = static_cast<Index>(p_.components.size());
    if (n * n * p_.datasets > kMaxPairBlocks) {
      c_.error(top / "datasets",
               std::to_string(n) + " components and " + std::to_string(p_.datasets) +
                   " data sets make " + std::to_string(n * n * p_.datasets) +
                   " pair blocks; vorax takes at most " + std::to_string(kMaxPairBlocks) +
                   " (components squared times data sets)");
      return;
    }
    if (const Json* h = member(root, "host")) readHost(*h, top / "host");
    readRoutines(root);
    for (const SectionSchema& s : schemas()) {
      if (const Json* v = member(root, s.name)) {
        p_.sections.push_back(s.name);
        readSection(s, *v, top / s.name);
      }
    }
    // By default every routine whose section the problem gives, in the table's order.
    if (!member(root, "routines")) {
      for (const RoutineSpec& r : routineTable()) {
        if (std::find(p_.sections.begin(), p_.sections.end(), r.section) != p_.sections.end()) {
          p_.routines.push_back(&r);
        }
      }
    }
  }

 private:
  // -- components, host, routines --

  void readComponents(const Json& root) {
    const Pointer at = Pointer() / "components";
    const Json* list = required(c_, root, Pointer(), "components", "the list of components");
    if (!list) return;
    if (!expectArray(c_, *list, at, "the list of components")) return;
    if (static_cast<Index>(list->size()) > kMaxComponents) {
      c_.error(at, std::to_string(list->size()) + " components; vorax takes at most " +
                       std::to_string(kMaxComponents));
      return;
    }
    std::map<std::string, Pointer> seen;  // by the eight characters of the cells
    for (std::size_t k = 0; k < list->size(); ++k) {
      const Json& e = (*list)[k];
      const Pointer ep = at / k;
      Component comp;
      if (expectObject(c_, e, ep, "a component")) {
        checkKeys(c_, e, ep, withFreeText({"id", "formula"}));
        if (const Json* id = required(c_, e, ep, "id", "the component identifier")) {
          if (auto s = text(c_, *id, ep / "id")) {
            comp.id = *s;
            if (fitsCells(c_, *s, ep / "id", "identifier", 8, 2, false)) {
              std::string cells = *s;
              cells.resize(8, ' ');
              auto [it, fresh] = seen.emplace(cells, ep / "id");
              if (!fresh) {
                c_.error(ep / "id", "component " + inQuotes(*s) + " is named twice (first at " +
                                        it->second.to_string() + ")");
              }
            }
          }
        }
        if (const Json* f = member(e, "formula")) {
          if (auto s = text(c_, *f, ep / "formula")) {
            comp.formula = *s;
            fitsCells(c_, *s, ep / "formula", "formula", 12, 3, true);
          }
        }
        freeTexts(c_, e, ep);
      }
      p_.components.push_back(comp);
    }
  }

  void readHost(const Json& h, const Pointer& at) {
    if (!expectObject(c_, h, at, "the host's constants and controls")) return;
    checkKeys(c_, h, at,
              withFreeText({"missing_value_marker", "symmetry_tolerance", "diagnostic_level",
                            "suppression_switch", "host_setting", "quote_character", "trace_unit",
                            "message_control_20", "gate_answers"}));
    HostControls& host = p_.host;
    if (const Json* v = member(h, "missing_value_marker")) {
      if (auto x = real(c_, *v, at / "missing_value_marker", false, 0)) host.marker = *x;
    }
    if (const Json* v = member(h, "symmetry_tolerance")) {
      if (auto x = real(c_, *v, at / "symmetry_tolerance", false, 0)) host.tolerance = *x;
    }
    if (const Json* v = member(h, "diagnostic_level")) {
      if (auto x = integer(c_, *v, at / "diagnostic_level")) host.diagnosticLevel = *x;
    }
    if (const Json* v = member(h, "host_setting")) {
      if (auto x = integer(c_, *v, at / "host_setting")) host.hostSetting = *x;
    }
    if (const Json* v = member(h, "suppression_switch")) {
      if (v->is_boolean()) {
        host.suppressionSwitch = v->get<bool>() ? 100 : 0;
      } else if (auto x = integer(c_, *v, at / "suppression_switch")) {
        host.suppressionSwitch = *x;
      }
    }
    if (const Json* v = member(h, "message_control_20")) {
      if (auto x = integer(c_, *v, at / "message_control_20")) host.messageControl20 = *x;
    }
    if (const Json* v = member(h, "quote_character")) {
      if (auto s = text(c_, *v, at / "quote_character")) {
        if (s->size() != 1 || static_cast<unsigned char>((*s)[0]) < 0x20 ||
            static_cast<unsigned char>((*s)[0]) > 0x7e) {
          c_.error(at / "quote_character",
                   "expected one printable ASCII character, found " + describe(*v));
        } else {
          host.quote = (*s)[0];
        }
      }
    }
    if (const Json* v = member(h, "trace_unit")) {
      if (auto x = integer(c_, *v, at / "trace_unit", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max())) {
        host.traceUnit = static_cast<std::int32_t>(*x);
      }
    }
    if (const Json* v = member(h, "gate_answers")) readGate(*v, at / "gate_answers");
    freeTexts(c_, h, at);
  }

  // The gate's answers: one integer for every call, a list answered in order (then 1), or
  // {"answers": [...], "thereafter": k}.
  void readGate(const Json& v, const Pointer& at) {
    HostControls& host = p_.host;
    auto list = [&](const Json& a, const Pointer& ap) {
      if (!expectArray(c_, a, ap, "a list of gate answers")) return;
      for (std::size_t k = 0; k < a.size(); ++k) {
        if (auto x = integer(c_, a[k], ap / k)) host.gateAnswers.push_back(*x);
      }
    };
    if (v.is_number()) {
      if (auto x = integer(c_, v, at)) host.gateThereafter = *x;
    } else if (v.is_array()) {
      list(v, at);
    } else if (v.is_object()) {
      checkKeys(c_, v, at, {"answers", "thereafter"});
      if (const Json* a = member(v, "answers")) list(*a, at / "answers");
      if (const Json* t = member(v, "thereafter")) {
        if (auto x = integer(c_, *t, at / "thereafter")) host.gateThereafter = *x;
      }
    } else {
      c_.error(at,
               "expected the gate's answers: an integer, a list of integers or an object with "
               "\"answers\" and \"thereafter\"; found " +
                   describe(v));
    }
  }

  void readRoutines(const Json& root) {
    const Json* list = member(root, "routines");
    if (!list) return;
    const Pointer at = Pointer() / "routines";
    if (!expectArray(c_, *list, at, "the list of routines to run")) return;
    for (std::size_t k = 0; k < list->size(); ++k) {
      auto name = text(c_, (*list)[k], at / k);
      if (!name) continue;
      if (const RoutineSpec* r = findRoutine(*name)) {
        p_.routines.push_back(r);
      } else {
        std::vector<std::string> names;
        for (const RoutineSpec& r2 : routineTable()) names.emplace_back(r2.name);
        c_.error(at / k, "unknown routine " + inQuotes(*name) + "; the routines are " +
                             joined(names) + " (with or without the VORAX_ prefix)");
      }
    }
  }

  // -- model sections --

  void readSection(const SectionSchema& s, const Json& v, const Pointer& at) {
    if (!expectObject(c_, v, at, "the " + s.name + " section")) return;
    std::vector<std::string> keys;
    for (const ListSchema& l : s.lists) keys.push_back(l.name);
    if (s.parFetch) keys.push_back("alternative_factor_switch");
    checkKeys(c_, v, at, withFreeText(keys));
    freeTexts(c_, v, at);
    groupIndex_.clear();
    for (const ListSchema& l : s.lists) {
      const Json* list = member(v, l.name);
      if (l.kind == ListKind::Groups) collectGroups(list);
      if (!list) continue;
      switch (l.kind) {
        case ListKind::Pairs:
          readPairs(s, l, *list, at / l.name);
          break;
        case ListKind::Components:
          readComponentEntries(s, l, *list, at / l.name);
          break;
        case ListKind::Groups:
          readGroups(s, l, *list, at / l.name);
          break;
        case ListKind::Map:
          readMap(s, l, *list, at / l.name);
          break;
      }
    }
    if (s.parFetch) {
      if (const Json* sw = member(v, "alternative_factor_switch")) {
        readSwitch(*sw, at / "alternative_factor_switch");
      }
    }
  }

  std::optional<Index> componentIndex(const Json& v, const Pointer& at) {
    auto name = text(c_, v, at);
    if (!name) return std::nullopt;
    std::string cells = *name;
    if (cells.size() <= 8) {
      cells.resize(8, ' ');
      for (std::size_t k = 0; k < p_.components.size(); ++k) {
        std::string id = p_.components[k].id;
        if (id.size() > 8) continue;
        id.resize(8, ' ');
        if (id == cells) return static_cast<Index>(k) + 1;
      }
    }
    std::vector<std::string> ids;
    for (const Component& comp : p_.components) ids.push_back(inQuotes(comp.id));
    c_.error(at, "unknown component " + inQuotes(*name) +
                     (ids.empty() ? "; the problem has no components"
                                  : "; the components are " + joined(ids)));
    return std::nullopt;
  }

  // The data sets an entry applies to: the one its "dataset" names, or all of them.
  std::optional<std::vector<Index>> dataSets(const Json& entry, const Pointer& at,
                                             bool oneDataSet) {
    std::vector<Index> sets;
    const Json* d = member(entry, "dataset");
    if (d && !oneDataSet) {
      if (auto x = integer(c_, *d, at / "dataset", 1, p_.datasets)) {
        sets.push_back(*x);
      } else {
        return std::nullopt;
      }
    } else {
      const Index last = oneDataSet ? 1 : p_.datasets;
      for (Index s = 1; s <= last; ++s) sets.push_back(s);
    }
    return sets;
  }

  // An entry given twice for one data set (same pair, component or group).
  bool unique(const std::string& list, const std::string& what, const std::vector<Index>& sets,
              const Pointer& at) {
    bool ok = true;
    for (Index s : sets) {
      auto [it, fresh] = entries_.emplace(list + "|" + what + "|" + std::to_string(s), at);
      if (!fresh) {
        c_.error(at, what + " is given twice for data set " + std::to_string(s) + " (also at " +
                         it->second.to_string() + ")");
        ok = false;
      }
    }
    return ok;
  }

  void store(const SectionSchema& s, const Field& f, int part, Index element, double x) {
    p_.values[keyOf(s.name, f.array->source, part)][element] = x;
  }

  // A value of an array, with null for the marker where the routine compares with it.
  std::optional<double> value(const ArraySpec& a, const Json& x, const Pointer& at) {
    return real(c_, x, at, a.markerAware, p_.host.marker);
  }

  // Every entry of a list: an object with `keys` and free text; `readEntry` reads the rest.
  template <typename ReadEntry>
  void forEachEntry(const Json& list, const Pointer& at, const std::string& listWhat,
                    const std::string& entryWhat, const std::vector<std::string>& keys,
                    ReadEntry readEntry) {
    if (!expectArray(c_, list, at, listWhat)) return;
    const std::vector<std::string> allowed = withFreeText(keys);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Json& e = list[k];
      const Pointer ep = at / k;
      if (!expectObject(c_, e, ep, entryWhat)) continue;
      checkKeys(c_, e, ep, allowed);
      freeTexts(c_, e, ep);
      readEntry(e, ep);
    }
  }

  // An entry's values go to every data set it applies to, once no other entry of the list has
  // given `what` for that data set.
  template <typename StoreInDataSet>
  void storeEntry(const SectionSchema& s, const ListSchema& l, const std::string& what,
                  const std::vector<Index>& sets, const Pointer& at,
                  StoreInDataSet storeInDataSet) {
    if (!unique(s.name + "/" + l.name, what, sets, at)) return;
    for (Index ds : sets) storeInDataSet(ds);
  }

  void readPairs(const SectionSchema& s, const ListSchema& l, const Json& list, const Pointer& at) {
    const Field& f = l.fields.front();
    const ArraySpec& a = *f.array;
    const bool oneDataSet = a.layout == Layout::TauPair;
    std::vector<std::string> keys = {"pair"};
    if (!oneDataSet) keys.push_back("dataset");
    keys.push_back("values");
    for (int v = 1; v <= a.width; ++v) keys.push_back(valueName(a, v));
    const std::string model = std::string(a.title);

    forEachEntry(
        list, at, "a list of pair vectors", "a pair vector", keys,
        [&](const Json& e, const Pointer& ep) {
          std::optional<Index> i, j;
          if (const Json* pr = required(c_, e, ep, "pair", "the two component identifiers")) {
            if (pr->is_array() && pr->size() == 2) {
              i = componentIndex((*pr)[0], ep / "pair" / 0);
              j = componentIndex((*pr)[1], ep / "pair" / 1);
            } else {
              c_.error(
                  ep / "pair",
                  "expected the pair as two component identifiers, [\"first\", "
                  "\"second\"]; found " +
                      (pr->is_array() ? std::to_string(pr->size()) + " values" : describe(*pr)));
            }
          }
          const auto sets = dataSets(e, ep, oneDataSet);

          // The values, by number, from "values" or from their names.
          std::map<int, double> given;
          const Json* all = member(e, "values");
          if (all) {
            if (!all->is_array()) {
              c_.error(ep / "values", "expected a list of " + std::to_string(a.width) +
                                          " numbers, found " + describe(*all));
            } else if (static_cast<int>(all->size()) != a.width) {
              c_.error(ep / "values", std::to_string(all->size()) +
                                          " values given; a pair vector of " + model + " has " +
                                          std::to_string(a.width));
            } else {
              for (int v = 1; v <= a.width; ++v) {
                const auto vk = static_cast<std::size_t>(v - 1);
                if (auto x = value(a, (*all)[vk], ep / "values" / vk)) given[v] = *x;
              }
            }
          }
          for (int v = 1; v <= a.width; ++v) {
            const std::string name = valueName(a, v);
            const Json* x = member(e, name);
            if (!x) continue;
            if (all) {
              c_.error(ep / name, "value " + inQuotes(name) +
                                      " is given by name and in \"values\"; give one or the other");
              continue;
            }
            if (auto y = value(a, *x, ep / name)) given[v] = *y;
          }
          if (!i || !j || !sets) return;
          const std::string what = "pair (" + p_.components[*i - 1].id + ", " +
                                   p_.components[*j - 1].id + ") of the " + model;
          storeEntry(s, l, what, *sets, ep, [&](Index ds) {
            for (const auto& [v, x] : given) {
              store(s, f, 0, elementOf(a, p_.dims(), {.s = ds, .i = *i, .j = *j, .v = v}), x);
            }
          });
        });
  }

  // Group names are numbered in order of first appearance, before any entry is read.
  void collectGroups(const Json* list) {
    if (!list || !list->is_array()) return;
    for (const Json& e : *list) {
      const Json* name = e.is_object() ? member(e, "name") : nullptr;
      if (!name || !name->is_string() || name->get<std::string>().empty()) continue;
      const std::string g = name->get<std::string>();
      if (groupIndex_.count(g) != 0 || static_cast<Index>(p_.groups.size()) >= kMaxGroups) {
        continue;
      }
      p_.groups.push_back(g);
      groupIndex_[g] = static_cast<Index>(p_.groups.size());
    }
  }

  std::optional<Index> groupNumber(const Json& v, const Pointer& at) {
    auto name = text(c_, v, at);
    if (!name) return std::nullopt;
    if (name->empty()) {
      c_.error(at, "the group name is empty");
      return std::nullopt;
    }
    if (auto it = groupIndex_.find(*name); it != groupIndex_.end()) return it->second;
    c_.error(at, "group " + inQuotes(*name) + " is beyond the " + std::to_string(kMaxGroups) +
                     " groups vorax takes");
    return std::nullopt;
  }

  // A value an entry gives: which field (and which half of it), its cell without the data set
  // and the component or group the entry names, and the value.
  struct Value {
    const Field* field;
    int part;
    CellAddress at;
    double x;
  };

  // The field values of one component's or one group's entry, in the order of the list's
  // fields.
  std::vector<Value> fieldValues(const ListSchema& l, const Json& e, const Pointer& ep) {
    std::vector<Value> values;
    for (const Field& f : l.fields) {
      const Json* x = member(e, f.name);
      if (!x) continue;
      const Pointer fp = ep / f.name;
      const ArraySpec& a = *f.array;
      switch (a.layout) {
        case Layout::Record:
          if (!x->is_array() || static_cast<int>(x->size()) != a.width) {
            c_.error(fp, (x->is_array() ? std::to_string(x->size()) + " values given"
                                        : "found " + describe(*x)) +
                             "; " + inQuotes(f.name) + " takes a list of " +
                             std::to_string(a.width) + " numbers");
            break;
          }
          for (int c = 1; c <= a.width; ++c) {
            const auto ck = static_cast<std::size_t>(c - 1);
            if (auto y = value(a, (*x)[ck], fp / ck)) values.push_back({&f, 0, {.v = c}, *y});
          }
          break;
        case Layout::ComponentGroup:
          if (!expectObject(c_, *x, fp, "group counts by group name")) break;
          for (auto it = x->begin(); it != x->end(); ++it) {
            auto g = groupIndex_.find(it.key());
            if (g == groupIndex_.end()) {
              c_.error(fp / it.key(),
                       "unknown group " + inQuotes(it.key()) +
                           (p_.groups.empty() ? "; the section defines no groups"
                                              : "; the groups are " + joined(p_.groups)));
              continue;
            }
            if (auto y = value(a, it.value(), fp / it.key())) {
              values.push_back({&f, 0, {.k = g->second}, *y});
            }
          }
          break;
        case Layout::ElementList:
          readElements(f, *x, fp, values);
          break;
        default:
          if (auto y = value(a, *x, fp)) values.push_back({&f, 0, CellAddress{}, *y});
          break;
      }
    }
    return values;
  }

  // The entries of a list of components or of groups: each names its component or group by
  // `key`, may name a data set, and gives the list's fields.
  struct Entries {
    std::string list;            // the list, for a message: "a list of functional groups"
    std::string entry;           // one entry: "a functional group"
    std::string key;             // the key naming the entry's component or group
    std::string means;           // what that key gives
    std::string naming;          // "component " or "group ", before the quoted name in a message
    Index CellAddress::*number;  // the address the entry's component or group number goes to
  };

  template <typename Identify, typename NameOf>
  void readEntries(const SectionSchema& s, const ListSchema& l, const Json& list, const Pointer& at,
                   const Entries& kind, Identify identify, NameOf nameOf) {
    std::vector<std::string> keys = {kind.key, "dataset"};
    for (const Field& f : l.fields) keys.push_back(f.name);
    forEachEntry(list, at, kind.list, kind.entry, keys, [&](const Json& e, const Pointer& ep) {
      std::optional<Index> number;
      if (const Json* name = required(c_, e, ep, kind.key, kind.means)) {
        number = identify(*name, ep / kind.key);
      }
      const auto sets = dataSets(e, ep, false);
      const std::vector<Value> values = fieldValues(l, e, ep);
      if (!number || !sets) return;
      storeEntry(s, l, kind.naming + inQuotes(nameOf(*number)), *sets, ep, [&](Index ds) {
        for (Value v : values) {
          v.at.s = ds;
          v.at.*kind.number = *number;
          // An element list fills two arrays: the atomic numbers and the numbers of atoms.
          store(s, *v.field, v.part, elementOf(*v.field->array, p_.dims(), v.at), v.x);
        }
      });
    });
  }

  void readGroups(const SectionSchema& s, const ListSchema& l, const Json& list,
                  const Pointer& at) {
    readEntries(
        s, l, list, at,
        {"a list of functional groups", "a functional group", "name", "the group's name", "group ",
         &CellAddress::k},
        [&](const Json& v, const Pointer& p) { return groupNumber(v, p); },
        [&](Index g) { return p_.groups[static_cast<std::size_t>(g - 1)]; });
  }

  void readComponentEntries(const SectionSchema& s, const ListSchema& l, const Json& list,
                            const Pointer& at) {
    readEntries(
        s, l, list, at,
        {"a list of component values", "a component's values", "component",
         "the component identifier", "component ", &CellAddress::i},
        [&](const Json& v, const Pointer& p) { return componentIndex(v, p); },
        [&](Index i) { return p_.components[static_cast<std::size_t>(i - 1)].id; });
  }

  // An element list: up to ten [element, atoms] entries; the element by atomic number or
  // symbol.
  void readElements(const Field& f, const Json& x, const Pointer& fp, std::vector<Value>& values) {
    if (!expectArray(c_, x, fp, "an element list of [element, atoms] entries")) return;
    if (x.size() > 10) {
      c_.error(fp, std::to_string(x.size()) + " entries given; an element list holds at most 10");
      return;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
      const Json& entry = x[k];
      const Pointer ep = fp / k;
      if (!entry.is_array() || entry.size() != 2) {
        c_.error(ep, "expected an entry [element, atoms] of 2 values; found " +
                         (entry.is_array() ? std::to_string(entry.size()) + " values"
                                           : describe(entry)));
        continue;
      }
      std::optional<double> z;
      if (entry[0].is_string()) {
        const std::string sym = entry[0].get<std::string>();
        for (std::size_t a = 0; a < std::size(kElements); ++a) {
          if (sym == kElements[a]) z = static_cast<double>(a + 1);
        }
        if (!z) {
          c_.error(ep / 0, "unknown element symbol " + inQuotes(sym) +
                               "; give a symbol such as \"C\" or the atomic number");
        }
      } else {
        z = real(c_, entry[0], ep / 0, false, p_.host.marker);
      }
      const auto atoms = real(c_, entry[1], ep / 1, false, p_.host.marker);
      if (!z || !atoms) continue;
      const CellAddress cell{.e = static_cast<Index>(k) + 1};
      values.push_back({&f, 0, cell, *z});
      values.push_back({&f, 1, cell, *atoms});
    }
  }

  void readMap(const SectionSchema& s, const ListSchema& l, const Json& v, const Pointer& at) {
    const Field& f = l.fields.front();
    if (!expectObject(c_, v, at, "values by component identifier")) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const Json name(it.key());
      const auto i = componentIndex(name, at / it.key());
      const auto x = value(*f.array, it.value(), at / it.key());
      if (!i || !x) continue;
      store(s, f, 0, elementOf(*f.array, p_.dims(), {.i = *i}), *x);
    }
  }

  // HOST_PARFETCH's answer per data set: one integer for all, or a list of one per data set.
  void readSwitch(const Json& v, const Pointer& at) {
    if (v.is_array()) {
      if (static_cast<Index>(v.size()) != p_.datasets) {
        c_.error(at, std::to_string(v.size()) + " values given; the problem has " +
                         std::to_string(p_.datasets) + " data sets (or give one integer)");
        return;
      }
      for (std::size_t k = 0; k < v.size(); ++k) {
        if (auto x = integer(c_, v[k], at / k)) p_.alternativeFactorSwitch.push_back(*x);
      }
      return;
    }
    if (auto x = integer(c_, v, at)) {
      p_.alternativeFactorSwitch.assign(static_cast<std::size_t>(p_.datasets), *x);
    }
  }

  Checker& c_;
  Problem& p_;
  std::map<std::string, Index> groupIndex_;
  std::map<std::string, Pointer> entries_;
};

}  // namespace

std::string sourceKey(const RoutineSpec& routine, const ArraySpec& array) {
  return keyOf(routine.section, array.source, array.source.part);
}

LoadResult parseProblem(const std::string& text, const std::string& displayName) {
  LoadResult result;
  Checker c(displayName);
  Json root;
  WatchedParser parser(root);
  const bool parsed = Json::sax_parse(text, &parser);
  if (!parsed && !parser.errorPointer().empty()) {
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
    const std::string what = parser.syntaxError();
    const auto quote = what.find('\'');
    const std::string number =
        quote == std::string::npos ? "a number" : what.substr(quote + 1, what.size() - quote - 2);
    c.raw(displayName + ": " + parser.errorPointer() + ": " + number +
          " is beyond the range of a 64-bit real");
    result.errors = c.take();
    return result;
  }
  if (!parsed) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
    std::string what = parser.syntaxError();
    std::string where = displayName;
    const auto line = what.find("at line ");
    const auto column = what.find(", column ");
    const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
    if (line != std::string::npos && column != std::string::npos && colon != std::string::npos) {
      where += ":" + what.substr(line + 8, column - line - 8) + ":" +
               what.substr(column + 9, colon - column - 9);
      what = what.substr(colon + 2);
    }
    c.raw(where + ": not valid JSON: " + what);
    result.errors = c.take();
    return result;
  }
  for (const std::string& d : parser.duplicates()) {
    c.raw(displayName + ": " + d + ": key given twice in one object");
  }
  result.problem.file = displayName;
  Reader(c, result.problem).read(root);
  result.ok = c.count() == 0;
  result.errors = c.take();
  return result;
}

LoadResult loadProblemFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LoadResult result;
    result.errors.push_back(path + ": cannot read the problem file");
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseProblem(text.str(), path);
}

}  // namespace vorax::cli
