// `vorax run --html`: the page's own files, and the page in a real browser at 3, 100, 300 and
// 2000 components.
#include <cstdio>
#include <map>
#include <set>

#include "support.hpp"

namespace {

// ---- The page's files ----------------------------------------------------------------------

// The page's script reads as JavaScript. The browser tests run it too, but only where Chromium
// is; this needs only node.
TEST(PageFiles, ScriptParses) {
#ifndef VORAX_NODE
  GTEST_SKIP() << "node is not installed (scripts/bootstrap.sh installs Debian's nodejs): the "
                  "page's script is not parse-checked";
#else
  const std::string command =
      std::string(VORAX_NODE) + " --check '" + kSource + "/cli/report/page/report.js' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    said.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << said;
#endif
}

}  // namespace

// Built only where the browser is there.
#ifdef VORAX_CHROMIUM

#include <zlib.h>

namespace {

// ---- Problems at scale ---------------------------------------------------------------------

// A problem of n components for the page at scale, with what it holds counted as it is made.
// C1 is water; the others are hydrocarbons (formula C6H14). NRTL alpha on pairs spread over the
// grid by a fixed sequence: `conflicts` pairs given on both sides with different values (the
// first side, the one of the component listed first, is kept and the other overwritten),
// `fills` pairs given on one side only (the other side takes its value) and `equal` pairs given
// alike on both sides; every other alpha is not given. Water pairs: `defaults` components
// spread evenly over the list have selector value 250 and no tau values with water, so the
// routine lays its defaults into values 1 and 3 of both (water, k) and (k, water).
struct ScaleProblem {
  std::string text;
  int n = 0;
  int conflicts = 0;
  int fills = 0;
  int equal = 0;
  int defaults = 0;
};

ScaleProblem scaleProblem(int n, int conflicts, int fills, int equal, int defaults) {
  ScaleProblem p{"", n, conflicts, fills, equal, defaults};
  std::string& s = p.text;
  s = "{\"title\": \"" + std::to_string(n) +
      " components: conflicts, fills and defaults\", \"components\": [{\"id\": \"WATER\", "
      "\"formula\": \"H2O\"}";
  for (int k = 2; k <= n; ++k)
    s += ", {\"id\": \"C" + std::to_string(k) + "\", \"formula\": \"C6H14\"}";
  s += "], \"nrtl\": {\"pairs\": [";
  auto id = [](int k) { return k == 1 ? std::string("WATER") : "C" + std::to_string(k); };
  auto side = [&](int i, int j, const char* alpha) {
    if (s.back() != '[') s += ", ";
    s += "{\"pair\": [\"" + id(i) + "\", \"" + id(j) + "\"], \"alpha\": " + alpha + "}";
  };
  std::uint64_t state = 20261225;
  auto next = [&state, n] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n)) + 1;
  };
  std::set<std::pair<int, int>> used;
  for (int made = 0; made < conflicts + fills + equal;) {
    const int a = next();
    const int b = next();
    if (a == b || !used.insert({std::min(a, b), std::max(a, b)}).second) continue;
    if (made < conflicts) {
      side(a, b, "0.47");
      side(b, a, "0.2");
    } else if (made < conflicts + fills) {
      side(a, b, "0.25");
    } else {
      side(a, b, "0.4");
      side(b, a, "0.4");
    }
    ++made;
  }
  s += "]}, \"water_pairs\": {\"selector\": {";
  for (int k = 1; k <= defaults; ++k) {
    s += (k > 1 ? ", \"" : "\"") + id(1 + k * (n - 1) / defaults) + "\": 250";
  }
  s += "}}}";
  return p;
}

// ---- Screenshots ---------------------------------------------------------------------------

// A PNG as Chromium writes its screenshots: 8-bit RGB or RGBA, not interlaced.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
  std::array<int, 3> at(int x, int y) const {
    const std::size_t o = 3 * (static_cast<std::size_t>(y) * width + x);
    return {rgb[o], rgb[o + 1], rgb[o + 2]};
  }
};

