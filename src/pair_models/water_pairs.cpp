// Water pair defaults and tau trace.
//
// Works on the tau array the host passes in: eight values per ordered pair (i, j) of the n
// components, the first component running fastest, one n x n block (the layout of one data set
// of the NRTL parameter array). Two phases, in this order:
//   1. Defaults for the pairs of the water component w, the first whose formula is "H2O", with
//      every component k that is not a light gas, whose selector value lies in [200, 300) and
//      whose values 1 and 2 are zero in both directions.
//   2. With the diagnostic level above 7, two trace lines per pair i < j, (i, j) then (j, i),
//      showing values 1 to 6 as they stand after phase 1.
//
// Reads  n and tau (arguments; n is not taken from HOST_NCOMP)
//        VORAX_CLOC_FORMULAS          component formulas: compared as whole 8-byte cells,
//                                     traced as text
//        VORAX_AGTAUIJ_SELECTOR       selector value, one per component
//        HOST_ICON 11    diagnostic level; HOST_PRIV the trace unit
// Writes tau values 1 to 6 of the pairs (w, k) and (k, w) that take defaults; values 7 and 8 and
//        every other pair are left alone.
// Calls  HOST_UNITWRITE, one record per trace line. No warning, no gate.
//
// Special cases: a NaN selector value is outside the range and a NaN tau value is not zero, so
// either keeps the pair as it is; -0 is zero. k = w is not excluded: water's own diagonal pair
// vector can take the defaults, and its value 1 then ends as 6.219523126, the second store into
// the one cell. Only the first water component is w; a later "H2O" is an ordinary component.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "diag/message.hpp"
#include "diag/render.hpp"
#include "exports/routines.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

// ---- Component formulas as constant data -------------------------------------------------

// One cell of a formula as the host stores it: four characters of the text from position
// `from`, blank-filled, then four blanks, read as a little-endian 8-byte integer.
constexpr std::int64_t formulaCell(std::string_view text, std::size_t from) {
  std::uint64_t bits = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    const char c = (b < 4 && from + b < text.size()) ? text[from + b] : ' ';
    bits |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * b);
  }
  return static_cast<std::int64_t>(bits);
}

// A formula of up to twelve characters, four to a cell.
constexpr host::Formula formula(std::string_view text) {
  static_assert(VORAX_CLOC_FORMULAS_CELLS == 3);
  return {.cell = {formulaCell(text, 0), formulaCell(text, 4), formulaCell(text, 8)}};
}

constexpr bool sameFormula(const host::Formula& x, const host::Formula& y) {
  return x.cell[0] == y.cell[0] && x.cell[1] == y.cell[1] && x.cell[2] == y.cell[2];
}

constexpr host::Formula kWater = formula("H2O");

// The light gases, which never take water defaults, in the order the lookup tries them.
constexpr host::Formula kLightGases[] = {
    formula("O2"),   formula("N2"),   formula("CO"),      formula("H2"),      formula("CH4"),
    formula("C2H6"), formula("C3H8"), formula("C4H10-1"), formula("CO2"),     formula("H2S"),
    formula("COS"),  formula("CH4S"), formula("C2H6S-1"), formula("C4H10-2"), formula("H3N"),
};
static_assert(sizeof kLightGases / sizeof kLightGases[0] == 15);

// The lookup's result cell: 1 when the last formula looked up is a light gas, else 0. It lives
// as long as the library is loaded.
std::int64_t lightGasFound;

// The formula lookup: rows are tried in table order, the first equal row ending the search.
void lookUpLightGas(const host::Formula& f, std::int64_t& found) {
  for (const host::Formula& gas : kLightGases) {
    if (sameFormula(f, gas)) {
      found = 1;
      return;
    }
  }
  found = 0;
}

// ---- Defaults -------------------------------------------------------------------------------

constexpr double kSelectorLow = 200;
constexpr double kSelectorHigh = 300;
constexpr double kTauWaterFirst = 12.02517498;   // value 1 of (w, k)
constexpr double kTauWaterSecond = 6.219523126;  // value 1 of (k, w)
constexpr double kAlpha = 0.2;                   // value 3 of both
constexpr host::Index kZeroedValues[] = {2, 4, 5, 6};

// ---- Trace lines ----------------------------------------------------------------------------

constexpr std::string_view kTraceLabel = "TAUIJ FOR (";
constexpr int kFormulaCharacters = 12;  // three cell texts
constexpr int kTraceValues = 6;
constexpr int kTraceFieldWidth = 8;
constexpr int kTraceDecimals = 4;
// Where the parts of a line go: the lead-in, the label, a formula, ",", a formula, "): " and six
// fields. 93 characters, more than a message record holds, so a line is composed in a buffer of
// its own. Every line has this one layout, so its parts are put at fixed places.
constexpr int kFirstFormulaAt = diag::kLeadIn + static_cast<int>(kTraceLabel.size());
constexpr int kCommaAt = kFirstFormulaAt + kFormulaCharacters;
constexpr int kSecondFormulaAt = kCommaAt + 1;
constexpr int kCloseAt = kSecondFormulaAt + kFormulaCharacters;
constexpr std::string_view kClose = "): ";
constexpr int kFieldsAt = kCloseAt + static_cast<int>(kClose.size());
constexpr int kTraceLineLength = kFieldsAt + kTraceValues * kTraceFieldWidth;
static_assert(kTraceLineLength == 93);

