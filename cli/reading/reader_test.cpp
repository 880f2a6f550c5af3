// Reading a problem file into a Problem, in one process: the frame (components, data sets, the
// host's controls, the routines), the given values at their elements of each array's layout,
// whichever order the file's keys come in, the errors with their places and the notes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "models/table.hpp"
#include "reading/given_test_support.hpp"
#include "reading/load.hpp"

namespace vorax::cli {
namespace {

LoadResult readText(const std::string& text) { return parseProblem(text, "t.json"); }

std::vector<std::string> routineNames(const Problem& p) {
  std::vector<std::string> names;
  for (const RoutineSpec* r : p.routines) names.emplace_back(r->name);
  return names;
}

TEST(Reader, FrameTakesComponentsDataSetsHostAndRoutines) {
  const LoadResult r = readText(R"({"title": "Frame",
    "components": [{"id": "ETHANOL", "formula": "C2H6O"}, {"id": "WATER", "formula": "H2O"}],
    "datasets": 3,
    "host": {"missing_value_marker": -1, "symmetry_tolerance": 0.001, "diagnostic_level": 8,
             "host_setting": 2, "suppression_switch": true, "message_control_20": 1,
             "quote_character": "'", "trace_unit": 9,
             "gate_answers": {"answers": [0, 2], "thereafter": 5}},
    "wilson": {"pairs": []},
    "nrtl": {"pairs": []}})");
  ASSERT_TRUE(r.ok) << r.errorLines().front();
  const Problem& p = r.problem;
  EXPECT_EQ(p.title, "Frame");
  ASSERT_EQ(p.components.size(), 2U);
  EXPECT_EQ(p.components[0].id, "ETHANOL");
  EXPECT_EQ(p.components[0].formula, "C2H6O");
  EXPECT_EQ(p.components[1].id, "WATER");
  EXPECT_EQ(p.components[1].formula, "H2O");
  EXPECT_EQ(p.datasets, 3);
  EXPECT_EQ(p.host.marker, -1.0);
  EXPECT_EQ(p.host.tolerance, 0.001);
  EXPECT_EQ(p.host.diagnosticLevel, 8);
  EXPECT_EQ(p.host.hostSetting, 2);
  EXPECT_EQ(p.host.suppressionSwitch, 100);  // true
  EXPECT_EQ(p.host.messageControl20, 1);
  EXPECT_EQ(p.host.quote, '\'');
  EXPECT_EQ(p.host.traceUnit, 9);
  EXPECT_EQ(p.host.gateAnswers, (std::vector<std::int64_t>{0, 2}));
  EXPECT_EQ(p.host.gateThereafter, 5);
  // By default every routine whose section is given, in the table's order, not the file's.
  EXPECT_EQ(p.sections, (std::vector<std::string>{"nrtl", "wilson"}));
  EXPECT_EQ(routineNames(p), (std::vector<std::string>{"VORAX_GM15", "VORAX_GM03I"}));

