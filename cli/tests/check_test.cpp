// `vorax check` and the reading of problem files: bad problems, inputs that are not problem
// files, problems of any size, located errors, notes and CSV tables in.
#include <algorithm>
#include <filesystem>

#include "support.hpp"

namespace {

// ---- Bad problem files: every fault named, nothing run, status 2 ---------------------------

// Each bad file cli/tests/bad/NAME.json has beside it NAME.expected: the exact lines `vorax
// check` prints for it, one message a line, in the order they are reported. A file too faulty
// to read on (a syntax error, a number beyond a 64-bit real) has the one message that ends the
// reading.
const std::string kBadDir = "cli/tests/bad";

TEST(BadProblems, EveryFaultIsNamedAndNothingRuns) {
  std::vector<std::string> inputs;
  std::vector<std::string> expectations;
  for (const auto& entry : std::filesystem::directory_iterator(kSource + "/" + kBadDir)) {
    const std::filesystem::path name = entry.path().filename();
    if (name.extension() == ".json") inputs.push_back(name.stem().string());
    if (name.extension() == ".expected") expectations.push_back(name.stem().string());
  }
  std::sort(inputs.begin(), inputs.end());
  std::sort(expectations.begin(), expectations.end());
  // Every bad file has its expectation, and every expectation its bad file.
  EXPECT_EQ(inputs, expectations);
  ASSERT_FALSE(inputs.empty());
  for (const std::string& name : inputs) {
    const std::string file = kBadDir + "/" + name + ".json";
    SCOPED_TRACE(file);
    const std::vector<std::string> messages =
        lines(readFile(kSource + "/" + kBadDir + "/" + name + ".expected"));
    ASSERT_FALSE(messages.empty());
    // A library that cannot load shows that nothing got as far as running: the problem is
    // refused first.
    for (const char* command : {"run", "check"}) {
      const Result r = command == std::string("run")
                           ? vorax({"run", "--library", "/nonexistent/libvorax.so", file})
                           : vorax({"check", file});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(lines(r.err), messages);
    }
  }
}

// ---- Input that is not a problem file, and inputs of any size -----------------------------

TEST(Input, WhatIsNotARegularFileIsNamedInOneLine) {
  const Scratch scratch;
  const std::string fifo = scratch.path("pipe.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = scratch.path("loop.json");
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"cli/tests", "cli/tests: is a directory, not a regular file"},
      {fifo, fifo + ": is a named pipe (FIFO), not a regular file; to read from a pipe, give - "
                    "and redirect standard input"},
      {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
      {"no/such.json", "no/such.json: cannot read the problem file: No such file or directory"},
      {loop, loop + ": cannot read the problem file: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"check", "run"}) {
      SCOPED_TRACE(std::string(command) + " " + c.file);
      const Result r = vorax({command, c.file});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.message + "\n");
    }
  }
}

TEST(Input, SizeLimitRefusesBeforeReadingAndCountsStandardInput) {
  const std::string example = "examples/alcohols_water.json";
  const Result file = vorax({"check", "--max-size", "1K", example});
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err.rfind(example + ": is ", 0), 0U) << file.err;
  EXPECT_NE(file.err.find(" KiB, more than the 1.0 KiB vorax reads (--max-size changes the "
                          "limit)\n"),
            std::string::npos)
      << file.err;
  const Result piped = vorax({"check", "--max-size", "1K", "-"}, kSource + "/" + example);
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err,
            "(standard input): is more than the 1.0 KiB vorax reads (--max-size changes the "
            "limit)\n");
  // Within the limit standard input is read like a file.
  const Result ok = vorax({"check", "-"}, kSource + "/" + example);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out.rfind("(standard input): valid: ", 0), 0U) << ok.out;
  const Result zeros = vorax({"check", "-"}, "/dev/zero");
  EXPECT_EQ(zeros.status, 2);
  EXPECT_EQ(zeros.err,
            "(standard input):1:1: not valid JSON: a NUL byte; a problem file is JSON "
            "text\n");
  EXPECT_EQ(vorax({"check", "--max-size", "1X", example}).status, 2);
}

