// `vorax run --csv`: the tables written out.
#include <algorithm>
#include <filesystem>

#include "support.hpp"

namespace {

// ---- CSV tables out ------------------------------------------------------------------------

TEST(CsvOut, EachChangedTableIsAFileOfTheCellsGivenOrChanged) {
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/tables";
  const Result r = vorax({"run", "--csv", out, "examples/alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\ncsv: 17 tables and problem.json written to " + out + "\n"),
            std::string::npos)
      << r.out;
  const Json doc = Json::parse(vorax({"run", "--json", "examples/alcohols_water.json"}).out);

  // NRTL: one row per ordered pair with a value given or changed, the values by their keys; the
  // pair given on neither side (ETHANOL, PROPANOL) has no row.
  const std::vector<std::string> rows = lines(readFile(out + "/VORAX_GM15_NRTL_parameters.csv"));
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0], "dataset,i,j,v1,v2,alpha,v4,v5,v6,v7,v8,notes\r");
  EXPECT_EQ(rows[1], "1,ETHANOL,WATER,0,-29.1666,0.2937,0,0,0,0,0,\"alpha filled, before 0.3\"\r");
  EXPECT_EQ(rows[2], "1,PROPANOL,WATER,0,251.8103,0.5081,0,0,0,0,0,alpha kept\r");
  EXPECT_EQ(rows[4],
            "1,WATER,PROPANOL,0,823.5516,0.5081,0,0,0,0,0,\"alpha overwritten, before 0.2937\"\r");
  // Every value of the file is the JSON report's, bit for bit.
  const Json& alpha = doc["routines"][0]["tables"][0];
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string> f = csvFields(rows[k]);
    ASSERT_EQ(f.size(), 12U);
    std::size_t i = 0;
    std::size_t j = 0;
    for (std::size_t c = 0; c < doc["components"].size(); ++c) {
      if (doc["components"][c]["id"] == f[1]) i = c;
      if (doc["components"][c]["id"] == f[2]) j = c;
    }
    const Json cell = cellAt(alpha, i, j);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(f[5].c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(cell["value"].get<double>()));
    EXPECT_NE(f[11].find(cell["category"].get<std::string>()), std::string::npos);
  }
  // Per-component quantities, a file each, named by the problem file's key; the group
  // fractions with their groups.
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM07_l.csv"))[1],
            "1,ETHANOL,-0.41000000000000036,\"l set, before 0\"\r");
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM07_q_prime.csv")).size(), 0U);  // as it was: no file
  // Where q' changed, its file is named by its key, not by the model's "q'": PROPANOL's missing
  // q' takes its q, 2.51.
  const std::string uniquac = std::string(dir) + "/uniquac";
  ASSERT_EQ(vorax({"run", "--csv", uniquac, "examples/uniquac_alcohols_water.json"}).status, 0);
  const std::vector<std::string> qPrime = lines(readFile(uniquac + "/VORAX_GM07_q_prime.csv"));
  ASSERT_EQ(qPrime.size(), 5U);
  EXPECT_EQ(qPrime[0], "dataset,component,q_prime,notes\r");
  EXPECT_EQ(qPrime[4], "1,PROPANOL,2.51,\"q_prime default, before 1e+35\"\r");
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM11PS_group_fraction.csv"))[0],
            "dataset,component,group,group fraction,notes\r");
  // --csv-every-pair: a row for every ordered pair of different components.
  const std::string all = std::string(dir) + "/all";
  ASSERT_EQ(vorax({"run", "--csv", all, "--csv-every-pair", "examples/alcohols_water.json"}).status,
            0);
  EXPECT_EQ(lines(readFile(all + "/VORAX_GM15_NRTL_parameters.csv")).size(), 7U);
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