std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

Image readPng(const std::string& path) {
  const std::string png = readFile(path);
  Image image;
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
  if (png.size() < 33) return image;
  std::string packed;
  int depth = 0;
  int type = 0;
  int interlace = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = bigEndian(png, at);
    const std::string kind = png.substr(at + 4, 4);
    if (kind == "IHDR") {
      image.width = static_cast<int>(bigEndian(png, at + 8));
      image.height = static_cast<int>(bigEndian(png, at + 12));
      depth = static_cast<unsigned char>(png[at + 16]);
      type = static_cast<unsigned char>(png[at + 17]);
      interlace = static_cast<unsigned char>(png[at + 20]);
    } else if (kind == "IDAT") {
      packed += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  EXPECT_EQ(depth, 8) << path;
  EXPECT_TRUE(type == 2 || type == 6) << path << ": colour type " << type;
  EXPECT_EQ(interlace, 0) << path;
  const std::size_t channels = type == 6 ? 4 : 3;
  const std::size_t stride = channels * static_cast<std::size_t>(image.width);
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(image.height));
  uLongf size = raw.size();
  const int inflated =
      uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  EXPECT_EQ(inflated, Z_OK) << path;
  EXPECT_EQ(size, raw.size()) << path;
  if (inflated != Z_OK || size != raw.size()) return Image{};
  // Undo each row's filter (none, sub, up, average, Paeth) against the row above.
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (stride + 1)];
    std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * stride];
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = up ? up[x] : 0;
      const int c = up && x >= channels ? up[x - channels] : 0;
      int predicted = 0;
      switch (in[0]) {
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          break;
      }
      row[x] = static_cast<std::uint8_t>(in[1 + x] + predicted);
    }
  }
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t k = 0; k < static_cast<std::size_t>(image.width) * image.height; ++k) {
    for (std::size_t c = 0; c < 3; ++c) image.rgb[3 * k + c] = pixels[channels * k + c];
  }
  return image;
}

std::array<int, 3> rgbOf(const std::string& hex) {
  return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
          std::stoi(hex.substr(5, 2), nullptr, 16)};
}

// Pixels of `colour` in a rectangle of the image.
int countColour(const Image& image, const Json& rect, const std::array<int, 3>& colour) {
  int count = 0;
  for (int y = rect["y"].get<int>(); y < rect["y"].get<int>() + rect["h"].get<int>(); ++y) {
    for (int x = rect["x"].get<int>(); x < rect["x"].get<int>() + rect["w"].get<int>(); ++x) {
      if (x < image.width && y < image.height && image.at(x, y) == colour) ++count;
    }
  }
  return count;
}

// ---- The HTML page, in a real browser ------------------------------------------------------

// The browser's window: tall enough for the first grids of every page tested.
const std::string kWindow = "1200,4000";

struct Page {
  std::string path;
  std::string text;
  Json seen;  // what the page decoded and drew, from #verify
  Image shot;
};

