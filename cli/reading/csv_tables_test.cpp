// A section's pair entries from a CSV table beside the problem file: both layouts stored at the
// pairs' elements, errors and notes located at the table's cells.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
    const char* csv;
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