  // A list of routines is run as given, repeats and all, named with or without the prefix.
  const LoadResult listed =
      readText(R"({"components": [], "routines": ["GM03I", "VORAX_GM15", "GM03I"], "nrtl": {}})");
  ASSERT_TRUE(listed.ok) << listed.errorLines().front();
  EXPECT_EQ(routineNames(listed.problem),
            (std::vector<std::string>{"VORAX_GM03I", "VORAX_GM15", "VORAX_GM03I"}));
  EXPECT_EQ(listed.problem.datasets, 1);
  EXPECT_EQ(listed.problem.host.marker, 1e35);
  EXPECT_EQ(listed.problem.host.gateThereafter, 1);
}

// Pair (i, j) of data set s holds value v at element v + V (i + n (j - 1) + n^2 (s - 1) - 1); a
// component's value c of data set s of an r-value record at c + r ((s - 1) n + i - 1).
TEST(Reader, GivenValuesStandAtTheirElementsWhereverTheFrameIs) {
  const std::string sections = R"(
    "nrtl": {"pairs": [
      {"pair": ["WATER", "ETHANOL"], "dataset": 2, "alpha": 0.25},
      {"values": [1, 2, 3, 4, 5, 6, 7, 8], "pair": ["ETHANOL", "WATER"]}]},
    "uniquac": {"components": [
      {"component": "WATER", "r": 0.92},
      {"component": "ETHANOL", "dataset": 1, "q": null}]})";
  const std::string frame = R"("components": [{"id": "ETHANOL"}, {"id": "WATER"}], "datasets": 2)";
  // The frame first (read in one pass) or after the sections (read in two): the same values.
  for (const std::string& text :
       {"{" + frame + "," + sections + "}", "{" + sections + "," + frame + "}"}) {
    SCOPED_TRACE(text);
    const LoadResult r = readText(text);
    ASSERT_TRUE(r.ok) << r.errorLines().front();
    // V = 8, n = 2, two data sets. (WATER, ETHANOL) of data set 2 is pair 2 + 0 + 4 = 6; alpha is
    // value 3. (ETHANOL, WATER) is pair 3 of data set 1 and pair 7 of data set 2.
    std::map<Index, double> nrtl{{3 + 8 * 5, 0.25}};
    for (Index v = 1; v <= 8; ++v) {
      nrtl[v + 8 * 2] = static_cast<double>(v);
      nrtl[v + 8 * 6] = static_cast<double>(v);
    }
    expectGiven(r.problem, "nrtl/pairs/#0", nrtl, 8 * 4 * 2);
    // r of WATER (i = 2) for both data sets; q of ETHANOL for data set 1, null: the marker.
    expectGiven(r.problem, "uniquac/components/r#0", {{2, 0.92}, {4, 0.92}}, 4);
    expectGiven(r.problem, "uniquac/components/q#0", {{1, 1e35}}, 4);
  }
}

TEST(Reader, ErrorsAreLocatedAndListedByPartOfTheFile) {
  const struct {
    const char* text;
    std::vector<std::string> errors;
  } cases[] = {
      // The host before the model sections, whatever the file's order; within a part, file
      // order.
      {R"({"components": [{"id": "A"}, {"id": "B"}],
 "nrtl": {"pairs": [{"pair": ["A", "C"], "alpha": 0.3},
                    {"pair": ["B", "A"], "v2": 1},
                    {"pair": ["B", "A"], "dataset": 1, "v1": 2}]},
 "host": {"trace_unit": 4294967296}})",
       {"t.json:5:25: /host/trace_unit: 4294967296 is out of range; expected an integer from "
        "-2147483648 to 2147483647",
        "t.json:2:36: /nrtl/pairs/0/pair/1: unknown component \"C\"; the components are \"A\", "
        "\"B\"",
        "t.json:4:21: /nrtl/pairs/2: pair (B, A) of the NRTL parameters is given twice for data "
        "set 1 (also at /nrtl/pairs/1)"}},
      // With the list of components refused, references to components are not faults again.
      {R"({"components": {"id": "A"}, "nrtl": {"pairs": [{"pair": ["A", "B"]}]}})",
       {"t.json:1:16: /components: expected the list of components (a JSON array), found an "
        "object"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LoadResult r = readText(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLines(), c.errors);
  }

  // After 50 errors the rest are counted.
  std::string routines;
  for (int k = 0; k < 52; ++k) routines += std::string(k == 0 ? "" : ", ") + "\"X\"";
  const LoadResult many = readText(R"({"components": [], "routines": [)" + routines + "]}");
  EXPECT_FALSE(many.ok);
  ASSERT_EQ(many.errors.size(), kMaxErrorsShown);
  EXPECT_EQ(many.errorsNotShown, 2U);
  EXPECT_EQ(many.errorLines().back(), "... and 2 more");
  EXPECT_EQ(many.errors[49].pointer, "/routines/49");
}