// Writes the page of a run, checks that it names nothing outside itself and no path of this
// machine, loads it in Chromium and takes a screenshot.
Page openPage(const std::vector<std::string>& run, const std::string& name) {
  Page page;
  page.path = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".html";
  std::vector<std::string> html = run;
  html.insert(html.begin() + 1, {"--html", page.path});
  const Result written = vorax(html);
  EXPECT_EQ(written.status, 0) << written.err;
  page.text = readFile(page.path);
  // Nothing in the page names anything outside it.
  for (const char* outside : {"http:", "https:", "src=", "@import", "url("}) {
    EXPECT_EQ(page.text.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.text.find("Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);
  // The page is mailed: it names no folder of the machine it was made on.
  for (const std::string& folder :
       {kSource, std::string(VORAX_CLI_TEST_OUTPUT), std::string("/tmp/")}) {
    EXPECT_EQ(page.text.find(folder), std::string::npos) << folder;
  }

  // Without scrollbars, here and in the screenshots, so that the page is laid out alike in each
  // however long it is.
  const Result dom = chromium({"--dump-dom", "--hide-scrollbars", "--window-size=" + kWindow + "",
                               "file://" + page.path + "#verify"});
  EXPECT_EQ(dom.status, 0);
  const std::string open = "<pre id=\"vorax-verify\">";
  const auto start = dom.out.find(open);
  EXPECT_NE(start, std::string::npos) << "the page's script did not finish:\n"
                                      << dom.out.substr(0, 2000);
  if (start == std::string::npos) return page;
  const auto end = dom.out.find("</pre>", start);
  page.seen =
      Json::parse(unescapeHtml(dom.out.substr(start + open.size(), end - start - open.size())));
  EXPECT_EQ(page.seen["resources"], 0);  // no request left the page
  EXPECT_EQ(page.seen["done"], true);

  const std::string shot = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".png";
  unlink(shot.c_str());
  const Result screenshot = chromium({"--screenshot=" + shot, "--hide-scrollbars",
                                      "--window-size=" + kWindow, "file://" + page.path});
  EXPECT_EQ(screenshot.status, 0);
  page.shot = readPng(shot);
  return page;
}

// Every grid cell's category on the page is the one of the run's JSON report.
void expectCategoriesOfJson(const std::vector<std::string>& run, const Json& seen) {
  std::vector<std::string> json = run;
  json.insert(json.begin() + 1, "--json");
  const Json doc = Json::parse(vorax(json).out);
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
          const std::string key = cellAt(table, i, j)["category"];
          ASSERT_EQ(cats[i * n + j], key[0]) << table["title"] << ", cell " << i << ", " << j;
          ++cells;
        }
      }
    }
  }
  EXPECT_EQ(grid, seen["grids"].size());
  EXPECT_GT(cells, 0U);
}

// On a page whose notes that name a pair are each about a pair of a grid, each of those shown
// links to a cell of that pair in a grid; the first link, followed, selects that cell in that
// grid.
void expectNotesLinkToTheirCells(const Json& seen) {
  const std::string show = "show the cell ";
  std::size_t links = 0;
  for (const Json& note : seen["noteLinks"]) {
    const std::string text = note["text"];
    const std::string link = note["link"];
    if (text.find("pair (") == std::string::npos) continue;
    ++links;
    ASSERT_EQ(link.rfind(show, 0), 0U) << text << "\n" << link;
    const std::string cell = link.substr(show.size(), link.find(") in ") + 1 - show.size());
    EXPECT_NE(text.find("pair " + cell), std::string::npos) << text;
    if (links > 1) continue;
    const Json& followed = seen["noteFollowed"];
    ASSERT_TRUE(followed.is_object());
    EXPECT_EQ(link.substr(link.find(") in ") + 5), followed["title"]);
    const int i = followed["selected"][0];
    const int j = followed["selected"][1];
    EXPECT_EQ(cell, "(" + seen["components"][i].get<std::string>() + ", " +
                        seen["components"][j].get<std::string>() + ")");
  }
  EXPECT_GT(links, 0U);
}

TEST(Browser, DemoPageShowsTheCategoriesOfTheJsonReport) {
  const Page page = openPage({"demo"}, "demo");
  expectCategoriesOfJson({"demo"}, page.seen);
  expectNotesLinkToTheirCells(page.seen);
  // The example's one conflict, (PROPANOL, WATER) kept and (WATER, PROPANOL) overwritten: at 3
  // components each is a whole cell of the screenshot.
  const Json& alpha = page.seen["grids"][0];
  ASSERT_EQ(alpha["title"], "NRTL parameters: alpha (value 3), data set 1");
  const int cell = alpha["plot"]["w"].get<int>() / 3;
  for (const char* side : {"kept", "overwritten"}) {
    EXPECT_GE(countColour(page.shot, alpha["plot"], rgbOf(page.seen["colours"][side])),
              cell * cell * 8 / 10)
        << side;
  }
  // Nothing was given as NaN or infinity: the legend has no mark for it.
  EXPECT_EQ(page.seen["legendNonFinite"], false);
}

