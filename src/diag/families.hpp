// The message layouts that several routines share. Each composes the records of one warning
// into a Message; the routine decides when to issue it and with which gate values.
#pragma once

#include <cstdint>
#include <string_view>

#include "diag/message.hpp"
#include "host/cells.hpp"

namespace vorax::diag {

// "<MODEL> BINARY PARAMETERS FOR ALL COMPONENT PAIRS ARE ZERO," (one data set) or
// "... ARE ZERO (DATA SET ss)," (several), then the request to review the parameters. The form
// depends on how many data sets the routine was given, not on which one is reported.
void composeAllZero(const Message& m, std::string_view modelHeading, host::Index nset,
                    host::Index s);

// The heading of an unsymmetric-pair warning: literal text, optionally followed by a value
// number in a field of width 1 and more literal text ("GMWIPB(", m, ",*) BINARY ...").
struct PairHeading {
  std::string_view text;
  bool numbered = false;
  std::int64_t number = 0;
  std::string_view afterNumber = {};
};

// Record 1 names the pair (lower-numbered component first); record 2 reports the data set and
// the value assumed for both sides.
void composeUnsymmetricPair(const Message& m, const PairHeading& heading,
                            const host::ComponentId& first, const host::ComponentId& second,
                            host::Index s, double valueAssumed);

}  // namespace vorax::diag
