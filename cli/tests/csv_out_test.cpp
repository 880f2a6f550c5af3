// `vorax run --csv`: the tables written out.
#include "support.hpp"

namespace {

// ---- CSV tables out ------------------------------------------------------------------------

TEST(CsvOut, EachChangedTableIsAFileWithTheJsonReportsCells) {
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/tables";
  const Result r = vorax({"run", "--csv", out, "examples/alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\ncsv: 12 tables written to " + out + "\n"), std::string::npos) << r.out;
  const Json doc = Json::parse(vorax({"run", "--json", "examples/alcohols_water.json"}).out);

  // NRTL: one row per ordered pair of different components, alpha and value 4 side by side.
  const std::string text = readFile(out + "/VORAX_GM15_NRTL_parameters.csv");
  const std::vector<std::string> rows = lines(text);
  ASSERT_EQ(rows.size(), 7U);
  EXPECT_EQ(rows[0],
            "dataset,i,j,alpha,alpha_before,alpha_category,value 4,value 4_before,value "
            "4_category\r");
  EXPECT_EQ(rows[4], "1,PROPANOL,WATER,0.5081,,kept,0,,absent\r");
  EXPECT_EQ(rows[6], "1,WATER,PROPANOL,0.5081,0.2937,overwritten,0,,absent\r");
  // Every cell of the file is the JSON report's, bit for bit, with its category.
  const Json& tables = doc["routines"][0]["tables"];
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string> f = csvFields(rows[k]);
    ASSERT_EQ(f.size(), 9U);
    std::size_t i = 0;
    std::size_t j = 0;
    for (std::size_t c = 0; c < doc["components"].size(); ++c) {
      if (doc["components"][c]["id"] == f[1]) i = c;
      if (doc["components"][c]["id"] == f[2]) j = c;
    }
    for (std::size_t t = 0; t < 2; ++t) {
      const Json& cell = tables[t]["rows"][i]["cells"][j];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(f[3 + 3 * t].c_str(), nullptr)),
                std::bit_cast<std::uint64_t>(cell["value"].get<double>()));
      EXPECT_EQ(f[4 + 3 * t].empty(), !cell.contains("before"));
      EXPECT_EQ(f[5 + 3 * t], cell["category"]);
    }
  }
  // Per-component quantities, a file each; the group fractions with their groups.
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM07_l.csv"))[1],
            "1,ETHANOL,-0.41000000000000036,0,set\r");
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM11PS_group_fraction.csv"))[0],
            "dataset,component,group,group fraction,group fraction_before,group "
            "fraction_category\r");
  // A table the routine left as it was has no file.
  EXPECT_FALSE(std::ifstream(out + "/VORAX_GM07_r.csv").good());
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

// A component named like a formula must not become one when a spreadsheet opens the table.
TEST(CsvOut, NamesThatLookLikeFormulasStayText) {
  const TempProblem p(
      "{\"components\": [{\"id\": \"=1+1\"}, {\"id\": \"B\"}], \"nrtl\": {\"pairs\": "
      "[{\"pair\": [\"=1+1\", \"B\"], \"alpha\": 0.2}]}}");
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(vorax({"run", "--csv", dir, p.path}).status, 0);
  const std::vector<std::string> rows =
      lines(readFile(std::string(dir) + "/VORAX_GM15_NRTL_parameters.csv"));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1], "1,'=1+1,B,0.2,,untouched,0,,absent\r");
  EXPECT_EQ(rows[2], "1,B,'=1+1,0.2,0.3,filled,0,,absent\r");
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

}  // namespace
