// `vorax run`: the report an engineer reads.
#include "support.hpp"

namespace {

// ---- The report an engineer reads --------------------------------------------------------

TEST(Report, CellsAreClassifiedByWhatSetUpDidThere) {
  // The demo's NRTL alpha: ethanol-water given on the (WATER, ETHANOL) side only, propanol-water
  // on both sides with different values (0.5081 first), ethanol-propanol on neither.
  const Json doc = Json::parse(
      vorax({"run", "--json", "--routine", "GM15", "examples/alcohols_water.json"}).out);
  const Json& alpha = doc["routines"][0]["tables"][0];
  ASSERT_EQ(alpha["value"], "alpha");
  auto category = [&](int i, int j) { return cellAt(alpha, i, j)["category"].get<std::string>(); };
  EXPECT_EQ(category(0, 0), "not-part");     // the diagonal is not part of NRTL set-up
  EXPECT_EQ(category(0, 2), "filled");       // (ETHANOL, WATER)
  EXPECT_EQ(category(2, 0), "untouched");    // (WATER, ETHANOL), the side given
  EXPECT_EQ(category(1, 2), "kept");         // (PROPANOL, WATER), the first side
  EXPECT_EQ(category(2, 1), "overwritten");  // (WATER, PROPANOL)
  EXPECT_EQ(category(0, 1), "absent");
  EXPECT_EQ(category(1, 0), "absent");
  const Json& counts = doc["routines"][0]["categories"];
  EXPECT_EQ(counts["filled"], 1);
  EXPECT_EQ(counts["kept"], 1);
  EXPECT_EQ(counts["overwritten"], 1);
  // The Wilson orders: set where the pair has coefficients, absent (order 0) where it has none.
  const Json wilson = Json::parse(
      vorax({"run", "--json", "--routine", "GM03I", "examples/alcohols_water.json"}).out);
  const Json& order = wilson["routines"][0]["tables"][0];
  ASSERT_EQ(order["array"], "coefficient order");
  EXPECT_EQ(cellAt(order, 0, 2)["category"], "set");
  EXPECT_EQ(cellAt(order, 0, 1)["category"], "absent");
}

// The JSON document and the CSV tables name each value as the problem file does, and the text
// keeps the model's words in its titles and heads: a pair vector's value by its key ("v4",
// titled "value 4"), a component list's field ("q_prime", headed "q'"), a group list's ("groups"),
// a record ("combined_record"); a result no problem file gives by vorax's name for it ("order").
// Each value in a problem that gives it; `csv` is the file its changes go to ("": it does not
// change, so no file).
TEST(Report, EachValueIsNamedAsTheProblemFileNamesIt) {
  struct Name {
    std::string problem;
    std::string routine;
    std::string name;   // the problem file's key (a result's name), the JSON's and the CSV's
    std::string words;  // the text's title of its table, or its head in the component table
    std::string csv;
    bool result = false;  // not given by a problem file
  };
  const std::string t = "cli/tests/problems/";
  const std::vector<Name> names = {
      {t + "observed_categories.json", "VORAX_GM15", "alpha", "NRTL parameters: alpha (value 3)",
       "VORAX_GM15_NRTL_parameters.csv"},
      {t + "observed_categories.json", "VORAX_GM15", "v4", "NRTL parameters: value 4",
       "VORAX_GM15_NRTL_parameters.csv"},
      {t + "van_laar_gmwipb.json", "VORAX_GM041", "v3", "Van Laar parameters: value 3",
       "VORAX_GM041_Van_Laar_parameters.csv"},
      {t + "van_laar_gmwipb.json", "VORAX_GM23I", "v2", "GMWIPB working array: value 2",
       "VORAX_GM23I_GMWIPB_working_array.csv"},
      {t + "van_laar_gmwipb.json", "VORAX_GM23I", "component_flag", "component flag", ""},
      {"examples/uniquac_alcohols_water.json", "VORAX_GM07", "q_prime", "q'",
       "VORAX_GM07_q_prime.csv"},
      {"examples/water_hydrocarbons_tau.json", "VORAX_AGTAUIJ", "v3", "tau array: value 3",
       "VORAX_AGTAUIJ_tau_array.csv"},
      {t + "completion_and_record.json", "VORAX_GM20I", "v7", "ten-value pair parameter: value 7",
       "VORAX_GM20I_ten_value_pair_parameter.csv"},
      {t + "completion_and_record.json", "VORAX_CSMOSI", "combined_record", "combined record",
       "VORAX_CSMOSI_combined_record.csv"},
      {t + "completion_and_record.json", "VORAX_CSMOSI", "work_cell", "work cell",
       "VORAX_CSMOSI_work_cell.csv"},
      {t + "pair_product.json", "VORAX_GM02", "first_factor", "first factor",
       "VORAX_GM02_first_factor.csv"},
      {t + "pair_product.json", "VORAX_GM02", "fill_divisor", "fill divisor", ""},
      {t + "group_exponent.json", "VORAX_GM13G", "groups", "group count",
       "VORAX_GM13G_group_count.csv"},
      {"examples/alcohols_water.json", "VORAX_GM03I", "order", "coefficient order",
       "VORAX_GM03I_coefficient_order.csv", true},
      {t + "pair_product.json", "VORAX_GM02", "M", "pair product matrix",
       "VORAX_GM02_pair_product_matrix.csv", true},
  };
  const Scratch scratch;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const Name& n = names[k];
    SCOPED_TRACE(n.problem + ": " + n.name);
    if (!n.result) {
      EXPECT_NE(readFile(kSource + "/" + n.problem).find("\"" + n.name + "\":"), std::string::npos);
    }
    const std::string out = scratch.path(std::to_string(k));
    const Result r = vorax({"run", "--json=" + out + ".json", "--csv", out, n.problem});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(readFile(out + ".json"));
    const std::vector<std::string> text = lines(r.out);
    std::size_t found = 0;
    for (const Json& routine : doc["routines"]) {
      if (routine["routine"] != n.routine) continue;
      for (const Json& table : routine["tables"]) {
        if (table.value("value", "") == n.name) {
          ++found;
          EXPECT_EQ(table["title"].get<std::string>().rfind(n.words, 0), 0U) << table["title"];
          continue;
        }
        if (table.contains("array")) continue;
        // The component table: the value's column, headed in the text by the model's words.
        const std::vector<std::string> columns = table["columns"];
        const auto at = std::find(columns.begin(), columns.end(), n.name);
        if (at == columns.end()) continue;
        ++found;
        const auto c = static_cast<std::size_t>(at - columns.begin()) + 1;
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [&](const std::string& line) {
          const std::vector<std::string> head = splitCells(line);
          return head.size() == columns.size() + 1 && head[0] == "component" && head[c] == n.words;
        })) << r.out;
      }
    }
    EXPECT_GE(found, 1U);
    if (n.csv.empty()) continue;
    const std::vector<std::string> csv = lines(readFile(out + "/" + n.csv));
    ASSERT_FALSE(csv.empty()) << n.csv;
    const std::vector<std::string> header = csvFields(csv[0]);
    EXPECT_NE(std::find(header.begin(), header.end(), n.name), header.end()) << csv[0];
  }
}

