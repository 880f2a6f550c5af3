// A section's pair entries from a CSV table beside the problem file: both layouts stored at the
// pairs' elements, errors and notes located at the table's cells.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "reading/given_test_support.hpp"
#include "reading/load.hpp"

namespace vorax::cli {
namespace {

// A folder of its own for a problem file's tables, removed afterwards.
class CsvTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "vorax_csv_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Reads `problem` as DIR/p.json, its table `csv` written as DIR/nrtl.csv.
  LoadResult read(const std::string& problem, const std::string& csv) {
    std::ofstream(dir_ + "/nrtl.csv", std::ios::binary) << csv;
    return parseProblem(problem, dir_ + "/p.json");
  }
  std::string table() const { return dir_ + "/nrtl.csv"; }

 private:
  std::string dir_;
};

const std::string kTwo = R"("components": [{"id": "A"}, {"id": "B"}])";

// Pair (i, j) of data set s holds value v at element v + 8 (i + 2 (j - 1) + 4 (s - 1) - 1): NRTL's
// 8 values, two components.
Index nrtlElement(Index v, Index i, Index j, Index s) {
  return v + 8 * (i + 2 * (j - 1) + 4 * (s - 1) - 1);
}

void expectPairs(const LoadResult& r, const std::map<Index, double>& expected, Index cells) {
  ASSERT_TRUE(r.ok) << r.errorLines().front();
  expectGiven(r.problem, "nrtl/pairs/#0", expected, cells);
}

TEST_F(CsvTables, ADataBankRowGivesBothSidesOfItsPair) {
  // v2_ij and v2_ji one side each; alpha, without a suffix, both.
  const LoadResult r = read("{" + kTwo + R"(, "nrtl": {"pairs_csv": "nrtl.csv"}})",
                            "i,j,v2_ij,v2_ji,alpha\nA,B,1.5,2.5,0.2\n");
  expectPairs(r,
              {{nrtlElement(2, 1, 2, 1), 1.5},
               {nrtlElement(3, 1, 2, 1), 0.2},
               {nrtlElement(2, 2, 1, 1), 2.5},
               {nrtlElement(3, 2, 1, 1), 0.2}},
              8 * 4);
}

TEST_F(CsvTables, AnEntriesRowGivesItsOrderedPairForItsDataSets) {
  // CRLF line ends and a blank line; an empty dataset cell is every data set, an empty value
  // cell gives nothing.
  const LoadResult r = read("{" + kTwo + R"(, "datasets": 2, "nrtl": {"pairs_csv": "nrtl.csv"}})",
                            "i,j,dataset,v1,alpha\r\n\r\nB,A,2,,0.25\r\nA,B,,7,\r\n");
  expectPairs(r,
              {{nrtlElement(3, 2, 1, 2), 0.25},
               {nrtlElement(1, 1, 2, 1), 7.0},
               {nrtlElement(1, 1, 2, 2), 7.0}},
              8 * 4 * 2);
}

TEST_F(CsvTables, ErrorsAreLocatedAtTheTablesCells) {
  const struct {
    const char* pairs;  // the JSON list beside the table
    std::string csv;
    std::string error;  // after "DIR/nrtl.csv:"
  } cases[] = {
      {"[]", "i;j;alpha\nA;B;0.3\n",
       "1:1: the columns are separated by semicolons; vorax reads comma-separated tables (RFC "
       "4180): separate them with commas and write decimal points, not commas"},
      {"[]", "i,j,alpha\nA,B,0,3\n",
       "2:7: the row has 4 fields and the header 3; is a decimal comma splitting a number? write "
       "0.3, not 0,3 (or quote text that holds a comma)"},
      {"[]", "i,j,alpha\nA,B,\"0,3\"\n",
       "2:5: \"0,3\" is not a number; write the decimal point as '.', not ','"},
      {"[]", "i,j,alpha\nA,C,0.3\n",
       "2:3: unknown component \"C\"; the components are \"A\", \"B\""},
      // NaN and the infinities spelled as the problem file spells them, and only so.
      {"[]", "i,j,alpha\nA,B,inf\n",
       "2:5: \"inf\" is not a number; NaN and the infinities are written NaN, -NaN, Infinity, "
       "-Infinity"},
      {"[]", "i,j,alpha\nA,B,-INFINITY\n",
       "2:5: \"-INFINITY\" is not a number; NaN and the infinities are written NaN, -NaN, "
       "Infinity, -Infinity"},
      {"[]", "i,j,alpha\nA,B,nan\n",
       "2:5: \"nan\" is not a number; NaN and the infinities are written NaN, -NaN, Infinity, "
       "-Infinity"},
      {"[]", "i,j,alpha\nA,B,+NaN\n",
       "2:5: \"+NaN\" is not a number; NaN and the infinities are written NaN, -NaN, Infinity, "
       "-Infinity"},
      {"[]", "i,j,alpha\nA,B,nan(1)\n", "2:5: \"nan(1)\" is not a number"},
      {"[]", "i,j,alpha\nA,B,+-1\n", "2:5: \"+-1\" is not a number"},
      // "i,j" and a line feed in UTF-16LE, behind its byte-order mark.
      {"[]", std::string("\xFF\xFEi\0,\0j\0\n\0", 10),
       " is UTF-16LE text (by its byte-order mark), not UTF-8; convert it: iconv -f UTF-16LE -t "
       "UTF-8"},
      // Given by the JSON list and by the table.
      {R"([{"pair": ["A", "B"], "alpha": 0.3}])", "i,j,alpha\nA,B,0.3\n",
       "2:1: pair (A, B) of the NRTL parameters is given twice for data set 1 (also at "
       "/nrtl/pairs/0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    const LoadResult r = read(
        "{" + kTwo + R"(, "nrtl": {"pairs": )" + c.pairs + R"(, "pairs_csv": "nrtl.csv"}})", c.csv);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLines(), std::vector<std::string>{table() + ":" + c.error});
  }
}