// Each section's component list is a table of every field it takes, as the host holds it after
// set-up, a row per component and data set (a record's values, the group counts of every group,
// the element list, the maps by component); its group list one of every group.
TEST(CsvOut, EachComponentListIsATableOfEveryField) {
  const Scratch scratch;
  ASSERT_EQ(vorax({"run", "--csv", scratch.path("a"), "examples/alcohols_water.json"}).status, 0);
  // UNIQUAC's r, q and q' as given; UNIFAC's group counts, 0 for a group a component has none
  // of, and the element list up to the longest.
  EXPECT_EQ(readFile(scratch.path("a/VORAX_GM07_components.csv")),
            "dataset,component,r,q,q_prime\r\n1,ETHANOL,2.11,1.97,0.92\r\n"
            "1,PROPANOL,2.78,2.51,0.89\r\n1,WATER,0.92,1.4,1\r\n");
  const std::vector<std::string> unifac =
      lines(readFile(scratch.path("a/VORAX_GM11PS_components.csv")));
  ASSERT_EQ(unifac.size(), 4U);
  EXPECT_EQ(unifac[0],
            "dataset,component,groups[CH3],groups[CH2],groups[OH],groups[H2O],atomic_number[1],"
            "number_of_atoms[1],atomic_number[2],number_of_atoms[2],atomic_number[3],"
            "number_of_atoms[3]\r");
  EXPECT_EQ(unifac[3], "1,WATER,0,0,0,1,8,1,1,2,0,0\r");
  EXPECT_EQ(lines(readFile(scratch.path("a/VORAX_GM11PS_groups.csv")))[3], "1,OH,1,1.2\r");
  // q' missing for PROPANOL: the table holds what set-up completed it with, its q.
  ASSERT_EQ(
      vorax({"run", "--csv", scratch.path("u"), "examples/uniquac_alcohols_water.json"}).status, 0);
  EXPECT_EQ(lines(readFile(scratch.path("u/VORAX_GM07_components.csv")))[4],
            "1,PROPANOL,2.78,2.51,2.51\r");
  // Two data sets: a row for each; a record's every value by its number (kept where its
  // source blocks are missing), the work cell beside it; a map by component the same in each
  // data set.
  const std::string two = scratch.write(
      "two.json",
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"datasets\": 2, "
      "\"combined_record\": {\"components\": [{\"component\": \"B\", \"dataset\": 2, "
      "\"work_cell\": -0.0, \"combined_record\": [" +
          [] {
            std::string v;
            for (int k = 1; k <= 60; ++k) v += (k > 1 ? ", " : "") + std::to_string(k);
            return v;
          }() +
          "]}]}, \"water_pairs\": {\"selector\": {\"B\": 150}}}");
  const Result r = vorax({"run", "--csv", scratch.path("t"), two});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> record =
      lines(readFile(scratch.path("t/VORAX_CSMOSI_components.csv")));
  ASSERT_EQ(record.size(), 5U);
  const std::vector<std::string> header = csvFields(record[0]);
  ASSERT_EQ(header.size(), 2U + 60U + 5U * 12U + 1U);
  EXPECT_EQ(header[2], "combined_record[1]");
  EXPECT_EQ(header[61], "combined_record[60]");
  EXPECT_EQ(header[62], "block1[1]");
  EXPECT_EQ(header.back(), "work_cell");
  const std::vector<std::string> b2 = csvFields(record[4]);
  ASSERT_EQ(b2.size(), header.size());
  EXPECT_EQ(b2[0], "2");
  EXPECT_EQ(b2[1], "B");
  EXPECT_EQ(b2[2], "1");
  EXPECT_EQ(b2[61], "60");
  EXPECT_EQ(b2[62], "1e+35");  // a block not given holds the marker
  EXPECT_EQ(b2.back(), "0");   // the work cell given -0.0, cleared to eight zero bytes
  const std::vector<std::string> selector =
      lines(readFile(scratch.path("t/VORAX_AGTAUIJ_components.csv")));
  ASSERT_EQ(selector.size(), 5U);
  EXPECT_EQ(selector[0], "dataset,component,selector\r");
  EXPECT_EQ(selector[2], "1,B,150\r");
  EXPECT_EQ(selector[4], "2,B,150\r");
}

