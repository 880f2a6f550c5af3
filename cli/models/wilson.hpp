// The Wilson set-up's rules that vorax states itself, for its notes before a run and its
// explanations after one: where it checks ln A of a pair. The model's tests hold them against
// the library.
#pragma once

namespace vorax::cli::models::wilson_rules {

// A check temperature in kelvin, and whether it is the fall-back (0 or 100 degrees Celsius)
// because the shifted bound left (0, 600) K.
struct Check {
  double t;
  bool fellBack;
};

// The lower check: tlower - 10, or 273.15 K when that is not above 0 K.
Check lowerCheck(double tlower);
// The upper check: tupper + 10, or 373.15 K when that is 600 K or more.
Check upperCheck(double tupper);

}  // namespace vorax::cli::models::wilson_rules