// One apostrophe before a text a spreadsheet would take for a formula is the guard vorax's own
// tables write, no part of the identifier; any other cell is read as it is.
TEST_F(CsvTables, OneApostropheBeforeWhatLooksLikeAFormulaIsRemoved) {
  const struct {
    const char* cell;
    const char* id;
  } cases[] = {
      {"'-1BUTENE", "-1BUTENE"},
      {"'=1+1", "=1+1"},
      {"'+X", "+X"},
      {"'@X", "@X"},
      {"' =X", " =X"},
      {"'  -X", "  -X"},
      {"''=X", "'=X"},
      {"'''-X", "''-X"},
      {"\"'=1,2\"", "=1,2"},
      {"-1BUTENE", "-1BUTENE"},
      {"'ABC", "'ABC"},
      {"' ABC", "' ABC"},
      {"'", "'"},
      {"''", "''"},
      {" '=X", " '=X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const std::string components =
        R"("components": [{"id": )" + nlohmann::json(c.id).dump() + R"(}, {"id": "B"}])";
    const LoadResult r = read("{" + components + R"(, "nrtl": {"pairs_csv": "nrtl.csv"}})",
                              std::string("i,j,alpha\n") + c.cell + ",B,0.2\n");
    expectPairs(r, {{nrtlElement(3, 1, 2, 1), 0.2}}, 8 * 4);
  }
}

// Numbers as the problem file spells them, a leading plus and blanks around them allowed, and
// the guard's apostrophe before -Infinity and -NaN removed.
TEST_F(CsvTables, NumbersAreSpelledAsInTheProblemFile) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* cell;
    double value;
  } cases[] = {
      {"0.25", 0.25}, {"+0.25", 0.25},      {" -1.5e3 ", -1500.0}, {".5", 0.5},
      {"-0.0", -0.0}, {"Infinity", inf},    {"-Infinity", -inf},   {"NaN", nan},
      {"-NaN", -nan}, {"'-Infinity", -inf}, {"'-NaN", -nan},       {"'-2", -2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const LoadResult r = read("{" + kTwo + R"(, "nrtl": {"pairs_csv": "nrtl.csv"}})",
                              std::string("i,j,alpha\nA,B,") + c.cell + "\n");
    ASSERT_TRUE(r.ok) << r.errorLines().front();
    const double x = r.problem.values.at("nrtl/pairs/#0").at(nrtlElement(3, 1, 2, 1));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(c.value));
  }
}

// A NUL byte would cut the path short where the system reads its name: refused where the path is
// given, the file it would name (nrtl.csv, there) unread.
TEST_F(CsvTables, APathThatHoldsANulByteIsRefused) {
  const std::string problem =
      "{" + kTwo + R"(, "nrtl": {"pairs_csv": "nrtl.csv\u0000/../../etc/passwd"}})";
  const LoadResult r = read(problem, "i,j,alpha\nA,B,0.2\n");
  EXPECT_FALSE(r.ok);
  // The path's string starts at byte 66.
  EXPECT_EQ(r.errorLines(),
            std::vector<std::string>{table().substr(0, table().size() - 9) +
                                     "/p.json:1:66: /nrtl/pairs_csv: the path "
                                     "\"nrtl.csv\\x00/../../etc/passwd\" holds a NUL byte "
                                     "(\\u0000), which no file's name can hold"});
}

// The note on the side replaced, (B, A): at the cell of alpha_ji.
TEST_F(CsvTables, ANoteOnARowsValueIsLocatedAtItsCell) {
  const LoadResult r = read("{" + kTwo + R"(, "nrtl": {"pairs_csv": "nrtl.csv"}})",
                            "i,j,alpha_ij,alpha_ji\nA,B,0.2,0.4\n");
  ASSERT_TRUE(r.ok) << r.errorLines().front();
  ASSERT_EQ(r.problem.notes.size(), 1U);
  EXPECT_EQ(r.problem.notes[0].text(),
            table() +
                ":2:9: pair (A, B) gives alpha 0.2 and pair (B, A) gives 0.4: VORAX_GM15 keeps 0.2 "
                "on both sides (the side whose first component comes first in the list) and warns");
}

}  // namespace
}  // namespace vorax::cli