TEST(Report, SummaryComesFirstAndEachWarningIsExplained) {
  const Result r = vorax({"run", "examples/alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto summary = r.out.find(
      "\nsummary:\n  VORAX_GM15    1 value filled from the other side; 1 conflict, the first side "
      "kept;");
  const auto routine = r.out.find("== VORAX_GM15");
  ASSERT_NE(summary, std::string::npos) << r.out;
  EXPECT_LT(summary, routine);
  EXPECT_NE(r.out.find("  run: 4 routines, 2 warnings printed, "), std::string::npos);
  // The conflict names both values and the one kept, right after the records (explanations are
  // wrapped at 100 columns; `flat` joins their lines).
  EXPECT_NE(flat(r.out).find("VALUE ASSUMED =  0.508 vorax: alpha of the pair PROPANOL-WATER, "
                             "data set 1: (PROPANOL, WATER) holds 0.5081, (WATER, PROPANOL) "
                             "holds 0.2937; both sides are given and differ, so the routine "
                             "keeps 0.5081, the first side's value, on both sides"),
            std::string::npos)
      << r.out;
  // The all-zero warning names the section and the data set.
  EXPECT_NE(flat(r.out).find("vorax: no pair of data set 1 has a non-zero coefficient (a, b, c, "
                             "d or e) in the problem's \"uniquac\" section"),
            std::string::npos);
  // Services first, then the warnings; "no warnings" after the services.
  const Result wilson =
      vorax({"run", "--routine", "GM15", "--routine", "GM03I", "examples/alcohols_water.json"});
  EXPECT_NE(wilson.out.find("== VORAX_GM03I: Wilson set-up ==\nno warnings\n"), std::string::npos);
  EXPECT_LT(wilson.out.find("host service HOST_OPTUSE"), wilson.out.find("warning \"GM15"));
}

TEST(Report, WilsonExplanationGivesTheCheckTemperatures) {
  // Data set 2 of the example gives (ETHANOL, WATER) a = -1.1778, b = -192.3803 and no range
  // (Tl = Tu = 0): the lower check falls back to 273.15 K, the upper check is at Tu + 10 = 10 K,
  // where ln A = a + b/10 = -20.4 draws the warning of the upper check (gate call number 2).
  const std::string out = flat(vorax({"run", "examples/wilson_ethanol_water.json"}).out);
  // The pair and the data set are the ones the records name; the check is the gate call's.
  EXPECT_NE(out.find("COMPONENTS \"ETHANOL \" AND \"WATER   \" IN THE WILSON MODEL. THIS MAY "
                     "CAUSE COMPUTATIONAL DIFFICULTIES. vorax: |ln A| of (ETHANOL, WATER), data "
                     "set 2, exceeds 10 at the upper check, Tu + 10 = 10 K (tupper 0, as when "
                     "not given); the lower check is at 273.15 K (Tl - 10 = -10 K is not above "
                     "0 K)"),
            std::string::npos)
      << out;
  // ln A itself is the library's: the report does not work it out again.
  EXPECT_EQ(out.find("-20.4"), std::string::npos) << out;
}

TEST(Report, NotesAndExplanationsAreThoseOfTheRoutinesThatRun) {
  // The NRTL example has no "uniquac" section; --routine GM07 runs the UNIQUAC set-up alone.
  const Result r = vorax({"run", "--routine", "GM07", "examples/nrtl_alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = flat(r.out);
  // No NRTL note, since VORAX_GM15 does not run; the UNIQUAC set-up's all-zero warning is noted.
  EXPECT_EQ(out.find("/nrtl/"), std::string::npos) << out;
  EXPECT_NE(out.find("(top level): the problem has no \"uniquac\" section, so every pair "
                     "coefficient is zero: VORAX_GM07 will warn that all binary parameters are "
                     "zero"),
            std::string::npos)
      << out;
  // The explanation names no section the problem does not have.
  EXPECT_EQ(out.find("in the problem's \"uniquac\" section"), std::string::npos) << out;
  EXPECT_NE(out.find("vorax: the problem has no \"uniquac\" section, so no pair has a non-zero "
                     "coefficient (a, b, c, d or e): every coefficient order is 0 and every "
                     "no-interaction flag 1"),
            std::string::npos)
      << out;
  // The file's own routines are still checked by name.
  const Scratch scratch;
  const std::string file = scratch.write(
      "routines.json", problemText(2, "\"routines\": [\"GM99\"], \"nrtl\": {\"pairs\": []}"));
  const Result bad = vorax({"run", "--routine", "GM15", file});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown routine \"GM99\""), std::string::npos) << bad.err;
}

TEST(Report, DigitsAndExact) {
  // UNIQUAC l of ethanol: (1 - r) + (r - q)5 with r = 2.11, q = 1.97.
  auto l = [](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run", "--routine", "GM07"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("examples/alcohols_water.json");
    const Result r = vorax(args);
    for (const std::string& line : lines(r.out)) {
      if (line.rfind("  ETHANOL", 0) == 0) return splitCells(line)[4];
    }
    return std::string("(no row)");
  };
  EXPECT_EQ(l({}), "-0.41 <- 0");
  EXPECT_EQ(l({"--digits", "17"}), "-0.41000000000000036 <- 0");
  EXPECT_EQ(l({"--exact"}), "-0.41000000000000036 <- 0");
  EXPECT_EQ(l({"--digits", "1"}), "-0.4 <- 0");
  EXPECT_EQ(vorax({"run", "--digits", "0", "examples/alcohols_water.json"}).status, 2);
  // JSON is exact whatever the text shows.
  const Json doc = Json::parse(
      vorax({"run", "--json", "--digits", "2", "--routine", "GM07", "examples/alcohols_water.json"})
          .out);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(
                cellAt(doc["routines"][0]["tables"][0], 0, 3)["value"].get<double>()),
            std::bit_cast<std::uint64_t>((1 - 2.11) + (2.11 - 1.97) * 5));
}

