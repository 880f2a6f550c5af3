// What the command line's end-to-end tests share: running the built program as a user would,
// from the source tree, reading what it wrote, reviewed expected outputs and scratch files.
//
// Expected outputs are reviewed files under cli/tests/golden/. VORAX_UPDATE_GOLDEN=1 rewrites
// them from the program's output (to be read line by line before they are committed).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vorax_cli_test {

using Json = nlohmann::ordered_json;

const std::string kSource = VORAX_SOURCE_DIR;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs vorax with `args` in the source directory, capturing both output streams; standard
// input is `input` (a file), or empty.
inline Result vorax(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                    std::uint64_t addressSpace = 0) {
  char outName[] = "/tmp/vorax_cli_test_out_XXXXXX";
  char errName[] = "/tmp/vorax_cli_test_err_XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  Result r;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(kSource.c_str()) != 0) _exit(127);
    if (addressSpace > 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    const int inFd = open(input.c_str(), O_RDONLY);
    if (inFd < 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv;
    std::string program = VORAX_CLI_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(outFd);
  close(errFd);
  r.out = readFile(outName);
  r.err = readFile(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Compares output with a reviewed expected file, line by line, naming the first difference.
inline void expectGolden(const std::string& output, const std::string& golden) {
  const std::string path = kSource + "/cli/tests/golden/" + golden;
  if (std::getenv("VORAX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << output;
  }
  const std::vector<std::string> expected = lines(readFile(path));
  const std::vector<std::string> actual = lines(output);
  ASSERT_FALSE(expected.empty()) << "no expected output in " << path;
  for (std::size_t k = 0; k < std::max(expected.size(), actual.size()); ++k) {
    const std::string e = k < expected.size() ? expected[k] : "<end of output>";
    const std::string a = k < actual.size() ? actual[k] : "<end of output>";
    ASSERT_EQ(e, a) << golden << ", line " << k + 1;
  }
}

// A scratch directory for files the tests make, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vorax_cli_input_XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

 private:
  std::string dir_;
};

// A problem of `n` components named C1, C2, ... with the given section text.
inline std::string problemText(int n, const std::string& sections) {
  std::string text = "{\"components\": [";
  for (int k = 1; k <= n; ++k) {
    text += std::string(k > 1 ? ", " : "") + "{\"id\": \"C" + std::to_string(k) + "\"}";
  }
  return text + "]" + (sections.empty() ? "" : ", " + sections) + "}";
}

// A problem file written to a temporary file, removed with the object.
struct TempProblem {
  std::string path;
  explicit TempProblem(const std::string& text) {
    char name[] = "/tmp/vorax_cli_problem_XXXXXX.json";
    const int fd = mkstemps(name, 5);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    path = name;
  }
  ~TempProblem() { unlink(path.c_str()); }
};

// n components C1..Cn; NRTL alpha 0.2 given on the (j, i) side of every pair i < j only, so the
// routine fills the (i, j) side of each, and pair (1, 2) given on both sides with different
// values: one conflict.
inline std::string nrtlProblem(int n) {
  std::string s = "{\"title\": \"" + std::to_string(n) + " components\", \"components\": [";
  for (int i = 1; i <= n; ++i)
    s += (i > 1 ? ", " : "") + std::string("{\"id\": \"C") + std::to_string(i) + "\"}";
  s += "], \"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"alpha\": 0.47}";
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      s += ", {\"pair\": [\"C" + std::to_string(j) + "\", \"C" + std::to_string(i) +
           "\"], \"alpha\": 0.2}";
    }
  }
  return s + "]}}";
}

// The text with every line break and the indent after it made one blank.
inline std::string flat(const std::string& text) {
  std::string s;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\n') {
      s += text[k];
      continue;
    }
    s += ' ';
    while (k + 1 < text.size() && text[k + 1] == ' ') ++k;
  }
  return s;
}

// A cell of a table of the JSON report, by row and column; one the table leaves out (neither
// given nor changed) as {"category": "absent"}.
inline Json cellAt(const Json& table, std::size_t row, std::size_t column) {
  for (const Json& c : table["cells"]) {
    if (c["row"] == row && c["column"] == column) return c;
  }
  return Json{{"category", "absent"}};
}

// The report of a run without what names the problem file.
inline Json runReport(const std::string& file) {
  const Result r = vorax({"run", "--json", file});
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  Json doc = Json::parse(r.out);
  doc.erase("problem");
  doc.erase("notes");
  return doc;
}

// Headless Chromium on a page from disk, with a profile of its own and nothing it would fetch
// or report by itself; the sandbox is left out only where it cannot run, as root.
inline Result chromium(const std::vector<std::string>& args) {
  char profile[] = "/tmp/vorax_cli_chromium_XXXXXX";
  EXPECT_NE(mkdtemp(profile), nullptr);
  std::vector<std::string> command = {"timeout",
                                      "120",
                                      VORAX_CHROMIUM,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      std::string("--user-data-dir=") + profile};
  if (geteuid() == 0) command.push_back("--no-sandbox");
  command.insert(command.end(), args.begin(), args.end());
  char outName[] = "/tmp/vorax_cli_chromium_out_XXXXXX";
  const int outFd = mkstemp(outName);
  Result r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);  // the browser's own chatter (no session bus, and the like)
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(outFd);
  r.out = readFile(outName);
  unlink(outName);
  const std::string rm = std::string("rm -rf ") + profile;
  EXPECT_EQ(std::system(rm.c_str()), 0);
  return r;
}

inline std::string unescapeHtml(std::string s) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, from.size(), to);
    }
  }
  return s;
}

inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted) {
      if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

inline std::vector<std::string> splitCells(const std::string& line) {
  // Columns are separated by at least two blanks; a cell never holds two blanks in a row.
  std::vector<std::string> cells;
  std::size_t k = line.find_first_not_of(' ');
  while (k != std::string::npos && k < line.size()) {
    std::size_t end = line.find("  ", k);
    if (end == std::string::npos) end = line.size();
    cells.push_back(line.substr(k, end - k));
    k = line.find_first_not_of(' ', end);
  }
  return cells;
}

}  // namespace vorax_cli_test

using namespace vorax_cli_test;
