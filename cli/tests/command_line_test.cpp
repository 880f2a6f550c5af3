// The command line itself: options, usage errors, exit statuses, the library and routines it
// loads.
#include "support.hpp"

namespace {

// ---- The command line ------------------------------------------------------------------------

TEST(CommandLine, MissingProblemFile) {
  // The path names a file that does not exist, so the run ends with status 2. The statuses in
  // these tests are 0 for a finished run, 1 for what --strict objects to and 2 for a run that
  // could not start.
  const Result r = vorax({"run", "no/such/problem.json"});
  EXPECT_EQ(r.status, 2);
  // The whole message is compared. It opens with the problem file's path, where the library errors
  // below open with "vorax: ".
  EXPECT_EQ(r.err,
            "no/such/problem.json: cannot read the problem file: No such file or directory\n");
}

// Loading can fail in two steps, opening the library and then finding a routine in it. Either
// failure gives status 2 and leaves standard output empty, so a script reading it never gets half
// a report.
TEST(CommandLine, MissingLibraryOrRoutine) {
  const Result missing =
      vorax({"run", "--library", "/nonexistent/libvorax.so", "examples/nrtl_alcohols_water.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  // rfind with position 0 can match only at the start, so this is a prefix test. The reason after
  // the last colon is left open, and the full text is printed if the test fails.
  EXPECT_EQ(missing.err.rfind("vorax: cannot load the vorax library /nonexistent/libvorax.so: ", 0),
            0U)
      << missing.err;
  // The reference host loads, but exports no routine.
  const Result noRoutine =
      vorax({"run", "--library", VORAX_CLI_REFHOST, "examples/nrtl_alcohols_water.json"});
  EXPECT_EQ(noRoutine.status, 2);
  EXPECT_EQ(noRoutine.out, "");
  EXPECT_EQ(noRoutine.err, std::string("vorax: the vorax library ") + VORAX_CLI_REFHOST +
                               " has no routine VORAX_GM15\n");
}

// Three runs of the same rogue library: the plain report lists the stray writes and still ends
// with status 0, --strict turns them into status 1, and --json gives them as data.
TEST(CommandLine, WritesOutsideWhatARoutineOwnsAreReported) {
  const Result r = vorax({"run", "--library", VORAX_CLI_ROGUE, "--routine", "GM15", "--routine",
                          "GM03I", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nunexpected changes (cells this routine does not write):\n"
                       "  HOST_ICON, cell 11: 99 <- 4\n"),
            std::string::npos)
      << r.out;
  // Changed cells come under two headings, and a cell must land under the right one: this one is
  // an ordinary change, while HOST_ICON above is one the routine had no business making.
  EXPECT_NE(r.out.find("\nother cells changed:\n"
                       "  coefficient order, pair (ETHANOL, ETHANOL), data set 1: 1 <- 0\n"),
            std::string::npos)
      << r.out;
  // Only GM15 runs here. Its write to HOST_ICON is enough for status 1, with no printed warning
  // needed.
  const Result strict = vorax({"run", "--strict", "--library", VORAX_CLI_ROGUE, "--routine", "GM15",
                               "examples/alcohols_water.json"});
  EXPECT_EQ(strict.status, 1);
  const Json doc = Json::parse(vorax({"run", "--json", "--library", VORAX_CLI_ROGUE, "--routine",
                                      "GM15", "examples/alcohols_water.json"})
                                   .out);
  EXPECT_EQ(doc["unexpected_changes"], 1);
  EXPECT_EQ(doc["routines"][0]["changes"][0]["area"], "HOST_ICON");
  EXPECT_EQ(doc["routines"][0]["changes"][0]["expected"], false);
}

// The array of a routine run later, changed by a routine that does not use it after one that
// did not either: each routine's check of it starts from what the one before left.
TEST(CommandLine, AWriteIntoAnArrayOfALaterRoutineIsReported) {
  // The order of the --routine options matters: GM03I does the stray write and GM07, whose array
  // is hit, has to come after it.
  const Result r = vorax({"run", "--library", VORAX_CLI_ROGUE, "--routine", "GM15", "--routine",
                          "GM03I", "--routine", "GM07", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t wilson = r.out.find("\n== VORAX_GM03I");
  const std::size_t uniquac = r.out.find("\n== VORAX_GM07");
  // The checks below depend on this position. With npos the substr would run to the end of the
  // report and the last find would search nothing, so it would pass without testing anything.
  ASSERT_NE(uniquac, std::string::npos) << r.out;
  const std::string told =
      "\nunexpected changes (cells this routine does not write):\n"
      "  coefficient order (slot 667): cells of an array this routine does not use (not copied "
      "before it ran, so which cells and what they held is not known)\n";
  // The search is confined to the text between the two headings, which proves that the write is
  // reported under GM03I, the routine that made it.
  EXPECT_NE(r.out.substr(wilson, uniquac - wilson).find(told), std::string::npos) << r.out;
  // Searching from the UNIQUAC heading on shows that GM07 is not blamed for a change that was
  // there before it ran.
  EXPECT_EQ(r.out.find(told, uniquac), std::string::npos) << r.out;
  // The stand-in's NRTL set-up writes only a host control cell, its UNIQUAC set-up nothing.
  EXPECT_NE(r.out.find("run: 3 routines, 0 warnings printed, 2 cells changed, 2 unexpected "
                       "changes\n"),
            std::string::npos)
      << r.out;
}

TEST(CommandLine, HelpAndVersion) {
  // Help must win over the check for required arguments: "run" alone is status 2 for want of a
  // problem file, but "run --help" is status 0.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"run", "--help"}, {"check", "--help"}, {"demo", "--help"}}) {
    const Result r = vorax(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
  }
  for (const char* flag : {"--version", "-v", "-V"}) {
    const Result v = vorax({flag});
    EXPECT_EQ(v.status, 0) << flag;
    EXPECT_EQ(v.out, std::string("vorax ") + VORAX_VERSION + "\n") << flag;
  }
}

TEST(CommandLine, BadUsageIsStatus2) {
  // These four check the status only; the wording of such errors is compared in
  // UnknownWordsAreNamedWithTheValidOnes below.
  EXPECT_EQ(vorax({}).status, 2);
  EXPECT_EQ(vorax({"frobnicate"}).status, 2);
  EXPECT_EQ(vorax({"run"}).status, 2);
  EXPECT_EQ(vorax({"run", "--no-such-option", "examples/alcohols_water.json"}).status, 2);
  const Result r = vorax({"run", "--routine", "GM99", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 2);
  // The routine is echoed as it was typed, without the VORAX_ prefix. The comparison stops after
  // the first valid name, so the rest of the list may change without breaking this test.
  EXPECT_EQ(r.err.rfind("vorax: --routine GM99: no such routine; the routines are VORAX_GM15, ", 0),
            0U)
      << r.err;
}

// The NRTL example prints one warning, so it gives 0 without --strict and 1 with it. The UNIFAC
// example stays at 0 under --strict, which shows that the option alone does not raise the status.
TEST(CommandLine, StrictMakesPrintedWarningsStatus1) {
  EXPECT_EQ(vorax({"run", "examples/nrtl_alcohols_water.json"}).status, 0);
  EXPECT_EQ(vorax({"run", "--strict", "examples/nrtl_alcohols_water.json"}).status, 1);
  EXPECT_EQ(vorax({"run", "--strict", "examples/unifac_water_ethanol_alkanes.json"}).status, 0);
}

TEST(CommandLine, RoutineOptionChoosesWhatRuns) {
  // One routine is given by its short name and the other by its full name; both forms must be
  // accepted.
  const Result r = vorax(
      {"run", "--routine", "GM03I", "--routine", "VORAX_GM07", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("== VORAX_GM15"), std::string::npos);
  const auto wilson = r.out.find("== VORAX_GM03I: Wilson set-up ==");
  const auto uniquac = r.out.find("== VORAX_GM07: UNIQUAC set-up ==");
  // Both headings must be found before their positions are compared: npos is the largest size_t,
  // so a missing UNIQUAC heading would still satisfy the less-than below.
  ASSERT_NE(wilson, std::string::npos);
  ASSERT_NE(uniquac, std::string::npos);
  EXPECT_LT(wilson, uniquac);
}

TEST(CommandLine, TraceFileTakesTheTraceLines) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal. It also creates the file, so vorax is given one that already exists.
  char name[] = "/tmp/vorax_cli_trace_XXXXXX";
  close(mkstemp(name));
  const Result r = vorax({"run", "--trace", name, "examples/water_hydrocarbons_tau.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("trace, unit 6: 20 lines written to ") + name + "\n"),
            std::string::npos);
  // The file holds exactly the trace lines the report shows without --trace.
  std::vector<std::string> shown;
  for (const std::string& line :
       lines(vorax({"run", "examples/water_hydrocarbons_tau.json"}).out)) {
    if (line.rfind("      TAUIJ FOR (", 0) == 0) shown.push_back(line);
  }
  // Without this count, an empty file and a report with no matching lines would compare equal
  // below.
  EXPECT_EQ(shown.size(), 20U);
  EXPECT_EQ(lines(readFile(name)), shown);
  // With --trace the lines move to the file; they are not shown in both places.
  EXPECT_EQ(r.out.find("TAUIJ FOR ("), std::string::npos);
  unlink(name);
}

TEST(CommandLine, JsonListsWarningsWithTheirGateValues) {
  const Result r = vorax({"run", "--json", "examples/nrtl_alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["vorax"], VORAX_VERSION);
  EXPECT_EQ(doc["warnings_printed"], 1);
  EXPECT_EQ(doc["unexpected_changes"], 0);
  const Json& warning = doc["routines"][0]["warnings"][0];
  // The trailing blanks are part of the name and must come through untrimmed.
  EXPECT_EQ(warning["name"], "GM15            ");
  EXPECT_EQ(warning["class"], 2);
  EXPECT_EQ(warning["number"], 1);
  EXPECT_EQ(warning["level"], 4);
  EXPECT_EQ(warning["p8"], 2);
  ASSERT_EQ(warning["records"].size(), 2U);
  // The string is taken out first because size() on a JSON string value is 1, not its length.
  EXPECT_EQ(warning["records"][0].get<std::string>().size(), 80U);
  // The reconciled cells are in the tables, with what they held before; the change list holds
  // only cells no table shows.
  std::size_t reconciled = 0;
  for (const Json& c : doc["routines"][0]["tables"][0]["cells"]) reconciled += c.contains("before");
  EXPECT_EQ(reconciled, 2U);
  EXPECT_TRUE(doc["routines"][0]["changes"].empty());
}

TEST(CommandLine, GateAnswerZeroPrintsNothingButChangesTheSame) {
  // The same problem with a gate that declines: the warning is not printed, the tables hold the
  // same values.
  char name[] = "/tmp/vorax_cli_gate_XXXXXX.json";
  // The 5 is the length of ".json", which mkstemps leaves alone while it replaces the X's before
  // it.
  const int fd = mkstemps(name, 5);
  std::string text = readFile(kSource + "/examples/nrtl_alcohols_water.json");
  // Replacing zero characters inserts the host section just ahead of the "components" key, so the
  // rest of the problem stays identical to the example.
  text.replace(text.find("\"components\""), 0, "\"host\": {\"gate_answers\": 0},\n  ");
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  // --strict is given here so that status 0 also proves that a declined warning does not count as
  // a printed one.
  const Result declined = vorax({"run", "--strict", name});
  const Result agreed = vorax({"run", "examples/nrtl_alcohols_water.json"});
  unlink(name);
  EXPECT_EQ(declined.status, 0) << declined.err;
  EXPECT_NE(declined.out.find("gate answered 0, not printed"), std::string::npos);
  EXPECT_EQ(declined.out.find("NOT SYMMETRIC"), std::string::npos);
  // Cutting at the NRTL heading drops the start of the report, where the two runs differ, and
  // compares all that follows.
  const auto tables = [](const std::string& out) { return out.substr(out.find("\nNRTL")); };
  EXPECT_EQ(tables(declined.out), tables(agreed.out));
}

// ---- Command-line words, check --json and notes ---------------------------------------------

TEST(CommandLine, UnknownWordsAreNamedWithTheValidOnes) {
  // Each case pairs the words after the program name with the complete standard error text, final
  // newline included. Errors found within a subcommand open with its name, as in "vorax run:".
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frobnicate"},
       "vorax: unknown subcommand \"frobnicate\"; the subcommands are run, check and demo (vorax "
       "--help tells more)\n"},
      {{}, "vorax: a subcommand is required: run, check or demo (vorax --help tells more)\n"},
      {{"check", "--frob", "examples/alcohols_water.json"},
       "vorax check: unknown option --frob; the options are --help, --max-size, --max-memory, "
       "--json\n"},
      {{"--frob"},
       "vorax: unknown option --frob; before a subcommand vorax takes --help (-h) and --version "
       "(-v, -V); the subcommands are run, check and demo\n"},
      // What the option parser finds wrong is said like every other message, with the range.
      {{"run", "--digits", "abc", "examples/alcohols_water.json"},
       "vorax run: --digits: expected a whole number from 1 to 17, not abc (vorax run --help "
       "tells more)\n"},
      {{"demo", "--digits", "18"},
       "vorax demo: --digits: expected a whole number from 1 to 17, not 18 (vorax demo --help "
       "tells more)\n"},
      {{"check"},
       "vorax check: the problem file is missing: vorax check PROBLEM (vorax check "
       "--help tells more)\n"},
      {{"run", "--trace"},
       "vorax run: --trace: 1 required FILE missing (vorax run --help tells more)\n"},
      {{"check", "--max-size", "1X", "examples/alcohols_water.json"},
       "vorax check: --max-size: expected a size such as 1G, 500M or 4096 (bytes), not 1X "
       "(vorax check --help tells more)\n"},
      // An output named by an empty path, which would write nothing.
      {{"run", "--html", "", "examples/alcohols_water.json"},
       "vorax run: --html: the path is empty; name the file to write, or leave the option out "
       "(vorax run --help tells more)\n"},
      {{"run", "--trace", "", "examples/alcohols_water.json"},
       "vorax run: --trace: the path is empty; name the file to write, or leave the option out "
       "(vorax run --help tells more)\n"},
      {{"demo", "--csv", ""},
       "vorax demo: --csv: the path is empty; name the folder to write, or leave the option out "
       "(vorax demo --help tells more)\n"},
      {{"run", "--json=", "examples/alcohols_water.json"},
       "vorax run: --json=: the path is empty; name the file to write, or give --json alone for "
       "standard output\n"},
      // Two options that both say how numbers are shown.
      {{"run", "--digits", "3", "--exact", "examples/alcohols_water.json"},
       "vorax run: --digits and --exact both say how numbers are shown; give one of them\n"},
  };
  for (const auto& c : cases) {
    const Result r = vorax(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // An empty library path is refused as a usage error, with the "vorax run:" opening, and is not
  // taken as if the option had been left out.
  const Result emptyLibrary = vorax({"run", "--library", "", "examples/alcohols_water.json"});
  EXPECT_EQ(emptyLibrary.status, 2);
  EXPECT_EQ(emptyLibrary.out, "");
  EXPECT_EQ(emptyLibrary.err,
            "vorax run: --library: the path is empty; name the libvorax.so to load, or leave the "
            "option out (vorax run --help tells more)\n");
}

}  // namespace