TEST(Report, SmallMatricesTellAConflictFromAFill) {
  // (ETHANOL, WATER) was filled; (PROPANOL, WATER) kept its 0.5081 against (WATER, PROPANOL)'s
  // 0.2937: both sides of that conflict are marked, and the legend says what the mark means.
  const Result r = vorax({"run", "examples/nrtl_alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n  ETHANOL   -        0.3                 0.2937 <- 0.3\n"
                       "  PROPANOL  0.3      -                   0.5081 !\n"
                       "  WATER     0.2937   0.5081 <- 0.2937 !  -\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n\"!\": a conflict, both sides given and different; the first side's "
                       "value is kept on both.\n"),
            std::string::npos)
      << r.out;
  // Without a conflict there is no mark to explain.
  const Result plain = vorax({"run", "examples/wilson_ethanol_water.json"});
  EXPECT_EQ(plain.out.find(" !"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("\"!\""), std::string::npos) << plain.out;
}

TEST(Report, NoNumberReadsAsASpecialValueItIsNot) {
  // At 3 digits 0.30001 and 0.2999 would read as 0.3, the factor that is not given, and
  // 1.0000001e35 as the missing-value marker: they get the digits that tell them apart. The
  // marker's negation, which some routines count as missing too, is named as such.
  const TempProblem p(
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}, {\"id\": \"C\"}], \"nrtl\": "
      "{\"pairs\": [{\"pair\": [\"A\", \"B\"], \"alpha\": 0.30001, \"v4\": 1.0000001e35}, "
      "{\"pair\": [\"B\", \"A\"], \"alpha\": 0.47}, {\"pair\": [\"A\", \"C\"], \"alpha\": "
      "0.2999, \"v4\": -1e35}, {\"pair\": [\"B\", \"C\"], \"alpha\": 0.31, \"v4\": 2.5e-7}]}}");
  const Result r = vorax({"run", "--digits", "3", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* shown :
       {"holds 0.30001, (B, A) holds 0.47", " 0.30001 ", "0.30001 <- 0.47", "0.2999 <- 0.3",
        "0.31 <- 0.3", "1.0000001e+35 <- 0", "missing (negated) <- 0", "2.5e-07 <- 0"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("-missing"), std::string::npos) << r.out;
  // The warning's own record keeps the library's 3 digits.
  EXPECT_NE(r.out.find("VALUE ASSUMED =  0.300\n"), std::string::npos) << r.out;
}

TEST(Report, CountsGroupThousandsAlike) {
  // 1225 pairs: 1224 filled on the (i, j) side, (C1, C2) in conflict.
  const TempProblem p(nrtlProblem(50));
  const Result r = vorax({"run", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" 1,224 values filled from the other side; 1 conflict"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("components: 50: C1, "), std::string::npos) << r.out;
}

TEST(Report, StrictSaysWhyOnStandardError) {
  const Result r = vorax({"run", "--strict", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vorax: --strict: exit status 1: 2 warnings printed (VORAX_GM15 1 and VORAX_GM07 1)\n");
  EXPECT_EQ(vorax({"run", "--strict", "examples/unifac_water_ethanol_alkanes.json"}).err, "");
}

TEST(Report, ManyComponentsGiveAListNotMatrices) {
  const TempProblem p(nrtlProblem(30));
  const Result r = vorax({"run", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  // 435 pairs: 434 filled on the (i, j) side, (C1, C2) in conflict.
  EXPECT_NE(
      r.out.find(
          "VORAX_GM15  434 values filled from the other side; 1 conflict, the first side kept;"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("i \\ j"), std::string::npos);  // no matrix
  EXPECT_NE(
      r.out.find("\nchanged cells:\n  NRTL parameters: alpha (value 3), data set 1\n"
                 "    (C1, C2): 0.47 (kept)  conflict with (C2, C1); this first side's value kept\n"
                 "    (C1, C3): 0.3 -> 0.2  not given on this side; filled from (C3, C1)\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  ... and 396 more changed cells"), std::string::npos) << r.out;
  for (const std::string& line : lines(r.out)) EXPECT_LE(line.size(), 100U) << line;
  // --full gives the matrices.
  const Result full = vorax({"run", "--full", p.path});
  EXPECT_NE(full.out.find("i \\ j"), std::string::npos);
  EXPECT_EQ(full.out.find("more changed cells"), std::string::npos);
}

TEST(Report, EveryCellOfALargePairTableIsClassified) {
  // 370 components: rows made in bands of 16 (the last of 2), several at once, from a copy of the
  // values before large enough to be mapped on its own. Each (j, i) with j > i is given alpha
  // 0.2, so (i, j) is filled from it; (C1, C2) is also given, 0.47: kept, and (C2, C1)
  // overwritten with it. Value 4 is given nowhere: 0 in every cell before and after.
  constexpr std::size_t n = 370;
  const TempProblem p(nrtlProblem(n));
  const Result r = vorax({"run", "--json", "--routine", "GM15", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Json::parse(r.out);
  const Json& routine = doc["routines"][0];
  const Json& alpha = routine["tables"][0];
  ASSERT_EQ(alpha["value"], "alpha");
  std::vector<std::string> seen(n * n);
  for (const Json& c : alpha["cells"]) {
    const std::string category = c["category"];
    seen[c["row"].get<std::size_t>() * n + c["column"].get<std::size_t>()] = category;
    // What each held before and holds after: 0.3 where the file gives nothing.
    if (category == "filled") {
      EXPECT_EQ(c["before"], 0.3) << c.dump();
      EXPECT_EQ(c["value"], 0.2) << c.dump();
    } else if (category == "untouched") {
      EXPECT_EQ(c["value"], 0.2) << c.dump();
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const std::string want = i == j             ? "not-part"
                               : i == 0 && j == 1 ? "kept"
                               : i == 1 && j == 0 ? "overwritten"
                               : i < j            ? "filled"
                                                  : "untouched";
      EXPECT_EQ(seen[i * n + j], want) << "(" << i << ", " << j << ")";
    }
  }
  EXPECT_EQ(routine["categories"]["filled"], n * (n - 1) / 2 - 1);
  const Json& v4 = routine["tables"][1];
  ASSERT_EQ(v4["value"], "v4");
  EXPECT_EQ(v4["cells_left_out"], n * (n - 1));  // absent: neither given nor changed
  for (const Json& c : v4["cells"]) EXPECT_EQ(c["row"], c["column"]) << c.dump();
  // Every changed cell is in the table, so no cell is listed apart.
  EXPECT_TRUE(routine["changes"].empty()) << routine["changes"].dump().substr(0, 500);
}

TEST(Report, AValueGivenAsNaNOrInfinityIsCountedAndMarkedInEveryOutput) {
  // Seven components (past the matrices: the text lists cells). (A, B) NaN against 0.2: the NaN
  // counts as not given and is filled. (A, C) and (C, A) NaN: left as they were. (B, D)
  // Infinity against 0.25: a conflict, Infinity kept. Four cells given as NaN or infinity.
  const TempProblem p(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}, {"id": "D"},
    {"id": "E"}, {"id": "F"}, {"id": "G"}], "nrtl": {"pairs": [
      {"pair": ["A", "B"], "alpha": "NaN"}, {"pair": ["B", "A"], "alpha": 0.2},
      {"pair": ["A", "C"], "alpha": "NaN"}, {"pair": ["C", "A"], "alpha": "NaN"},
      {"pair": ["B", "D"], "alpha": "Infinity"}, {"pair": ["D", "B"], "alpha": 0.25}]}})");
  char dir[] = "/tmp/vorax_cli_nan_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string csv = std::string(dir) + "/tables";
  const Result run = vorax({"run", "--csv", csv, p.path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("VORAX_GM15  1 value filled from the other side; 1 conflict, the first "
                         "side kept;\n              4 values given as NaN or infinity; 1 warning "
                         "printed\n"),
            std::string::npos)
      << run.out;
  // The list holds the cells given as NaN that stayed as they were, too.
  for (const char* line :
       {"    (A, B): NaN -> 0.2  given as NaN, which the routine takes as not given; filled "
        "from (B, A)\n",
        "    (A, C): NaN (kept)  given as NaN, left as it was\n",
        "    (B, D): Infinity (kept)  conflict with (D, B); this first side's value kept; "
        "given as Infinity\n",
        "    (C, A): NaN (kept)  given as NaN, left as it was\n",
        "    (D, B): 0.25 -> Infinity  conflict with (B, D); overwritten with the first side's "
        "value\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  // The matrices mark them "?", and the legend says so.
  const Result full = vorax({"run", "--full", p.path});
  EXPECT_NE(full.out.find("\n\"?\": given in the problem as NaN or infinity"), std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find("  A      -      0.2 <- NaN ?        NaN ?  0.3"), std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find("  B      0.2    -                   0.3    Infinity ! ?"),
            std::string::npos)
      << full.out;

  // JSON: the four cells flagged, no other.
  const Json doc = Json::parse(vorax({"run", "--json", p.path}).out);
  std::set<std::pair<int, int>> flagged;
  for (const Json& c : doc["routines"][0]["tables"][0]["cells"]) {
    if (c.contains("non_finite")) flagged.insert({c["row"].get<int>(), c["column"].get<int>()});
  }
  EXPECT_EQ(flagged, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {2, 0}}));

  // CSV: the notes column says so. Every value of the pair vector is a column (v1, v2, alpha,
  // v4 to v8), the values not given holding the host's 0.
  const std::string table = readFile(csv + "/VORAX_GM15_NRTL_parameters.csv");
  for (const std::string row :
       {"1,A,B,0,0,0.2,0,0,0,0,0,\"alpha filled, before NaN, given as NaN or infinity\"",
        "1,A,C,0,0,NaN,0,0,0,0,0,\"alpha untouched, given as NaN or infinity\"",
        "1,B,A,0,0,0.2,0,0,0,0,0,alpha untouched",
        "1,B,D,0,0,Infinity,0,0,0,0,0,\"alpha kept, given as NaN or infinity\"",
        "1,D,B,0,0,Infinity,0,0,0,0,0,\"alpha overwritten, before 0.25\""}) {
    EXPECT_NE(table.find("\n" + row + "\r\n"), std::string::npos) << row << "\n" << table;
  }
  std::filesystem::remove_all(dir);
}

TEST(Report, AComponentValueGivenAsNaNIsCountedAndMarked) {
  // UNIQUAC r of A given as NaN: the component table marks it, the summary counts one.
  const TempProblem p(R"({"components": [{"id": "A"}, {"id": "B"}], "uniquac": {"components": [
      {"component": "A", "r": "NaN", "q": 1.4, "q_prime": 1.0},
      {"component": "B", "r": 1.43, "q": 1.43, "q_prime": 0.96}]}})");
  const Result run = vorax({"run", p.path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("VORAX_GM07  1 value given as NaN or infinity; set:"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n  A          NaN ?  1.4"), std::string::npos) << run.out;
  const Json doc = Json::parse(vorax({"run", "--json", p.path}).out);
  std::size_t flagged = 0;
  for (const Json& t : doc["routines"][0]["tables"]) {
    for (const Json& c : t["cells"]) {
      if (!c.contains("non_finite")) continue;
      ++flagged;
      EXPECT_EQ(t["columns"][c["column"].get<std::size_t>()], "r") << c.dump();
      EXPECT_EQ(c["row"], 0) << c.dump();
    }
  }
  EXPECT_EQ(flagged, 1U);
}
TEST(Report, EveryNoteIsInTheJsonAsTheTextGivesTheFirstOnes) {
  // A chain of 31 components, one entry a line: each pair (Ck, Ck+1) given alpha 0.2 and
  // (Ck+1, Ck) 0.25, a conflict noted at the second side, 30 notes of one kind where the text
  // lists 20. (C1, C3) gives 0.3, within the tolerance of 0.3, and (C3, C1) 0.2: a note of
  // another kind, at (C1, C3), after the first conflict in the order the routine meets pairs.
  constexpr int n = 31;
  std::vector<std::string> rows = {"{\"components\": [", "\"nrtl\": {\"pairs\": ["};
  for (int k = 1; k <= n; ++k) {
    rows[0] += (k > 1 ? ", " : "") + std::string("{\"id\": \"C") + std::to_string(k) + "\"}";
  }
  rows[0] += "],";
  auto entry = [&](int a, int b, const char* alpha) {
    rows.push_back("{\"pair\": [\"C" + std::to_string(a) + "\", \"C" + std::to_string(b) +
                   "\"], \"alpha\": " + alpha + "},");
  };
  for (int k = 1; k < n; ++k) {
    entry(k, k + 1, "0.2");
    entry(k + 1, k, "0.25");
  }
  entry(1, 3, "0.3");
  entry(3, 1, "0.2");
  rows.back().pop_back();
  rows.push_back("]}}");
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  const TempProblem p(text);
  // Where entry e's alpha stands: its line (from 1) and the column its value starts at.
  auto at = [&](int e) {
    const std::string& row = rows[static_cast<std::size_t>(e + 2)];
    return std::to_string(e + 3) + ":" + std::to_string(row.find("\"alpha\": ") + 10) +
           ": /nrtl/pairs/" + std::to_string(e) + "/alpha: ";
  };
  std::vector<std::string> expected;
  for (int k = 1; k < n; ++k) {
    const std::string a = "C" + std::to_string(k);
    const std::string b = "C" + std::to_string(k + 1);
    expected.push_back(at(2 * k - 1) + "pair (" + a + ", " + b + ") gives alpha 0.2 and pair (" +
                       b + ", " + a +
                       ") gives 0.25: VORAX_GM15 keeps 0.2 on both sides (the side whose first "
                       "component comes first in the list) and warns");
  }
  expected.insert(expected.begin() + 1,
                  at(60) +
                      "alpha 0.3 of pair (C1, C3) is within the symmetry tolerance of 0.3, which "
                      "VORAX_GM15 counts as not given: it replaces it with 0.2, the value of pair "
                      "(C3, C1)");

  const Result json = vorax({"run", "--json", p.path});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  EXPECT_EQ(doc["notes_total"], 31);
  EXPECT_EQ(doc["notes"].get<std::vector<std::string>>(), expected);

  // The text report lists 5 notes, --full the 21 kept whole; each says where the rest are.
  EXPECT_NE(
      vorax({"run", p.path})
          .out.find("\n  ... and 26 more notes (--full shows 21 of them, --json every one)\n"),
      std::string::npos);
  EXPECT_NE(vorax({"run", "--full", p.path})
                .out.find("\n  ... and 10 more notes (--json shows every one)\n"),
            std::string::npos);

  // check prints the first 20 of each kind and counts the rest; its JSON holds every note, the
  // first ones as it prints them.
  const Result check = vorax({"check", p.path});
  ASSERT_EQ(check.status, 0) << check.err;
  const std::vector<std::string> printed = lines(check.out);
  ASSERT_EQ(printed.size(), 1U + 21U + 1U) << check.out;
  EXPECT_EQ(printed.back(), "... and 10 more notes");
  const Json checked = Json::parse(vorax({"check", "--json", p.path}).out);
  EXPECT_EQ(checked["notes_not_shown"], 0);
  ASSERT_EQ(checked["notes"].size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Json& note = checked["notes"][k];
    const std::string line =
        std::to_string(note["line"].get<int>()) + ":" + std::to_string(note["column"].get<int>()) +
        ": " + note["pointer"].get<std::string>() + ": " + note["message"].get<std::string>();
    EXPECT_EQ(line, expected[k]);
    if (k < 21) {
      EXPECT_EQ(printed[k + 1], "note: " + p.path + ":" + line);
    }
  }
}

TEST(Report, EveryNoteOnAnEntryIsInTheJson) {
  // The 30 Wilson entries of 6 components, one a line, each giving a and tlower but no tupper:
  // 30 notes of one kind, each at the entry's tlower, where the text lists 20. tupper is then 0,
  // and the upper check of ln A is made at tupper + 10 = 10 K.
  std::vector<std::string> rows = {
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}, {\"id\": \"C\"}, {\"id\": \"D\"}, "
      "{\"id\": \"E\"}, {\"id\": \"F\"}],",
      "\"wilson\": {\"pairs\": ["};
  for (char i = 'A'; i <= 'F'; ++i) {
    for (char j = 'A'; j <= 'F'; ++j) {
      if (i != j) {
        rows.push_back(std::string("{\"pair\": [\"") + i + "\", \"" + j +
                       "\"], \"a\": 0.5, \"tlower\": 300},");
      }
    }
  }
  rows.back().pop_back();
  rows.push_back("]}}");
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  const TempProblem p(text);
  std::vector<std::string> expected;
  for (int e = 0; e < 30; ++e) {
    const std::string& row = rows[static_cast<std::size_t>(e + 2)];
    expected.push_back(std::to_string(e + 3) + ":" + std::to_string(row.find("\"tlower\": ") + 11) +
                       ": /wilson/pairs/" + std::to_string(e) +
                       "/tlower: tlower is given without tupper: VORAX_GM03I takes tupper as 0 "
                       "and makes the upper check of ln A at 10 K (tupper + 10)");
  }
  const Result json = vorax({"run", "--json", p.path});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["notes"].get<std::vector<std::string>>(), expected);
  const Result check = vorax({"check", p.path});
  const std::vector<std::string> printed = lines(check.out);
  ASSERT_EQ(printed.size(), 1U + 20U + 1U) << check.out;
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(printed[k + 1], "note: " + p.path + ":" + expected[k]);
  }
  EXPECT_EQ(printed.back(), "... and 10 more notes");
}

TEST(Report, ManyWarningsAreListedWholeAndInOrder) {
  // A chain of 1200 components, each pair (Ck, Ck+1) given alpha 0.2 and (Ck+1, Ck) 0.25: a
  // conflict and a warning for each, written in bands of service calls. The JSON document lists
  // them in the order the full text report does, one per pair.
  constexpr int n = 1200;
  std::string text = "{\"components\": [";
  for (int k = 1; k <= n; ++k) {
    text += (k > 1 ? ", " : "") + std::string("{\"id\": \"C") + std::to_string(k) + "\"}";
  }
  text += "], \"nrtl\": {\"pairs\": [";
  for (int k = 1; k < n; ++k) {
    const std::string a = "\"C" + std::to_string(k) + "\"";
    const std::string b = "\"C" + std::to_string(k + 1) + "\"";
    text += (k > 1 ? ", " : "") + std::string("{\"pair\": [") + a + ", " + b +
            "], \"alpha\": 0.2}, {\"pair\": [" + b + ", " + a + "], \"alpha\": 0.25}";
  }
  const TempProblem p(text + "]}}");
  const Result json = vorax({"run", "--json", p.path});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  const Json& warnings = doc["routines"][0]["warnings"];
  ASSERT_EQ(warnings.size(), static_cast<std::size_t>(n - 1));
  std::vector<std::string> listed;
  std::vector<int> pairs(n, 0);
  for (const Json& w : warnings) {
    for (const Json& record : w["records"]) listed.push_back(record);
    const int row = w["cell"]["row"];
    const int column = w["cell"]["column"];
    EXPECT_EQ(std::abs(row - column), 1) << w.dump();
    ++pairs[std::min(row, column)];
  }
  for (int k = 0; k + 1 < n; ++k) EXPECT_EQ(pairs[k], 1) << "pair " << k;
  const Result full = vorax({"run", "--full", p.path});
  ASSERT_EQ(full.status, 0) << full.err;
  std::vector<std::string> shown;
  for (const std::string& line : lines(full.out)) {
    if (line.find("BINARY PARAMETERS FOR COMPONENTS") != std::string::npos ||
        line.find("NOT SYMMETRIC") != std::string::npos) {
      shown.push_back(line);
    }
  }
  ASSERT_EQ(shown.size(), 2 * static_cast<std::size_t>(n - 1));
  for (std::size_t k = 0; k < listed.size() && k < shown.size(); ++k) {
    // The report shows a record without the blanks the buffer ends in.
    const std::string& r = listed[k];
    ASSERT_EQ(r.substr(0, r.find_last_not_of(' ') + 1), shown[k]) << "record " << k;
  }
}

TEST(Report, GroupFractionsAreShownOnceNamingTheRoutines) {
  const Result r = vorax({"run", "cli/tests/problems/group_exponent.json"});
  EXPECT_NE(
      r.out.find("(the table below is written alike by VORAX_GM13G, VORAX_GM13L and VORAX_GM11VT)\n"
                 "group fraction, data set 1\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\ngroup fraction, data set 1: the same as under VORAX_GM13G\n"),
            std::string::npos);
  std::size_t tables = 0;
  for (const std::string& line : lines(r.out)) tables += line == "group fraction, data set 1";
  EXPECT_EQ(tables, 1U);
}

}  // namespace

// Every character of a name reads back from the JSON document: those that need an escape
// (a quote, a backslash, control characters) wherever they stand in a long name, and the
// characters beyond ASCII as they were.
TEST(Report, JsonReadsBackEveryCharacterOfAName) {
  const Scratch scratch;
  for (const std::string& title : std::vector<std::string>{
           "",
           "a title of more than eight characters, and none to escape",
           "\"quoted\" at the start",
           "12345678\\ a backslash after eight characters",
           "1234567\x1f a control character at the eighth",
           "a bell \x07, a tab \t, a line break \n and a delete \x7f",
           "beyond ASCII: \xc3\xbc, \xe2\x88\x91 and the last character quoted\"",
       }) {
    const std::string file =
        scratch.write("title.json", problemText(1, "\"title\": " + Json(title).dump()));
    const Result r = vorax({"run", "--json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["problem"]["title"], title);
  }
}

// A name from outside (a title, a group's name, a file's or folder's name, a routine's name on the
// command line) is shown in the text, never acted on by the terminal: a control character, a C1
// or bidirectional control and a byte outside UTF-8 in one escaped form, in the report, in
// check's line and in the messages; the JSON document keeps the true string.
TEST(Report, TextShowsWhatANameHoldsEscapedAndJsonKeepsIt) {
  struct Case {
    std::string raw;
    std::string shown;
    bool text;  // valid UTF-8, so a JSON string may hold it
    bool path;  // a file name and the command line may hold it
  };
  const std::vector<Case> cases = {
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", true, true},  // sets the window's title
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H", true, true},        // clears the screen
      {std::string("nul\0end", 7), "nul\\x00end", true, false},
      {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn", true, true},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009b2J", true, true},  // U+009B, a C1 control
      {"rtl\xe2\x80\xae"
       "txt",
       "rtl\\u202etxt", true, true},           // U+202E turns text around
      {"byte\xff", "byte\\xff", false, true},  // no part of UTF-8
      {"\xc3\xbc"
       "ber",
       "\xc3\xbc"
       "ber",
       true, true},  // a letter, kept
  };
  const Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto absent = [&](const std::string& output) {
      if (c.raw != c.shown) {
        EXPECT_EQ(output.find(c.raw), std::string::npos) << output;
      }
    };
    const auto problem = [&](const std::string& title, const std::string& group) {
      const std::string g = Json(group).dump();
      return "{" + (title.empty() ? "" : "\"title\": " + Json(title).dump() + ", ") +
             "\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"routines\": [\"GM13G\", "
             "\"GM15\"], "
             "\"nrtl\": {\"pairs\": [{\"pair\": [\"A\", \"B\"], \"alpha\": 0.3}, "
             "{\"pair\": [\"B\", \"A\"], \"alpha\": 0.2}]}, "
             "\"unifac\": {\"groups\": [{\"name\": " +
             g +
             ", \"R\": 2, \"Q\": 1}, {\"name\": \"G2\", \"R\": 1, \"Q\": 0.5}], "
             "\"components\": [{\"component\": \"A\", \"groups\": {" +
             g + ": 1}}, {\"component\": \"B\", \"groups\": {\"G2\": 2}}]}}";
    };
    if (c.text) {
      // The title and a group: the report's first lines and the group's column.
      const std::string file = scratch.write("named.json", problem(c.raw, c.raw));
      const Result r = vorax({"run", file});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.rfind("problem: " + c.shown + "\n", 0), 0U) << r.out;
      EXPECT_NE(r.out.find("\ndata sets: 1; functional groups: " + c.shown + " G2\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("\n  component \\ group  " + c.shown + " "), std::string::npos) << r.out;
      absent(r.out);
      const Json doc = Json::parse(vorax({"run", "--json", file}).out);
      EXPECT_EQ(doc["problem"]["title"], c.raw);
      EXPECT_EQ(doc["groups"][0], c.raw);
    }
    if (c.path) {
      // The file's name, where there is no title, and in check's line.
      const std::string file = scratch.write(c.raw + ".json", problem("", "G1"));
      const Result r = vorax({"run", file});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.rfind("problem: " + scratch.path(c.shown) + ".json\n", 0), 0U) << r.out;
      // The note about the file itself leaves its name out, as every such note does.
      EXPECT_NE(r.out.find("\n  1:"), std::string::npos) << r.out;
      absent(r.out);
      const Result check = vorax({"check", file});
      const std::string shown = scratch.path(c.shown) + ".json";
      EXPECT_EQ(
          lines(check.out).at(0),
          shown + ": valid: 2 components, 1 data set; routines to run: VORAX_GM13G VORAX_GM15");
      EXPECT_EQ(lines(check.out).at(1).rfind("note: " + shown + ":1:", 0), 0U) << check.out;
      absent(check.out);
      // A folder's name in the line that tells where the tables went, and in a message.
      const Result csv = vorax({"run", "--csv", scratch.path(c.raw), file});
      EXPECT_NE(csv.out.find("\ncsv: 10 tables and problem.json written to " +
                             scratch.path(c.shown) + "\n"),
                std::string::npos)
          << csv.out;
      absent(csv.out);
      const Result html = vorax({"run", "--html", scratch.path(c.raw + "/none/page.html"), file});
      EXPECT_EQ(html.status, 2);
      EXPECT_NE(html.err.find(scratch.path(c.shown + "/none/page.html")), std::string::npos)
          << html.err;
      absent(html.err);
      // A routine's name on the command line.
      const Result routine = vorax({"run", "--routine", c.raw, file});
      EXPECT_EQ(routine.status, 2);
      EXPECT_EQ(routine.err.rfind("vorax: --routine " + c.shown + ": no such routine", 0), 0U)
          << routine.err;
    }
  }
}
