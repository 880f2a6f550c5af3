// The routines under measurement and the shape of their problems.
#pragma once

#include <string>
#include <vector>

#include "harness.hpp"

namespace vbench {

// How a routine's problem grows, which decides the cases registered for it.
enum class Shape {
  PairsWithDataSets,   // n x n pair arrays per data set: nset = 1 and 3
  TauArray,            // one n x n tau array: the trace off and on
  GroupsWithDataSets,  // n x NG group arrays per data set: nset = 1 and 3, NG = 10 and 60
  RecordsWithDataSets  // fixed-length records per component and data set: nset = 1 and 3
};

struct RoutineCases {
  std::string name;
  Builder build;
  Shape shape;
  bool acceptingGateCase;  // also measured with a gate that lets every warning through
};

const std::vector<RoutineCases>& pairRoutines();
const std::vector<RoutineCases>& componentRoutines();

}  // namespace vbench