// A table large enough to be formatted in many bands of rows, on several threads: its cells in
// the JSON document and its rows in the CSV table come out whole and in order.
TEST(CsvOut, ALargeTableComesOutWholeAndInOrder) {
  constexpr std::size_t n = 150;  // 22,500 cells a table
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d(dir);
  const TempProblem p(nrtlProblem(static_cast<int>(n)));
  const Result r = vorax({"run", "--json=" + d + "/r.json", "--csv", d + "/out", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  // alpha is given for (Cj, Ci), j > i, as 0.2 and filled from there on the other side; only
  // (C1, C2), given 0.47, is in conflict with its other side.
  const auto expected = [](std::size_t i, std::size_t j) {
    return i != j && !(std::min(i, j) == 0 && std::max(i, j) == 1);
  };
  const Json doc = Json::parse(readFile(d + "/r.json"));
  const Json& alpha = doc["routines"][0]["tables"][0];
  ASSERT_EQ(alpha["rows"].size(), n);
  std::size_t at = 0;  // row * n + column of the cell before
  std::size_t listed = 0;
  std::size_t zeroTwo = 0;
  for (const Json& c : alpha["cells"]) {
    const std::size_t k = c["row"].get<std::size_t>() * n + c["column"].get<std::size_t>();
    EXPECT_TRUE(listed == 0 || k > at) << "cell " << k << " after " << at;
    at = k;
    ++listed;
    if (expected(k / n, k % n) && c["value"] == 0.2) ++zeroTwo;
  }
  EXPECT_EQ(zeroTwo, n * (n - 1) - 2);
  EXPECT_EQ(listed + alpha["cells_left_out"].get<std::size_t>(), n * n);

  const std::vector<std::string> rows = lines(readFile(d + "/out/VORAX_GM15_NRTL_parameters.csv"));
  ASSERT_FALSE(rows.empty());
  const std::vector<std::string> header = csvFields(rows[0]);
  const auto column =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "alpha") - header.begin());
  ASSERT_LT(column, header.size());
  std::size_t seen = 0;  // rows for an expected pair, each in order after the one before
  for (std::size_t k = 1, before = 0; k < rows.size(); ++k) {
    const std::vector<std::string> f = csvFields(rows[k]);
    ASSERT_EQ(f.size(), header.size()) << rows[k];
    const std::size_t i = std::stoul(f[1].substr(1)) - 1;  // "C12": 11
    const std::size_t j = std::stoul(f[2].substr(1)) - 1;
    EXPECT_TRUE(k == 1 || i * n + j > before) << rows[k];
    before = i * n + j;
    if (expected(i, j)) {
      ++seen;
      EXPECT_EQ(f[column], "0.2") << rows[k];
    }
  }
  EXPECT_EQ(seen, n * (n - 1) - 2);
  EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
}

// A second run that reads the first one's pair table as its pairs_csv starts from what the first
// left: each cell the first run's tables show holds the same value, and nothing is left to
// reconcile (no cell changes, no warning). `n` components.
void expectSameTables(const Json& was, const Json& now, std::size_t n) {
  EXPECT_EQ(now["warnings_printed"], 0);
  const Json& before = was["routines"][0]["tables"];
  const Json& after = now["routines"][0]["tables"];
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t t = 0; t < before.size(); ++t) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const Json x = cellAt(before[t], i, j);
        const Json y = cellAt(after[t], i, j);
        SCOPED_TRACE(before[t]["title"].get<std::string>() + " " + std::to_string(i) + "," +
                     std::to_string(j));
        EXPECT_FALSE(y.contains("before"));  // nothing left to reconcile
        if (!x.contains("value")) continue;
        // What the first run left is what the table gave the second.
        ASSERT_TRUE(y.contains("value") || x["category"] == "absent");
        if (y.contains("value")) {
          EXPECT_EQ(x["value"].dump(), y["value"].dump());
        }
      }
    }
  }
}

// A pair table reads back as the problem's pairs_csv: the reconciled values, which a second run
// leaves as they are, without a warning.
TEST(CsvOut, APairTableReadsBackAsPairsCsv) {
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d(dir);
  const TempProblem first(
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}, {\"id\": \"C\"}], \"datasets\": 2, "
      "\"nrtl\": {\"pairs\": [{\"pair\": [\"A\", \"B\"], \"alpha\": 0.25, \"v4\": -1.5}, "
      "{\"pair\": [\"B\", \"A\"], \"alpha\": 0.47, \"v2\": 3}, "
      "{\"pair\": [\"C\", \"A\"], \"dataset\": 2, \"alpha\": \"NaN\", \"v4\": -0.0}]}}");
  ASSERT_EQ(vorax({"run", "--csv", d + "/out", first.path}).status, 0);
  std::ofstream(d + "/again.json")
      << "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}, {\"id\": \"C\"}], \"datasets\": 2, "
         "\"nrtl\": {\"pairs_csv\": \"out/VORAX_GM15_NRTL_parameters.csv\"}}";
  const Result again = vorax({"run", "--json", d + "/again.json"});
  ASSERT_EQ(again.status, 0) << again.err;
  expectSameTables(Json::parse(vorax({"run", "--json", first.path}).out), Json::parse(again.out),
                   3);
  EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
}