TEST(Reader, NotesAreLocatedAtTheValueTheyConcern) {
  const LoadResult r = readText(R"({"components": [{"id": "A"}, {"id": "B"}],
 "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.2},
                    {"pair": ["B", "A"], "alpha": 0.4}]}})");
  ASSERT_TRUE(r.ok) << r.errorLines().front();
  ASSERT_EQ(r.problem.notes.size(), 1U);
  // Reconciled values that differ: the side whose first component comes first wins, and the
  // note stands at the other side's value, the one replaced.
  EXPECT_EQ(r.problem.notes[0].text(),
            "t.json:3:51: /nrtl/pairs/1/alpha: pair (A, B) gives alpha 0.2 and pair (B, A) gives "
            "0.4: VORAX_GM15 keeps 0.2 on both sides (the side whose first component comes first "
            "in the list) and warns");

  // The notes are those of the routines that run: without VORAX_GM15, none.
  ReadOptions options;
  options.routines = {findRoutine("GM041")};
  const LoadResult other = parseProblem(R"({"components": [{"id": "A"}, {"id": "B"}],
    "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.2}, {"pair": ["B", "A"], "alpha": 0.4}]}})",
                                        "t.json", options);
  ASSERT_TRUE(other.ok) << other.errorLines().front();
  EXPECT_TRUE(other.problem.notes.empty());
}

// A pair entry read from its values and the same entry read as a document (free text sends it
// there) store the same numbers, each converted as a JSON number of its kind is: an integer
// without a fraction or an exponent (a negative zero among them is zero), beyond 64 bits a real;
// a real correctly rounded, to a subnormal or to zero below the least one.
TEST(Reader, PairValuesAreTheSameNumbersWhicheverWayTheEntryIsRead) {
  const std::string values =
      "[-0, 18446744073709551616, 4.9e-324, 2.2250738585072014e-308, 1e-400, -0.0, "
      "9007199254740993, -9223372036854775808]";
  const std::string frame = R"({"components": [{"id": "A"}, {"id": "B"}], "nrtl": {"pairs": [)";
  // (A, B) is pair 1 + 2 (2 - 1) = 3: its values at v + 8 * 2.
  const std::map<Index, double> expected{{17, 0.0},
                                         {18, 18446744073709551616.0},
                                         {19, std::numeric_limits<double>::denorm_min()},
                                         {20, std::numeric_limits<double>::min()},
                                         {21, 0.0},
                                         {22, -0.0},
                                         {23, 9007199254740992.0},
                                         {24, -9223372036854775808.0}};
  for (const std::string& entry : std::vector<std::string>{
           R"({"pair": ["A", "B"], "values": )" + values + "}",
           R"({"pair": ["A", "B"], "notes": "read as a document", "values": )" + values + "}",
           R"({"pair": ["A", "B"], "v1": -0, "v2": 18446744073709551616, "alpha": 4.9e-324,
            "v4": 2.2250738585072014e-308, "v5": 1e-400, "v6": -0.0, "v7": 9007199254740993,
            "v8": -9223372036854775808})"}) {
    SCOPED_TRACE(entry);
    const LoadResult r = readText(frame + entry + "]}}");
    ASSERT_TRUE(r.ok) << r.errorLines().front();
    expectGiven(r.problem, "nrtl/pairs/#0", expected, 8 * 4);
    const GivenValues& g = r.problem.values.at("nrtl/pairs/#0");
    EXPECT_FALSE(std::signbit(g.at(17)));
    EXPECT_TRUE(std::signbit(g.at(22)));
  }
}

