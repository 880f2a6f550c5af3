// A problem file: the components, the host's constants and controls, the routines to run and
// each model's parameters, read from JSON and validated as a whole before anything runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layout.hpp"
#include "routines.hpp"

namespace vorax::cli {

struct Component {
  std::string id;       // 1 to 8 characters, two cells
  std::string formula;  // 0 to 12 characters, three cells
};

// The host's constants and controls (HOST_RCON, HOST_ICON, HOST_MSGCTL, HOST_PRIV) and the
// answers of its message gate.
struct HostControls {
  double marker = 1.0e35;                 // HOST_RCON cell 1
  double tolerance = 1.0e-6;              // HOST_RCON cell 2
  std::int64_t diagnosticLevel = 4;       // HOST_ICON cell 11
  std::int64_t hostSetting = 0;           // HOST_ICON cell 8
  std::int64_t suppressionSwitch = 0;     // HOST_ICON cell 30 (100 suppresses)
  std::int64_t messageControl20 = 0;      // HOST_MSGCTL cell 20
  char quote = '"';                       // HOST_MSGCTL cell 16, first byte
  std::int32_t traceUnit = 6;             // HOST_PRIV, 17th 32-bit word
  std::vector<std::int64_t> gateAnswers;  // answered in order over the whole run...
  std::int64_t gateThereafter = 1;        // ...then this one
};

struct Problem {
  std::string file;  // as named on the command line
  std::string title;
  std::vector<Component> components;
  Index datasets = 1;
  HostControls host;
  std::vector<std::string> groups;  // functional groups, in group order
  std::vector<const RoutineSpec*> routines;
  std::vector<std::string> sections;  // model sections present
  // The values the file gives, per source (sourceKey), by element of the array's own layout.
  std::map<std::string, std::map<Index, double>> values;
  std::vector<std::int64_t> alternativeFactorSwitch;  // per data set; empty: 0

  Dims dims() const {
    return Dims{static_cast<Index>(components.size()), datasets, static_cast<Index>(groups.size())};
  }
};

// The key under which the values of an array's source are kept.
std::string sourceKey(const RoutineSpec& routine, const ArraySpec& array);

struct LoadResult {
  bool ok = false;
  Problem problem;
  std::vector<std::string> errors;  // one line each: "FILE: POINTER: what is wrong"
};

// Reads and validates a problem file; `displayName` is how messages name it.
LoadResult loadProblemFile(const std::string& path);
LoadResult parseProblem(const std::string& text, const std::string& displayName);

// Limits that keep every problem within memory a workstation has.
inline constexpr Index kMaxComponents = 100;
inline constexpr Index kMaxDataSets = 1000;
inline constexpr Index kMaxGroups = 100;
inline constexpr Index kMaxPairBlocks = 250000;  // components^2 x data sets

}  // namespace vorax::cli