TEST(Input, AByteOrderMarkIsSkippedAndColumnsCountAfterIt) {
  const Scratch scratch;
  const std::string text = "{\"components\": [{\"id\": \"A\"}], \"x\": 1}";
  const Result r = vorax({"check", scratch.write("bom.json", "\xEF\xBB\xBF" + text)});
  EXPECT_EQ(r.status, 2);
  // The value of "x" is byte 36 of the text after the mark.
  EXPECT_EQ(r.err.rfind(scratch.path("bom.json") + ":1:36: /x: unknown key \"x\"", 0), 0U) << r.err;
  const Result piped =
      vorax({"check", "-"}, scratch.write("ok.json", "\xEF\xBB\xBF{\"components\": []}"));
  EXPECT_EQ(piped.status, 0) << piped.err;
}

// ASCII text as UTF-16 or UTF-32 (`width` 2 or 4 bytes a character), little- or big-endian, with
// the byte-order mark U+FEFF first when `marked`.
std::string wideText(const std::string& ascii, int width, bool little, bool marked) {
  std::string out;
  const auto put = [&](unsigned code) {
    for (int k = 0; k < width; ++k) {
      out += static_cast<char>((code >> (8 * (little ? k : width - 1 - k))) & 0xff);
    }
  };
  if (marked) put(0xFEFF);
  for (unsigned char c : ascii) put(c);
  return out;
}

