// `vorax run --html`: the page, in a real browser.
#include "support.hpp"

// Built only where the browser is there.
#ifdef VORAX_CHROMIUM

namespace {

// ---- The HTML page, in a real browser ------------------------------------------------------

// Loads a page in Chromium and checks, from what the page decoded, every grid cell's category
// against the run's JSON report; that the page loaded nothing; and takes a screenshot.
void checkPage(const std::vector<std::string>& run, const std::string& name) {
  const std::string page = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".html";
  std::vector<std::string> html = run;
  html.insert(html.begin() + 1, {"--html", page});
  const Result written = vorax(html);
  ASSERT_EQ(written.status, 0) << written.err;
  std::vector<std::string> json = run;
  json.insert(json.begin() + 1, "--json");
  const Json doc = Json::parse(vorax(json).out);

  const std::string text = readFile(page);
  // Nothing in the page names anything outside it.
  for (const char* outside : {"http:", "https:", "src=", "@import", "url("}) {
    EXPECT_EQ(text.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(text.find("Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);

  const Result dom = chromium({"--dump-dom", "file://" + page + "#verify"});
  ASSERT_EQ(dom.status, 0);
  const std::string open = "<pre id=\"vorax-verify\">";
  const auto start = dom.out.find(open);
  ASSERT_NE(start, std::string::npos) << "the page's script did not finish:\n"
                                      << dom.out.substr(0, 2000);
  const auto end = dom.out.find("</pre>", start);
  const Json seen =
      Json::parse(unescapeHtml(dom.out.substr(start + open.size(), end - start - open.size())));
  EXPECT_EQ(seen["resources"], 0);  // no request left the page
  EXPECT_EQ(seen["done"], true);

  // The grids of the page are the pair tables of the report, in order.
  std::size_t grid = 0;
  std::size_t cells = 0;
  for (const Json& routine : doc["routines"]) {
    for (const Json& table : routine["tables"]) {
      if (table["corner"] != "i \\ j") continue;
      ASSERT_LT(grid, seen["grids"].size());
      const Json& g = seen["grids"][grid++];
      EXPECT_EQ(g["routine"], routine["routine"]);
      EXPECT_EQ(g["title"], table["title"]);
      const std::string cats = g["cats"];
      const std::size_t n = table["rows"].size();
      ASSERT_EQ(cats.size(), n * n) << table["title"];
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          const Json& cell = table["rows"][i]["cells"][j];
          const std::string key = cell.is_null() ? "not-part" : cell["category"].get<std::string>();
          ASSERT_EQ(cats[i * n + j], key[0]) << table["title"] << ", cell " << i << ", " << j;
          ++cells;
        }
      }
    }
  }
  EXPECT_EQ(grid, seen["grids"].size());
  EXPECT_GT(cells, 0U);

  const std::string shot = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".png";
  unlink(shot.c_str());
  const Result screenshot =
      chromium({"--screenshot=" + shot, "--window-size=1200,1800", "file://" + page});
  EXPECT_EQ(screenshot.status, 0);
  EXPECT_EQ(readFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
}

TEST(Browser, DemoPageShowsTheCategoriesOfTheJsonReport) { checkPage({"demo"}, "demo"); }

TEST(Browser, HundredComponentPageShowsTheCategoriesOfTheJsonReport) {
  const TempProblem p(nrtlProblem(100));
  checkPage({"run", p.path}, "nrtl_100");
}

}  // namespace

#endif  // VORAX_CHROMIUM
