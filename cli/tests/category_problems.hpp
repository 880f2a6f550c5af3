// Random small problems for the routines that reconcile or complete pairs, their values drawn
// from palettes of edge values: 0 of both signs, NaN of both signs, the missing-value marker and
// its negation, and for the NRTL alpha 0.3 with values at, inside and just outside its symmetry
// tolerance. Shared by the property test and the categories fuzz target; `pick(k)` returns a
// number below k (from a random engine or from the fuzzer's bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorax::cli::checks {

using Pick = std::function<std::uint32_t(std::uint32_t)>;

struct Model {
  const char* section;
  std::vector<const char*> keys;  // the pair vector's values a problem gives
  bool flags;                     // components may carry a component flag (GMWIPB)
};

inline const std::vector<Model>& models() {
  static const std::vector<Model> kModels = {
      {"nrtl", {"alpha", "v4"}, false},
      {"van_laar", {"v3", "v4"}, false},
      {"gmwipb", {"v1", "v2", "v3"}, true},
      {"ten_value_pairs", {"v1", "v3", "v4", "v8"}, false},
      {"wilson", {"a", "b", "e", "tlower", "tupper"}, false},
      {"uniquac", {"a", "c", "e"}, false},
  };
  return kModels;
}

// The tolerance is 0.01, so 0.305 lies within it, 0.31 about at it and 0.32 beyond.
inline const std::vector<const char*>& palette() {
  static const std::vector<const char*> kValues = {
      "0",    "-0.0", "\"NaN\"", "\"-NaN\"", "1e+35", "-1e+35", "0.3", "0.305", "0.31",
      "0.32", "0.29", "0.25",    "0.25",     "1.5",   "2",      "-2",  "1e5",   "300"};
  return kValues;
}

// A problem for `model`: 2 to 5 components, 1 or 2 data sets, pairs given on one side, both or
// neither, and host settings `host` (a JSON object's members, may be empty).
inline std::string randomProblem(const Model& model, const Pick& pick, const std::string& host) {
  const int n = 2 + static_cast<int>(pick(4));
  const int sets = 1 + static_cast<int>(pick(2));
  std::string s =
      "{\"title\": \"random\", \"datasets\": " + std::to_string(sets) + ", \"components\": [";
  for (int c = 1; c <= n; ++c)
    s += (c > 1 ? ", " : "") + ("{\"id\": \"C" + std::to_string(c)) + "\"}";
  s += "], \"" + std::string(model.section) + "\": {";
  if (model.flags) {
    s += "\"components\": [";
    for (int c = 1; c <= n; ++c) {
      static const char* kFlags[] = {"0", "1", "-1", "\"NaN\"", "0"};
      s += (c > 1 ? ", " : "") + ("{\"component\": \"C" + std::to_string(c)) +
           "\", \"component_flag\": " + kFlags[pick(5)] + "}";
    }
    s += "], ";
  }
  s += "\"pairs\": [";
  bool first = true;
  for (int set = 1; set <= sets; ++set) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        if (i == j && pick(3) != 0) continue;
        if (pick(4) == 0) continue;  // not given
        s += first ? "" : ", ";
        first = false;
        s += "{\"pair\": [\"C" + std::to_string(i) + "\", \"C" + std::to_string(j) + "\"]";
        if (sets > 1) s += ", \"dataset\": " + std::to_string(set);
        for (const char* key : model.keys) {
          if (pick(3) == 0) continue;
          s += std::string(", \"") + key +
               "\": " + palette()[pick(static_cast<std::uint32_t>(palette().size()))];
        }
        s += "}";
      }
    }
  }
  s += "]}, \"host\": {\"symmetry_tolerance\": 0.01" + (host.empty() ? "" : ", " + host) + "}}";
  return s;
}

// Host settings under which the library warns less: the gate declines some warnings or all,
// or the suppression switch keeps the library from asking.
inline std::string quieterHost(const Pick& pick) {
  switch (pick(3)) {
    case 0:
      return "\"gate_answers\": 0";
    case 1:
      return "\"gate_answers\": {\"answers\": [0, 1, 0, 0, 1], \"thereafter\": 0}";
    default:
      return "\"suppression_switch\": 100";
  }
}

}  // namespace vorax::cli::checks