// UTF-16 and UTF-32 text is named by its encoding, by its byte-order mark or, unmarked, by the
// zero bytes of its first two characters, with the command that converts it; a NUL byte is
// refused wherever it stands, after the document too.
TEST(Input, WideUnicodeTextAndNulBytesAreNamed) {
  const Scratch scratch;
  const std::string text = "{\"components\": []}";  // 18 bytes
  const struct {
    int width;
    bool little;
    bool marked;
    std::string named;
  } encodings[] = {
      {2, true, true, "UTF-16LE text (by its byte-order mark)"},
      {2, false, true, "UTF-16BE text (by its byte-order mark)"},
      {4, true, true, "UTF-32LE text (by its byte-order mark)"},
      {4, false, true, "UTF-32BE text (by its byte-order mark)"},
      {2, true, false, "UTF-16LE text (by the zero bytes of its first characters)"},
      {2, false, false, "UTF-16BE text (by the zero bytes of its first characters)"},
      {4, true, false, "UTF-32LE text (by the zero bytes of its first characters)"},
      {4, false, false, "UTF-32BE text (by the zero bytes of its first characters)"},
  };
  for (const auto& e : encodings) {
    SCOPED_TRACE(e.named);
    const std::string file =
        scratch.write("wide.json", wideText(text + "\n", e.width, e.little, e.marked));
    const std::string name = e.named.substr(0, e.named.find(' '));
    const std::string message =
        ": is " + e.named + ", not UTF-8; convert it: iconv -f " + name + " -t UTF-8\n";
    const Result r = vorax({"check", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, file + message);
    EXPECT_EQ(vorax({"check", "-"}, file).err, "(standard input)" + message);
  }
  const struct {
    std::string bytes;
    std::string at;
  } nuls[] = {
      {text + std::string(1, '\0'), "1:19"},
      {text + "\n" + std::string(1, '\0'), "2:1"},
      {text + std::string("\0{\"x\": 1}", 9), "1:19"},
      {"{\"components\": [" + std::string(1, '\0') + "]}", "1:17"},
  };
  for (const auto& n : nuls) {
    SCOPED_TRACE(n.at);
    const std::string file = scratch.write("nul.json", n.bytes);
    const Result r = vorax({"check", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              file + ":" + n.at + ": not valid JSON: a NUL byte; a problem file is JSON text\n");
  }
}

TEST(Input, OneErrorPerCauseAndAFixedNumberShown) {
  const Scratch scratch;
  // Every reference to a component the file does not have is its own fault: fifty are shown.
  std::string pairs;
  for (int k = 0; k < 70; ++k) {
    pairs += std::string(k > 0 ? ", " : "") + "{\"pair\": [\"C1\", \"X" + std::to_string(k) +
             "\"], \"v1\": 1}";
  }
  const Result many =
      vorax({"check",
             scratch.write("many.json", problemText(2, "\"nrtl\": {\"pairs\": [" + pairs + "]}"))});
  EXPECT_EQ(many.status, 2);
  const auto shown = lines(many.err);
  ASSERT_EQ(shown.size(), 51U);
  EXPECT_EQ(shown.back(), "... and 20 more");
  // A component list that is refused is the one cause: its references are not reported.
  const Result refused = vorax({"check", scratch.write("refused.json",
                                                       "{\"components\": {\"id\": \"A\"}, "
                                                       "\"nrtl\": {\"pairs\": [{\"pair\": "
                                                       "[\"A\", \"B\"], \"v1\": 1}]}}")});
  EXPECT_EQ(lines(refused.err),
            std::vector<std::string>{scratch.path("refused.json") +
                                     ":1:16: /components: expected the list of components (a JSON "
                                     "array), found an object"});
  // So is an identifier refused for its own fault.
  const Result badId = vorax(
      {"check", scratch.write("bad_id.json",
                              "{\"components\": [{\"id\": \"TOO-LONG-ID\"}, {\"id\": \"B\"}], "
                              "\"nrtl\": {\"pairs\": [{\"pair\": [\"TOO-LONG-ID\", \"B\"]}]}}")});
  EXPECT_EQ(lines(badId.err).size(), 1U) << badId.err;
  // Control characters of the input are escaped, so one message stays one line.
  const Result control =
      vorax({"check", scratch.write("control.json", "{\"components\": [], \"a\\u0007\\nb\": 1}")});
  ASSERT_EQ(lines(control.err).size(), 1U) << control.err;
  EXPECT_NE(control.err.find("unknown key \"a\\x07\\nb\""), std::string::npos) << control.err;
}

TEST(Input, LayoutAndOrderOfTheFileDoNotMatter) {
  const Scratch scratch;
  // The sections before the components, the data sets and the host: read the same.
  const std::string inOrder =
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"datasets\": 2, \"host\": "
      "{\"missing_value_marker\": 7}, \"uniquac\": {\"components\": [{\"component\": \"B\", "
      "\"dataset\": 2, \"r\": null}], \"pairs\": [{\"pair\": [\"A\", \"B\"], \"a\": 1}]}}";
  const std::string reordered =
      "{\"uniquac\": {\"pairs\": [{\"pair\": [\"A\", \"B\"], \"a\": 1}],\n  \"components\": "
      "[{\"component\": \"B\", \"dataset\": 2, \"r\": null}]},\n \"host\": "
      "{\"missing_value_marker\": 7}, \"datasets\": 2,\n \"components\": [{\"id\": \"A\"},\n "
      "{\"id\": \"B\"}]}";
  const Result a = vorax({"run", "--json", scratch.write("a.json", inOrder)});
  const Result b = vorax({"run", "--json", scratch.write("b.json", reordered)});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // The same but for the file's name and the lines and columns its notes are at.
  auto same = [](const std::string& out) {
    Json j = Json::parse(out);
    j.erase("problem");
    for (Json& note : j["notes"]) {
      const std::string text = note.get<std::string>();
      note = text.substr(text.find(": /") + 2);
    }
    return j;
  };
  const Json ja = same(a.out);
  EXPECT_FALSE(ja["notes"].empty());
  EXPECT_EQ(ja, same(b.out));
  // Standard input, read once though the file needs two passes.
  const Result piped = vorax({"run", "--json", "-"}, scratch.path("b.json"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ja, same(piped.out));
}

TEST(Check, JsonGivesEachErrorWithPointerLineAndColumn) {
  const Result r = vorax({"check", "--json", "cli/tests/bad/misplaced.json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["valid"], false);
  ASSERT_GE(doc["errors"].size(), 2U);
  // "routines": ["GM15", "GM99"] on line 4: the second name's quote is in column 24.
  EXPECT_EQ(doc["errors"][0]["pointer"], "/routines/1");
  EXPECT_EQ(doc["errors"][0]["line"], 4);
  EXPECT_EQ(doc["errors"][0]["column"], 24);
  // {"pair": ["A", "B"], "dataset": 3, ...} on line 7, indented six: the 3 is in column 39.
  EXPECT_EQ(doc["errors"][1]["pointer"], "/nrtl/pairs/0/dataset");
  EXPECT_EQ(doc["errors"][1]["line"], 7);
  EXPECT_EQ(doc["errors"][1]["column"], 39);
  // A syntax error has a place by position only.
  const Json syntax =
      Json::parse(vorax({"check", "--json", "cli/tests/bad/syntax_error.json"}).out);
  EXPECT_EQ(syntax["errors"][0]["pointer"], nullptr);
  EXPECT_EQ(syntax["errors"][0]["line"], 4);
  EXPECT_EQ(syntax["errors"][0]["column"], 3);
  const Json valid =
      Json::parse(vorax({"check", "--json", "examples/wilson_ethanol_water.json"}).out);
  EXPECT_EQ(valid["valid"], true);
  EXPECT_EQ(valid["components"], 2);
  EXPECT_EQ(valid["errors"], Json::array());
  // A note found once the whole file is read has its line and column too: the alpha of
  // {"pair": ["WATER", "PROPANOL"], "v2": 823.5516, "alpha": 0.2937} on line 35, column 64.
  const Json noted = Json::parse(vorax({"check", "--json", "examples/alcohols_water.json"}).out);
  ASSERT_GE(noted["notes"].size(), 1U);
  EXPECT_EQ(noted["notes"][0]["pointer"], "/nrtl/pairs/3/alpha");
  EXPECT_EQ(noted["notes"][0]["line"], 35);
  EXPECT_EQ(noted["notes"][0]["column"], 64);
}

TEST(Check, NotesTellWhereTheLibrarysRulesWillSurprise) {
  const Scratch scratch;
  const std::string file = scratch.write(
      "notes.json",
      problemText(3,
                  "\"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"alpha\": 0.3}, "
                  "{\"pair\": [\"C2\", \"C1\"], \"alpha\": 0.45}, {\"pair\": [\"C1\", \"C3\"], "
                  "\"alpha\": 0.2}, {\"pair\": [\"C3\", \"C1\"], \"alpha\": 0.47}]}, "
                  "\"wilson\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"a\": 1, \"tlower\": "
                  "300}]}, \"uniquac\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"a\": 0}]}"));
  const Result r = vorax({"check", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines(r.out),
      (std::vector<std::string>{
          file + ": valid: 3 components, 1 data set; routines to run: VORAX_GM15 "
                 "VORAX_GM03I VORAX_GM07",
          "note: " + file +
              ":1:297: /wilson/pairs/0/tlower: tlower is given without tupper: VORAX_GM03I takes "
              "tupper as 0 and makes the upper check of ln A at 10 K (tupper + 10)",
          "note: " + file +
              ":1:111: /nrtl/pairs/0/alpha: alpha 0.3 of pair (C1, C2) is within the symmetry "
              "tolerance of 0.3, which VORAX_GM15 counts as not given: it replaces it with "
              "0.45, the value of pair (C2, C1)",
          "note: " + file +
              ":1:226: /nrtl/pairs/3/alpha: pair (C1, C3) gives alpha 0.2 and pair (C3, C1) "
              "gives 0.47: VORAX_GM15 keeps 0.2 on both sides (the side whose first "
              "component comes first in the list) and warns",
          "note: " + file +
              ":1:284: /wilson/pairs/0/a: component C2 gets no-interaction flag 1 from "
              "VORAX_GM03I although pair (C1, C2) has a non-zero coefficient: the flag "
              "looks only at the pairs in which C2 comes first, and none of those has one",
          "note: " + file +
              ":1:316: /uniquac: every pair coefficient (a, b, c, d, e) is zero or not given: "
              "VORAX_GM07 will warn that all binary parameters are zero"}));
}

// Each case: a problem's sections, and the one note `check` gives on them (empty: none).
struct NoteCase {
  const char* what;
  std::string sections;
  std::string note;
};

TEST(Check, NotesSayWhatTheModelsRulesWillDo) {
  const std::vector<NoteCase> cases = {
      // Wilson: a pair without a range is checked at 273.15 K (tlower 0 - 10 is not above 0)
      // and at 10 K (tupper 0 + 10).
      {"no range",
       R"("wilson": {"pairs": [{"pair": ["C1", "C2"], "a": 1, "b": -200},
                               {"pair": ["C2", "C1"], "a": 1, "tlower": 300, "tupper": 350}]})",
       "/wilson/pairs/0/a: neither tlower nor tupper is given: VORAX_GM03I takes both as 0 and "
       "checks ln A at 273.15 K (tlower - 10 is not above 0) and 10 K (tupper + 10)"},
      // A pair with no coefficient has ln A = 0 at any temperature.
      {"no range, no coefficient",
       R"("wilson": {"pairs": [{"pair": ["C1", "C2"], "a": 0},
                               {"pair": ["C2", "C1"], "a": 1, "tlower": 300, "tupper": 350}]})",
       "/wilson/pairs/1/a: component C1 gets no-interaction flag 1 from VORAX_GM03I although "
       "pair (C2, C1) has a non-zero coefficient: the flag looks only at the pairs in which C1 "
       "comes first, and none of those has one"},
      // UNIQUAC's flag looks at the pairs in which the component comes second.
      {"UNIQUAC flag",
       R"("uniquac": {"pairs": [{"pair": ["C1", "C2"], "b": 5}, {"pair": ["C2", "C1"], "b": 0}]})",
       "/uniquac/pairs/0/b: component C1 gets no-interaction flag 1 from VORAX_GM07 although "
       "pair (C1, C2) has a non-zero coefficient: the flag looks only at the pairs in which C1 "
       "comes second, and none of those has one"},
      // NRTL: the first side is given only farther than the tolerance from 0.3, so a NaN there
      // is not given; on the second side a NaN is given, and differs from 0.25.
      {"alpha NaN on the second side",
       R"("nrtl": {"pairs": [{"pair": ["C1", "C2"], "alpha": 0.25},
                             {"pair": ["C2", "C1"], "alpha": "NaN"}]})",
       "/nrtl/pairs/1/alpha: pair (C1, C2) gives alpha 0.25 and pair (C2, C1) gives NaN: "
       "VORAX_GM15 keeps 0.25 on both sides (the side whose first component comes first in the "
       "list) and warns"},
      {"alpha NaN on the first side",
       R"("nrtl": {"pairs": [{"pair": ["C1", "C2"], "alpha": "NaN"},
                             {"pair": ["C2", "C1"], "alpha": 0.25}]})",
       "/nrtl/pairs/0/alpha: alpha NaN of pair (C1, C2) is not a number, which VORAX_GM15 "
       "counts as not given on the side whose first component comes first: it replaces it with "
       "0.25, the value of pair (C2, C1)"},
      // Value 4: a NaN is never 0, and never equal to itself.
      {"v4 NaN on both sides",
       R"("nrtl": {"pairs": [{"pair": ["C1", "C2"], "v4": "NaN"},
                             {"pair": ["C2", "C1"], "v4": "NaN"}]})",
       "/nrtl/pairs/1/v4: pair (C1, C2) gives v4 NaN and pair (C2, C1) gives NaN: VORAX_GM15 "
       "keeps NaN on both sides (the side whose first component comes first in the list) and "
       "warns"},
      // 0 and -0 are both not given: nothing to note.
      {"v4 0 and -0", R"("nrtl": {"pairs": [{"pair": ["C1", "C2"], "v4": 0.0},
                                            {"pair": ["C2", "C1"], "v4": -0.0}]})",
       ""},
  };
  for (const NoteCase& c : cases) {
    const Scratch scratch;
    const std::string file = scratch.write("notes.json", problemText(2, c.sections));
    const Result r = vorax({"check", file});
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    std::vector<std::string> notes;
    for (const std::string& line : lines(r.out)) {
      // "note: FILE:LINE:COLUMN: /pointer: what", kept from the pointer on.
      if (line.rfind("note: " + file + ":", 0) == 0)
        notes.push_back(line.substr(line.find(": /", 6 + file.size()) + 2));
    }
    EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note})
        << c.what;
  }
}