// Alpha given as NaN or infinity at (A, B), (A, C), (C, A) and (B, D): those cells, and no
// other, carry the mark (a white dot ringed in black) whatever their category, and the legend
// tells it.
TEST(Browser, AValueGivenAsNaNOrInfinityHasAMarkOfItsOwn) {
  const TempProblem p(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}, {"id": "D"}],
    "nrtl": {"pairs": [
      {"pair": ["A", "B"], "alpha": "NaN"}, {"pair": ["B", "A"], "alpha": 0.2},
      {"pair": ["A", "C"], "alpha": "NaN"}, {"pair": ["C", "A"], "alpha": "NaN"},
      {"pair": ["B", "D"], "alpha": "Infinity"}, {"pair": ["D", "B"], "alpha": 0.25}]}})");
  const Page page = openPage({"run", p.path}, "non_finite");
  EXPECT_EQ(page.seen["legendNonFinite"], true);
  const Json& alpha = page.seen["grids"][0];
  EXPECT_EQ(alpha["nonFinite"], Json::parse("[1, 2, 7, 8]"));  // cells i * 4 + j
  EXPECT_EQ(page.seen["grids"][1]["nonFinite"], Json::array());
  const Json& plot = alpha["plot"];
  const int cell = plot["w"].get<int>() / 4;
  for (int k = 0; k < 16; ++k) {
    const Json rect = {{"x", plot["x"].get<int>() + k % 4 * cell + 2},
                       {"y", plot["y"].get<int>() + k / 4 * cell + 2},
                       {"w", cell - 4},
                       {"h", cell - 4}};
    const bool marked = k == 1 || k == 2 || k == 7 || k == 8;
    EXPECT_EQ(countColour(page.shot, rect, {0, 0, 0}) > 0, marked) << "cell " << k;
  }
}

// A problem named by its full path, whose table is a CSV file beside it: the page names both
// by their file names alone (openPage looks for the folders).
TEST(Browser, PageNamesNoFolder) {
  const Page page =
      openPage({"run", kSource + "/examples/nrtl_alcohols_water_csv.json"}, "csv_table");
  EXPECT_NE(page.text.find("nrtl_alcohols_water.csv:"), std::string::npos);
  // Its note on a pair of the table links to the pair's cell.
  expectNotesLinkToTheirCells(page.seen);
}

TEST(Browser, HundredComponentPageShowsTheCategoriesOfTheJsonReport) {
  const TempProblem p(nrtlProblem(100));
  const Page page = openPage({"run", p.path}, "nrtl_100");
  expectCategoriesOfJson({"run", p.path}, page.seen);
}

// Every count of pixels of each colour in a rectangle of the image.
std::map<std::array<int, 3>, int> colourCounts(const Image& image, const Json& rect) {
  std::map<std::array<int, 3>, int> counts;
  for (int y = rect["y"].get<int>(); y < rect["y"].get<int>() + rect["h"].get<int>(); ++y) {
    for (int x = rect["x"].get<int>(); x < rect["x"].get<int>() + rect["w"].get<int>(); ++x) {
      if (x < image.width && y < image.height) ++counts[image.at(x, y)];
    }
  }
  return counts;
}

// The side of a category's mark at its full size, in pixels: what stands out most is drawn
// largest.
int markSide(const std::string& key) {
  if (key == "kept" || key == "overwritten") return 6;
  if (key == "default") return 4;
  return 2;
}

