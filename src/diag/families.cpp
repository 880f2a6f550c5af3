#include "diag/families.hpp"

namespace vorax::diag {

void composeAllZero(const Message& m, std::string_view modelHeading, host::Index nset,
                    host::Index s) {
  LineWriter first = m.record(1);
  first.text(modelHeading);
  if (nset <= 1) {
    first.text("ARE ZERO,");
  } else {
    first.text("ARE ZERO (DATA SET ").integer(2, s).text("),");
  }
  m.record(2).text("YOUR RESULTS MAY NOT BE ACCURATE. PLEASE REVIEW ").text("AND PROVIDE BINARY");
  m.record(3).text("PARAMETERS AS APPROPRIATE.");
}

void composeUnsymmetricPair(const Message& m, const PairHeading& heading,
                            const host::ComponentId& first, const host::ComponentId& second,
                            host::Index s, double valueAssumed) {
  LineWriter names = m.record(1);
  names.text(heading.text);
  if (heading.numbered) names.integer(1, heading.number).text(heading.afterNumber);
  names.quoted(first).text("-").quoted(second);
  m.record(2)
      .text("NOT SYMMETRIC (DATA SET ")
      .integer(3, s)
      .text(")")
      .text("; VALUE ASSUMED = ")
      .general(10, 3, valueAssumed);
}

}  // namespace vorax::diag