// ---- Pair entries from CSV tables --------------------------------------------------------------

TEST(Csv, ATableGivesTheSameRunAsTheJsonEntries) {
  // The bundled example in the data-bank layout, one row per unordered pair.
  EXPECT_EQ(runReport("examples/nrtl_alcohols_water_csv.json"),
            runReport("examples/nrtl_alcohols_water.json"));
  // The entry layout, one row per ordered pair with the keys of a pair entry, two data sets.
  const Scratch scratch;
  scratch.write("entries.csv",
                "i,j,dataset,v1,alpha\r\nA,B,,1.5,0.2\r\nB,A,2,-0.25,\"0.47\"\r\n\r\n");
  const std::string head =
      "{\"datasets\": 2, \"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"nrtl\": {";
  const Json fromCsv =
      runReport(scratch.write("csv.json", head + "\"pairs_csv\": \"entries.csv\"}}"));
  const Json fromJson = runReport(scratch.write(
      "json.json", head + "\"pairs\": [{\"pair\": [\"A\", \"B\"], \"v1\": 1.5, \"alpha\": 0.2}, "
                          "{\"pair\": [\"B\", \"A\"], \"dataset\": 2, \"v1\": -0.25, \"alpha\": "
                          "0.47}]}}"));
  EXPECT_EQ(fromCsv, fromJson);
  // A table that starts with a byte-order mark ("CSV UTF-8" of spreadsheets), named by a path
  // that goes down and back up within the problem's folder, is the same table.
  ASSERT_EQ(mkdir(scratch.path("sub").c_str(), 0700), 0);
  scratch.write("bom.csv",
                "\xEF\xBB\xBFi,j,dataset,v1,alpha\r\nA,B,,1.5,0.2\r\nB,A,2,-0.25,0.47\r\n");
  EXPECT_EQ(runReport(scratch.write("bom.json", head + "\"pairs_csv\": \"sub/../bom.csv\"}}")),
            fromJson);
  EXPECT_EQ(runReport(scratch.write("dot.json", head + "\"pairs_csv\": \"./sub/./../bom.csv\"}}")),
            fromJson);
}