// Reals of every magnitude, subnormal and beyond 17 digits among them, are the 64-bit reals
// strtod makes of their text (the conversion of the document path).
TEST(Reader, RealsAreCorrectlyRoundedAsStrtodRoundsThem) {
  constexpr int kSets = 100;
  std::mt19937_64 random(35);
  std::string text = R"({"components": [{"id": "A"}, {"id": "B"}], "datasets": )" +
                     std::to_string(kSets) + R"(, "nrtl": {"pairs": [)";
  std::map<Index, double> expected;
  for (int set = 1; set <= kSets; ++set) {
    for (const char* pair : {R"(["A", "B"])", R"(["B", "A"])"}) {
      // (A, B) is pair 3 and (B, A) pair 2 of each data set's four.
      const Index first = 8 * ((pair[2] == 'A' ? 3 : 2) - 1) + 8 * 4 * (set - 1);
      std::string values;
      for (int v = 1; v <= 8; ++v) {
        std::string digits = std::to_string(random() % 1000000000000000000ull);
        if (v % 2 == 0) digits += std::to_string(random() % 100000000);  // beyond 17 digits
        const int exponent = static_cast<int>(random() % 653) - 345;     // below 1e308
        const std::string number = (v % 3 == 0 ? "-" : "") + digits.substr(0, 1) + "." +
                                   digits.substr(1) + "e" + std::to_string(exponent);
        values += (v == 1 ? "" : ", ") + number;
        expected[first + v] = std::strtod(number.c_str(), nullptr);
      }
      text += std::string(set == 1 && pair[2] == 'A' ? "" : ", ") + R"({"pair": )" + pair +
              R"(, "dataset": )" + std::to_string(set) + R"(, "values": [)" + values + "]}";
    }
  }
  const LoadResult r = readText(text + "]}}");
  ASSERT_TRUE(r.ok) << r.errorLines().front();
  expectGiven(r.problem, "nrtl/pairs/#0", expected, 8 * 4 * kSets);
}

// Text RapidJSON's reader refuses, or reads otherwise than the tool's rules, is read as
// nlohmann-json reads it: its refusal and its description, or its values.
TEST(Reader, TextTheFastParserLeavesIsReadByTheOther) {
  const std::string frame = R"({"components": [{"id": "A"}, {"id": "B"}], )";
  const struct {
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      // A lone low surrogate, which RapidJSON takes.
      {R"({"components": [{"id": "\udc00"}]})",
       {"t.json:1:30: not valid JSON: syntax error while parsing value - invalid string: "
        "surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00'"}},
      // A NUL byte after the document, where RapidJSON takes the text to end.
      {std::string(R"({"components": []})") + '\0',
       {"t.json:1:19: not valid JSON: a NUL byte; a problem file is JSON text"}},
      // A number beyond a 64-bit real is named at its place.
      {frame + R"("nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 1e400}]}})",
       {"t.json:1:93: /nrtl/pairs/0/alpha: 1e400 is beyond the range of a 64-bit real"}},
      // Zero with an exponent RapidJSON finds too large is zero.
      {frame + R"("nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0e400}]}})", {}},
      // Strings and keys with escapes are located at their opening quotes.
      {R"({"components": [{"id": "A"}], "nrtl": {"pairs": [{"pair": ["A", "\u0042\"x"], "alph\u0061": 1, "alpha": 2}]}})",
       {"t.json:1:96: /nrtl/pairs/0/alpha: key given twice in one object",
        "t.json:1:65: /nrtl/pairs/0/pair/1: unknown component \"B\"x\"; the components are "
        "\"A\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LoadResult r = readText(c.text);
    EXPECT_EQ(r.ok, c.errors.empty());
    EXPECT_EQ(r.errorLines(), c.errors);
  }
  // Part of a byte-order mark is not skipped.
  const LoadResult cut = readText("\xEF\xBB{\"components\": []}");
  ASSERT_EQ(cut.errors.size(), 1U);
  EXPECT_EQ(cut.errors[0].message.rfind("not valid JSON: syntax error", 0), 0U)
      << cut.errors[0].message;
}

}  // namespace
}  // namespace vorax::cli