// A grid's overview as a picture of proportions, measured in the screenshot `shot` (of the
// layer `layer`): no category covers more of the grid's pixels than the larger of 1.5 times its
// share of the cells and 5 %, and each category in the grid stays visible: it covers at least
// half of the smaller of its cells' marks at their full size and those 5 %; where it covers more
// than 1.5 times its share, the line under the grid says that it is drawn larger than its cells.
// The diagonal line is the diagonal cells' mark. Each share drawn is recorded as a test property:
// "pixels % / cells %".
void expectTrueToProportions(const Image& shot, const Json& seen, const Json& g,
                             const std::string& layer) {
  const std::string title = g["title"];
  const Json& plot = g["plot"];
  const double pixels = plot["w"].get<double>() * plot["h"].get<double>();
  const double cells = g["n"].get<double>() * g["n"].get<double>();
  const auto counted = colourCounts(shot, plot);
  const std::string scale = g["scale"];
  const auto pixelsOf = [&counted](const std::string& hex) {
    const auto at = counted.find(rgbOf(hex));
    return at == counted.end() ? 0 : at->second;
  };
  for (const auto& [key, count] : g["counts"].items()) {
    const int m = count.get<int>();
    int drawn = pixelsOf(seen["colours"][key]);
    if (key == "not-part") drawn += pixelsOf(seen["diagonal"]);
    const double cellShare = m / cells;
    const double pixelShare = drawn / pixels;
    std::ostringstream shares;
    shares.precision(3);
    shares << 100 * pixelShare << " / " << 100 * cellShare;
    if (m > 0 || drawn > 0)
      testing::Test::RecordProperty(title + ", " + layer + ", " + key, shares.str());
    const std::string what =
        title + ", " + layer + ", " + key + ": pixels % / cells % = " + shares.str();
    EXPECT_LE(pixelShare, std::max(1.5 * cellShare, 0.05)) << what;
    if (m == 0) continue;
    // Diagonal cells alone are checked as the diagonal line.
    if (key == "not-part" && m == g["n"].get<int>()) continue;
    // Drawn larger than its cells: the line under the grid says so, and of which category.
    if (pixelShare > 1.5 * cellShare) {
      EXPECT_EQ(scale.rfind("Marks larger than their cells", 0), 0U) << what << "\n" << scale;
      EXPECT_NE(scale.find(seen["names"][key].get<std::string>() + " \u2014"), std::string::npos)
          << what << "\n"
          << scale;
    }
    const int side = markSide(key);
    EXPECT_GE(drawn, std::min(static_cast<double>(m) * side * side, 0.05 * pixels) / 2) << what;
  }
}