// Identifiers a spreadsheet would take for formulas, and names beside them the guard must leave
// as they are, in the table as the rule writes them (one more apostrophe before a text that,
// past any apostrophes and spaces, begins with = + - or @), quoted where they hold a comma or
// a quote; -Infinity guarded as a text is. The table reads back to the same
// identifiers and values.
TEST(CsvOut, AGuardedTableReadsBackToTheSameIdentifiersAndValues) {
  const struct {
    std::string id;
    std::string written;
  } cases[] = {
      {"-1BUTENE", "'-1BUTENE"},
      {"=1+1", "'=1+1"},
      {"+X", "'+X"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {" =X", "' =X"},
      {"  -Y", "'  -Y"},
      {"'=X", "''=X"},
      {"''-Z", "'''-Z"},
      {"=A,B", "\"'=A,B\""},
      {"'plain", "'plain"},
      {" plain", " plain"},
      {"\"Q\"", "\"\"\"Q\"\"\""},
      {"'", "'"},
      {"-", "'-"},
      {" '=X", " '=X"},
  };
  Json problem = {{"components", Json::array({{{"id", "WATER"}}})}};
  Json pairs = Json::array();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    problem["components"].push_back({{"id", cases[k].id}});
    // Both filled on the other side. (A NaN on both sides would be a conflict, NaN being equal
    // to nothing: the reader's tests read -NaN.)
    pairs.push_back(
        {{"pair", Json::array({cases[k].id, "WATER"})}, {"alpha", 0.25}, {"v4", "-Infinity"}});
  }
  const Scratch scratch;
  problem["nrtl"] = {{"pairs", pairs}};
  const std::string first = scratch.write("first.json", problem.dump());
  const Result wrote = vorax({"run", "--csv", scratch.path("out"), first});
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  const std::string table = "out/VORAX_GM15_NRTL_parameters.csv";
  const std::vector<std::string> rows = lines(readFile(scratch.path(table)));
  ASSERT_EQ(rows.size(), 1 + 2 * std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].id);
    const std::string given = "1," + cases[k].written + ",WATER,0,0,0.25,'-Infinity,0,0,0,0,";
    const std::string filled = "1,WATER," + cases[k].written + ",0,0,0.25,'-Infinity,0,0,0,0,";
    const auto starts = [&](const std::string& prefix) {
      return std::any_of(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(starts(given)) << given << "\n" << readFile(scratch.path(table));
    EXPECT_TRUE(starts(filled)) << filled << "\n" << readFile(scratch.path(table));
  }
  problem["nrtl"] = {{"pairs_csv", table}};
  const std::string again = scratch.write("again.json", problem.dump());
  expectSameTables(runReport(first), runReport(again), std::size(cases) + 1);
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
  EXPECT_EQ(rows[1], "1,'=1+1,B,0,0,0.2,0,0,0,0,0,alpha untouched\r");
  EXPECT_EQ(rows[2], "1,B,'=1+1,0,0,0.2,0,0,0,0,0,\"alpha filled, before 0.3\"\r");
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

// The problem file beside the tables gives the run again: read back, the tables hold the
// parameter set as set-up left it, so a second run fills nothing, finds no conflict, applies no
// default and warns only about the values themselves; and every cell comes out with the same
// bits. On every bundled example and on generated problems of 300 components.
TEST(CsvOut, TheProblemFileBesideTheTablesGivesTheSameRun) {
  const Scratch scratch;
  std::vector<std::string> problems;
  for (const auto& e : std::filesystem::directory_iterator(kSource + "/examples")) {
    if (e.path().extension() == ".json")
      problems.push_back("examples/" + e.path().filename().string());
  }
  std::sort(problems.begin(), problems.end());
  ASSERT_GE(problems.size(), 8U);
  // The test problems take every routine the examples do not.
  for (const auto& e : std::filesystem::directory_iterator(kSource + "/cli/tests/problems")) {
    problems.push_back("cli/tests/problems/" + e.path().filename().string());
  }
  std::sort(problems.begin(), problems.end());
  // Under AddressSanitizer a 300-component round trip takes minutes: 60 components there walk
  // the same paths.
#if defined(__SANITIZE_ADDRESS__)
  const std::string n = "60";
#else
  const std::string n = "300";
#endif
  const std::vector<std::pair<std::string, std::string>> generated = {
      {"sparse.json", "generate_sparse.py' " + n},
      {"conflicts.json", "generate.py' " + n + " --conflicts 0.3"},
  };
  for (const auto& [name, command] : generated) {
    const std::string line =
        "python3 '" + kSource + "/bench/problems/" + command + " > '" + scratch.path(name) + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    problems.push_back(scratch.path(name));
  }
  for (std::size_t k = 0; k < problems.size(); ++k) {
    SCOPED_TRACE(problems[k]);
    const std::string dir = scratch.path("tables" + std::to_string(k));
    const Result first = vorax({"run", "--json", "--csv", dir, problems[k]});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string again = scratch.path("again" + std::to_string(k));
    const Result second = vorax({"run", "--json", "--csv", again, dir + "/problem.json"});
    ASSERT_EQ(second.status, 0) << second.err;
    const Json was = Json::parse(first.out);
    const Json now = Json::parse(second.out);
    ASSERT_EQ(was["routines"].size(), now["routines"].size());
    // The second run's tables of the parameter set are the first's: the component and group
    // lists byte for byte, the pair lists but for their notes (what set-up did there).
    const Json file = Json::parse(readFile(dir + "/problem.json"));
    std::vector<std::string> pairTables;
    for (const auto& [key, section] : file.items()) {
      if (!section.is_object()) continue;
      for (const auto& [list, value] : section.items()) {
        if (list.size() > 4 && list.ends_with("_csv")) pairTables.push_back(value);
      }
    }
    std::size_t compared = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      if (name.ends_with("_components.csv") || name.ends_with("_groups.csv")) {
        EXPECT_EQ(readFile(again + "/" + name), readFile(e.path().string()));
        ++compared;
      } else if (std::find(pairTables.begin(), pairTables.end(), name) != pairTables.end()) {
        const std::vector<std::string> a = lines(readFile(e.path().string()));
        const std::vector<std::string> b = lines(readFile(again + "/" + name));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t row = 0; row < a.size(); ++row) {
          std::vector<std::string> x = csvFields(a[row]);
          std::vector<std::string> y = csvFields(b[row]);
          ASSERT_EQ(x.size(), y.size()) << a[row];
          x.pop_back();  // the notes
          y.pop_back();
          EXPECT_EQ(x, y) << a[row] << "\n" << b[row];
        }
        ++compared;
      }
    }
    EXPECT_GT(compared, 0U);
    // No note of a value the routine will replace or of two sides that differ.
    for (const Json& note : now["notes"]) {
      const std::string text = note.get<std::string>();
      EXPECT_EQ(text.find("counts as not given"), std::string::npos) << text;
      EXPECT_EQ(text.find("different values"), std::string::npos) << text;
    }
    for (std::size_t r = 0; r < was["routines"].size(); ++r) {
      const Json& a = was["routines"][r];
      const Json& b = now["routines"][r];
      SCOPED_TRACE(a["routine"].get<std::string>());
      for (const char* c : {"filled", "kept", "overwritten", "default"}) {
        // The GMWIPB set-up reconciles into its working copy and leaves its source as given:
        // the source read back is the same, and so is what the copy says of it.
        if (a["routine"] == "VORAX_GM23I") {
          EXPECT_EQ(b["categories"][c], a["categories"][c]) << c;
          continue;
        }
        // NaN given on both sides of a pair equals nothing, itself included: the second run
        // finds the same conflict of NaN with NaN, and keeps both sides as they are.
        std::size_t nan = 0;
        for (const Json& t : b["tables"]) {
          for (const Json& cell : t["cells"]) {
            if (cell.value("category", "") == c && cell["value"] == "NaN") ++nan;
          }
        }
        EXPECT_EQ(b["categories"][c], nan) << c << ": " << b["summary"];
      }
      // The second run's warnings are some of the first's: those about the values themselves.
      std::vector<std::string> warnings;
      for (const Json& w : a["warnings"]) warnings.push_back(w.dump());
      for (const Json& w : b["warnings"]) {
        const auto at = std::find(warnings.begin(), warnings.end(), w.dump());
        ASSERT_NE(at, warnings.end()) << w.dump();
        warnings.erase(at);
      }
      // Every cell the first run shows with a value, the second holds with the same bits; a
      // table the second run leaves out is one in which nothing changed.
      for (const Json& t : a["tables"]) {
        const Json* same = nullptr;
        for (const Json& u : b["tables"]) {
          if (u["title"] == t["title"]) same = &u;
        }
        if (same == nullptr) {
          bool changed = false;
          for (const Json& c : t["cells"]) changed = changed || c.contains("before");
          EXPECT_TRUE(changed) << t["title"] << " is left out of the second run";
          continue;
        }
        for (const Json& c : t["cells"]) {
          if (!c.contains("value")) continue;
          const Json y = cellAt(*same, c["row"], c["column"]);
          SCOPED_TRACE(t["title"].get<std::string>() + " " + c.dump());
          ASSERT_TRUE(y.contains("value"));
          EXPECT_EQ(c["value"].dump(), y["value"].dump());
        }
      }
    }
  }
}

}  // namespace
