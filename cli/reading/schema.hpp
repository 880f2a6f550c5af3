// The keys a problem file's model sections take, derived from the routine table: a section
// feeds the routines that name it, and its lists and fields are the sources of those
// routines' arrays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/routines.hpp"

namespace vorax::cli {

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

  const ListSchema* list(std::string_view listName) const;
  // The keys the section object takes besides free text, in the order messages list them.
  std::vector<std::string> keys() const;
};

// Every section, in the routine table's order.
const std::vector<SectionSchema>& schemas();
const SectionSchema* findSection(std::string_view name);

// The key of a section's pair list that names a CSV table of its entries ("pairs_csv").
std::string csvKey(const ListSchema& list);

// The routines vorax knows, for a message: "VORAX_GM15, VORAX_GM03I, ... (with or without the
// VORAX_ prefix)".
std::string knownRoutines();

// The chemical elements by atomic number (1 to 118), for element lists written with symbols.
int atomicNumber(std::string_view symbol);

}  // namespace vorax::cli