// What every line has before its fields, the formulas left blank: the lead-in, the label and
// the separators.
struct TraceLineStart {
  char text[kFieldsAt];
};
constexpr TraceLineStart traceLineStart() {
  TraceLineStart start{};
  for (char& c : start.text) c = ' ';
  for (std::size_t k = 0; k < kTraceLabel.size(); ++k) {
    start.text[static_cast<std::size_t>(diag::kLeadIn) + k] = kTraceLabel[k];
  }
  start.text[kCommaAt] = ',';
  for (std::size_t k = 0; k < kClose.size(); ++k) {
    start.text[static_cast<std::size_t>(kCloseAt) + k] = kClose[k];
  }
  return start;
}
constexpr TraceLineStart kTraceLineStart = traceLineStart();

// Component i's formula as the cell texts of its three cells.
void putFormula(char* out, const host::ComponentFormulas& formulas, host::Index i) {
  for (host::Index c = 1; c <= VORAX_CLOC_FORMULAS_CELLS; ++c) {
    const host::CellText t = host::cellText(formulas.cellBytes(i, c));
    std::memcpy(out + VORAX_TEXT_CELL_CHARACTERS * (c - 1), t.c, sizeof t.c);
  }
}

// One line: pair (i, j)'s formulas and its values 1 to 6, each cell read as the line is made.
void writeTraceLine(std::int32_t unit, const host::PairArray& tau,
                    const host::ComponentFormulas& formulas, host::Index i, host::Index j) {
  char text[kTraceLineLength];
  std::memcpy(text, kTraceLineStart.text, sizeof kTraceLineStart.text);
  putFormula(text + kFirstFormulaAt, formulas, i);
  putFormula(text + kSecondFormulaAt, formulas, j);
  for (host::Index v = 1; v <= kTraceValues; ++v) {
    diag::renderFixed(text + kFieldsAt + kTraceFieldWidth * (v - 1), kTraceFieldWidth,
                      kTraceDecimals, tau(v, i, j, 1));
  }
  const std::int64_t length = kTraceLineLength;
  HOST_UNITWRITE(&unit, text, &length);
}

}  // namespace

void waterPairDefaults(host::Index n, double* tauArray) {
  const host::PairArray tau(host::Array::at(tauArray), VORAX_AGTAUIJ_TAU_CELLS, n);
  const host::ComponentFormulas formulas;

  // Phase 1: water pair defaults.
  if (n >= 1) {
    // Step 1: the first water component.
    host::Index w = 0;
    for (host::Index i = 1; i <= n && w == 0; ++i) {
      if (sameFormula(formulas(i), kWater)) w = i;
    }
    if (w != 0) {
      const host::Array selector = host::parameterArray(VORAX_AGTAUIJ_SELECTOR_SLOT);
      // Step 2, every component k, water itself included.
      for (host::Index k = 1; k <= n; ++k) {
        lookUpLightGas(formulas(k), lightGasFound);
        if (lightGasFound == 1) continue;
        // Written so that a NaN selector value fails the test.
        const double v = selector(k);
        if (!(v >= kSelectorLow && v < kSelectorHigh)) continue;
        // Exactly zero, -0 included; a NaN is not zero.
        if (!(tau(1, w, k, 1) == 0 && tau(1, k, w, 1) == 0 && tau(2, w, k, 1) == 0 &&
              tau(2, k, w, 1) == 0)) {
          continue;
        }
        // In this order: for k = w both value 1 stores go to one cell, and the second stays.
        tau(1, w, k, 1) = kTauWaterFirst;
        tau(1, k, w, 1) = kTauWaterSecond;
        tau(3, w, k, 1) = kAlpha;
        tau(3, k, w, 1) = kAlpha;
        for (const host::Index value : kZeroedValues) {
          tau(value, w, k, 1) = 0.0;
          tau(value, k, w, 1) = 0.0;
        }
      }
    }
  }

  // Phase 2: the trace, after the defaults so that it shows them.
  if (host::diagnosticLevel() > 7 && n >= 2) {
    const std::int32_t unit = host::traceUnit();
    for (host::Index i = 1; i < n; ++i) {
      for (host::Index j = i + 1; j <= n; ++j) {
        // Every line goes to the host before the next is composed, so the lines keep their order
        // and read the values as they stand; the strided side's values are prefetched ahead.
        pair_models::prefetchAhead(tau, 1, kTraceValues, i, j, 1);
        writeTraceLine(unit, tau, formulas, i, j);
        writeTraceLine(unit, tau, formulas, j, i);
      }
    }
  }
}

}  // namespace vorax
