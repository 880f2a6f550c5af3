// The files vorax reads for itself (a control group's limit, /proc, its marker files): a regular
// file is read whole up to a small limit; a link, a device, a pipe or a larger file is not read
// at all, so that none of them can hang a run or grow its memory.
#include "core/input_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/memory.hpp"

namespace vorax::cli {
namespace {

class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorax-own-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

TEST_F(OwnFiles, ARegularFileIsReadUpToTheLimitAndNothingElseIsRead) {
  const std::string limit = write("memory.max", "1048576\n");
  const std::string large = write("large", std::string(65, 'x'));
  const std::string link = dir_ + "/link";
  ASSERT_EQ(symlink(limit.c_str(), link.c_str()), 0);
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  std::string text;
  EXPECT_TRUE(readOwnFile(limit, 64, text));
  EXPECT_EQ(text, "1048576\n");
  EXPECT_TRUE(readOwnFile(write("exact", std::string(64, 'y')), 64, text));
  EXPECT_EQ(text.size(), 64u);
  struct Refused {
    const char* what;
    std::string path;
  } const refused[] = {
      {"larger than the limit", large}, {"a symbolic link", link},
      {"a named pipe", fifo},           {"a device that never ends", "/dev/zero"},
      {"not there", dir_ + "/none"},    {"a directory", dir_},
  };
  for (const Refused& r : refused) {
    text = "left";
    EXPECT_FALSE(readOwnFile(r.path, 64, text)) << r.what;
    EXPECT_EQ(text, "") << r.what;
  }
}

// A control group's limit named by the test hook is read like the group's own file: a device in
// its place is no limit, found at once rather than after reading without end.
TEST_F(OwnFiles, AControlGroupLimitThatIsNotARegularFileIsNoLimit) {
  const auto start = std::chrono::steady_clock::now();
  setenv("VORAX_CGROUP_MEMORY_MAX", "/dev/zero", 1);
  const MemoryLimit fromDevice = memoryLimit(0);
  setenv("VORAX_CGROUP_MEMORY_MAX", write("memory.max", "4096\n").c_str(), 1);
  const MemoryLimit fromFile = memoryLimit(0);
  unsetenv("VORAX_CGROUP_MEMORY_MAX");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(fromDevice.before, "the control group's memory limit is");
  EXPECT_EQ(fromFile.before, "the control group's memory limit is");
  EXPECT_EQ(fromFile.bytes, 4096);
}

}  // namespace
}  // namespace vorax::cli