TEST(Csv, NotesNameTheCellTheyAreAbout) {
  // Data-bank rows: a conflict noted at the cell of the side replaced, a value counted as not
  // given at its own cell, and a bound of the Wilson range given alone at its cell.
  const Scratch scratch;
  scratch.write("nrtl.csv",
                "i,j,v2_ij,alpha_ij,alpha_ji\n"
                "C1,C2,1.5,0.2,0.47\n"
                "\"C1\",C3,-2,0.3,0.45\n");
  scratch.write("wilson.csv", "i,j,a,tlower\nC2,C3,1,300\n");
  const Result r =
      vorax({"check",
             scratch.write("p.json", problemText(3,
                                                 "\"nrtl\": {\"pairs_csv\": \"nrtl.csv\"}, "
                                                 "\"wilson\": {\"pairs_csv\": \"wilson.csv\"}"))});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto notes = lines(r.out);
  auto noted = [&](const std::string& place, const std::string& about) {
    for (const std::string& n : notes) {
      if (n.rfind("note: " + scratch.path(place) + ": ", 0) == 0 &&
          n.find(about) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(noted("nrtl.csv:2:15", "gives alpha 0.2 and pair (C2, C1) gives 0.47")) << r.out;
  EXPECT_TRUE(noted("nrtl.csv:3:12", "alpha 0.3 of pair (C1, C3)")) << r.out;
  EXPECT_TRUE(noted("wilson.csv:2:9", "tlower")) << r.out;
}

TEST(Csv, BadTablesGetLocatedErrors) {
  const Scratch scratch;
  const std::string head = "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"nrtl\": {";
  const struct {
    std::string table;
    std::string extra;  // more of the nrtl section
    std::string message;
  } cases[] = {
      {"i;j;alpha\nA;B;0,2\n", "",
       ":1:1: the columns are separated by semicolons; vorax reads "
       "comma-separated tables (RFC 4180): separate them with commas "
       "and write decimal points, not commas"},
      {"i,j,alpha\nA,B,0,2\n", "",
       ":2:7: the row has 4 fields and the header 3; is a decimal comma splitting a number? "
       "write 0.3, not 0,3 (or quote text that holds a comma)"},
      {"i,j,alpha\nA,B,\"0,2\"\n", "",
       ":2:5: \"0,2\" is not a number; write the decimal point as '.', not ','"},
      {"i,j,alfa\n", "",
       ":1:5: unknown column \"alfa\"; the columns are i, j, dataset, v1, v2, "
       "alpha, v4, v5, v6, v7, v8, source, notes (or, one row per unordered "
       "pair, each value name with _ij and _ji)"},
      {"i,j,v1\nA,C,1\n", "", ":2:3: unknown component \"C\"; the components are \"A\", \"B\""},
      {"i,j,v1\nA,B,\"1\n", "", ":2:5: a quoted field is not closed (a double quote is missing)"},
      {"i,j,v1\nA,B,1e999\n", "", ":2:5: \"1e999\" is beyond the range of a 64-bit real"},
      // A value named by two columns: one of them would not be read.
      {"i,j,alpha,alpha\n", "",
       ":1:11: the columns \"alpha\" and \"alpha\" both give alpha; keep one of them"},
      {"i,j,alpha_ij,alpha_ji,alpha\n", "",
       ":1:23: the columns \"alpha_ij\" and \"alpha\" both give alpha of pair (i, j); keep one of "
       "them"},
      {"i,j,alpha,v2_ji,alpha_ji\n", "",
       ":1:17: the columns \"alpha\" and \"alpha_ji\" both give alpha of pair (j, i); keep one of "
       "them"},
      {"i,j,v2_ij, v2_ij\n", "",
       ":1:11: the columns \"v2_ij\" and \"v2_ij\" both give v2 of pair (i, j); keep one of them"},
      // The mark a table may begin with is skipped; a second one is named.
      {"\xEF\xBB\xBF\xEF\xBB\xBFi,j\n", "",
       ":1:1: unknown column \"\xEF\xBB\xBFi\" (it holds a byte-order mark, U+FEFF); the columns "
       "are i, j, dataset, v1, v2, alpha, v4, v5, v6, v7, v8, source, notes (or, one row per "
       "unordered pair, each value name with _ij and _ji)"},
      {"i,j,i\n", "",
       ":1:5: the columns \"i\" and \"i\" both give the pair's first component; keep one of them"},
      {"i,j,v1\nA,B,1\n", "\"pairs\": [{\"pair\": [\"A\", \"B\"], \"v2\": 1}], ",
       ":2:1: pair (A, B) of the NRTL parameters is given twice for data set 1 (also at "
       "/nrtl/pairs/0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    scratch.write("t.csv", c.table);
    const Result r =
        vorax({"check", scratch.write("p.json", head + c.extra + "\"pairs_csv\": \"t.csv\"}}")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, scratch.path("t.csv") + c.message + "\n");
  }
  // The table is opened as the problem file is: a directory is refused, a missing one named.
  const Result dir = vorax({"check", scratch.write("d.json",
                                                   "{\"components\": [], \"nrtl\": "
                                                   "{\"pairs_csv\": \".\"}}")});
  EXPECT_EQ(dir.err, scratch.path(".") + ": is a directory, not a regular file\n");
  // A table lies beside the problem file or below its directory, never elsewhere.
  mkdir(scratch.path("sub").c_str(), 0700);
  for (const std::string elsewhere : {"/etc/hostname", "../t.csv", "sub/../../t.csv"}) {
    const Result away = vorax({"check", scratch.write("e.json",
                                                      "{\"components\": [], \"nrtl\": "
                                                      "{\"pairs_csv\": \"" +
                                                          elsewhere + "\"}}")});
    EXPECT_EQ(away.status, 2) << elsewhere;
    EXPECT_NE(away.err.find(": /nrtl/pairs_csv: the CSV table"), std::string::npos) << away.err;
  }
  const Result missing = vorax({"check", scratch.write("m.json",
                                                       "{\"components\": [], \"nrtl\": "
                                                       "{\"pairs_csv\": \"no.csv\"}}")});
  EXPECT_EQ(missing.err,
            scratch.path("no.csv") + ": cannot read the CSV table: No such file or directory\n");
}

TEST(Input, OutOfMemoryIsStatusTwoWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  const Scratch scratch;
  // 50 components and 2000 data sets: 8 values for each of 2500 pairs in each data set, 320 MB
  // of NRTL parameters, under a limit of 256 MiB of address space.
  const std::string big = "{\"datasets\": 2000, " + problemText(50, "").substr(1);
  const std::string reading = scratch.write(
      "reading.json", big.substr(0, big.size() - 1) +
                          ", \"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"v1\": 1}]}}");
  const std::string running =
      scratch.write("running.json", big.substr(0, big.size() - 1) + ", \"routines\": [\"GM15\"]}");
  const std::uint64_t limit = 256u << 20;
  // --max-memory lifts the estimate that would refuse them before, to reach the allocation.
  const Result read = vorax({"check", "--max-memory", "1T", reading}, "/dev/null", limit);
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.err, reading +
                          ": out of memory while reading the problem file; it needs more memory "
                          "than this process may use\n");
  for (const char* mode : {"--json", "--guarded"}) {
    SCOPED_TRACE(mode);
    const Result run = vorax({"run", "--max-memory", "1T", mode, running}, "/dev/null", limit);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vorax: out of memory: this problem needs more memory than this process may use\n");
  }
#endif
}

}  // namespace