// A count as the page writes it: "10,000".
std::string grouped(long long k) {
  std::string digits = std::to_string(k);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// The page of a problem at scale. Its counts are the true ones; in the screenshot, the overview
// of each grid is true to proportions and shows every category (the conflicts, the defaults),
// and the diagonal as a line from corner to corner.
void checkAtScale(const ScaleProblem& p, const std::string& name) {
  const TempProblem file(p.text);
  const Page page = openPage({"run", file.path}, name);
  const Json& seen = page.seen;
  ASSERT_TRUE(seen.contains("grids"));
  // One note and one warning per conflicting pair: counted in full, though a few are shown.
  EXPECT_EQ(seen["notes"], grouped(p.conflicts) + " notes: where the library's rules may surprise");
  EXPECT_EQ(seen["warnings"][0], std::min(p.conflicts, 1000));
  // Those shown link to their cells.
  expectNotesLinkToTheirCells(seen);
  int alpha = 0;
  int tau = 0;
  for (const Json& g : seen["grids"]) {
    const std::string title = g["title"];
    const Json& counts = g["counts"];
    const Json& plot = g["plot"];
    const int side = plot["w"];
    if (plot["y"].get<int>() + side > page.shot.height) continue;  // below the screenshot
    expectTrueToProportions(page.shot, seen, g, "every cell");
    if (title.rfind("NRTL parameters: alpha", 0) == 0) {
      ++alpha;
      EXPECT_EQ(counts["kept"], p.conflicts);
      EXPECT_EQ(counts["overwritten"], p.conflicts);
      EXPECT_EQ(counts["filled"], p.fills);
      EXPECT_EQ(counts["untouched"], p.fills);
      EXPECT_EQ(counts["equal"], 2 * p.equal);
      EXPECT_EQ(g["conflicts"], p.conflicts);
      // The first conflict beside the grid leads to its cell, drawn large enough to point at.
      const Json& link = g["firstLink"];
      const int i = link["selected"][0];
      const int j = link["selected"][1];
      EXPECT_LT(i, j);
      EXPECT_EQ(link["text"], "(" + seen["components"][i].get<std::string>() + ", " +
                                  seen["components"][j].get<std::string>() + ")");
      EXPECT_GE(link["cellPx"].get<double>(), 12);
    } else if (title == "tau array: value 1" || title == "tau array: value 3") {
      ++tau;
      // (water, k) and (k, water) of each component that takes the defaults.
      EXPECT_EQ(counts["default"], 2 * p.defaults) << title;
      EXPECT_EQ(g["defaults"], 2 * p.defaults) << title;
    }
    // The diagonal, from corner to corner, where no mark covers it.
    int diagonal = 0;
    for (int t = 0; t < side; ++t) {
      const int x = plot["x"].get<int>() + t;
      const int y = plot["y"].get<int>() + t;
      if (page.shot.at(x, y) == rgbOf(seen["diagonal"])) ++diagonal;
    }
    EXPECT_GE(diagonal, side * 9 / 10) << title;
  }
  EXPECT_EQ(alpha, 1);
  EXPECT_EQ(tau, 2);

  // On the layer of only what changed, the given sides of the fills fade; the fills and
  // conflicts stay, as true to proportions.
  const std::string shot = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + "_changes.png";
  unlink(shot.c_str());
  EXPECT_EQ(chromium({"--screenshot=" + shot, "--hide-scrollbars", "--window-size=" + kWindow,
                      "file://" + page.path + "#layer=changes"})
                .status,
            0);
  const Image changes = readPng(shot);
  const Json& g = seen["grids"][0];
  const auto colour = [&seen](const char* key) { return rgbOf(seen["colours"][key]); };
  EXPECT_EQ(countColour(page.shot, g["plot"], colour("untouched")) > 0, p.fills > 0);
  EXPECT_EQ(countColour(changes, g["plot"], colour("untouched")), 0);
  Json changed = g;
  // The faded categories are drawn in colours of their own, but for "not given", white still.
  for (const char* faded : {"not-part", "equal", "untouched"}) changed["counts"][faded] = 0;
  expectTrueToProportions(changes, seen, changed, "changes");
}

TEST(Browser, PageAtThreeHundredComponentsShowsConflictsFillsAndDefaults) {
  checkAtScale(scaleProblem(300, 60, 600, 300, 40), "scale_300");
}

// Sparse, so that the page loads in the test's time.
TEST(Browser, PageAtTwoThousandComponentsShowsConflictsFillsAndDefaults) {
  checkAtScale(scaleProblem(2000, 40, 2000, 1000, 100), "scale_2000");
}

// Dense at 2000 components: 0.5 % of the cells in conflict and 17 % filled (and as many given
// sides of fills); then 8 % in conflict.
TEST(Browser, PageAtTwoThousandComponentsWithFewConflictsIsTrueToProportions) {
  checkAtScale(scaleProblem(2000, 10000, 680000, 100000, 100), "dense_2000_few");
}

TEST(Browser, PageAtTwoThousandComponentsWithManyConflictsIsTrueToProportions) {
  checkAtScale(scaleProblem(2000, 160000, 200000, 200000, 100), "dense_2000_many");
}

}  // namespace

#endif  // VORAX_CHROMIUM
