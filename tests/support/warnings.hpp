// Test support for warnings: the values a gate call received, and the expected records of the
// warning families several routines share, assembled from the literal pieces a test spells out.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "support/host.hpp"

namespace vt {

// The records of every print, as printedMessages() returns them.
using Messages = std::vector<std::vector<std::string>>;

// The routine name, then message class, message number, level, setting, p6, p7 and p8 of one
// gate call; a failure names the caller's line and shows the whole row.
inline void expectGateCall(const vorax::refhost::GateCall& call, std::string_view name,
                           const std::array<std::int64_t, 7>& values,
                           std::source_location where = std::source_location::current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "gate call");
  EXPECT_EQ(call.name, name);
  const std::array<std::int64_t, 7> received = {
      call.messageClass, call.messageNumber, call.level, call.setting, call.p6, call.p7, call.p8};
  EXPECT_EQ(received, values) << "(class, number, level, setting, p6, p7, p8)";
}

// The all-zero warning: the heading, then "ARE ZERO," when there is one data set, or "ARE ZERO
// (DATA SET nn)," with `dataSetField` (the two-character field as printed) when there are more.
inline std::vector<std::string> allZeroRecords(std::string_view heading,
                                               std::string_view dataSetField = {}) {
  std::string first(heading);
  first +=
      dataSetField.empty() ? "ARE ZERO," : "ARE ZERO (DATA SET " + std::string(dataSetField) + "),";
  return {record(lead(first)),
          record(lead("YOUR RESULTS MAY NOT BE ACCURATE. PLEASE REVIEW AND PROVIDE BINARY")),
          record(lead("PARAMETERS AS APPROPRIATE."))};
}

// Record 1 of the unsymmetric-pair warning: the heading and the two quoted identifiers (each as
// its eight characters) joined by "-".
inline std::string pairHeadingRecord(std::string_view heading, std::string_view first,
                                     std::string_view second) {
  return record(lead(std::string(heading) + "\"" + std::string(first) + "\"-\"" +
                     std::string(second) + "\""));
}

// Record 2: the data set in its three-character field and the assumed value in its ten-character
// field, both as printed (trailing blanks may be left off: the record is blank-filled).
inline std::string notSymmetricRecord(std::string_view dataSetField, std::string_view valueField) {
  return record(lead("NOT SYMMETRIC (DATA SET " + std::string(dataSetField) +
                     "); VALUE ASSUMED = " + std::string(valueField)));
}

// Both records of the unsymmetric-pair warning.
inline std::vector<std::string> unsymmetricPairRecords(std::string_view heading,
                                                       std::string_view first,
                                                       std::string_view second,
                                                       std::string_view dataSetField,
                                                       std::string_view valueField) {
  return {pairHeadingRecord(heading, first, second), notSymmetricRecord(dataSetField, valueField)};
}

}  // namespace vt
