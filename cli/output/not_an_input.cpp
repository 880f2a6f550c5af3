#include "output/not_an_input.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "core/input_file.hpp"
#include "output/file_system.hpp"

namespace vorax::cli {

namespace {

// The input that `path` is (the same device and inode, or the same path), or null.
const OpenedInput* inputAt(const std::string& path, const std::vector<OpenedInput>& inputs) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  for (const OpenedInput& input : inputs) {
    if (exists && static_cast<std::uint64_t>(st.st_dev) == input.device &&
        static_cast<std::uint64_t>(st.st_ino) == input.inode) {
      return &input;
    }
    if (ec || input.path == "-") continue;  // standard input has no path
    std::error_code ec2;
    if (std::filesystem::weakly_canonical(input.path, ec2) == canonical && !ec2) return &input;
  }
  return nullptr;
}

// How the run reads `input`, found at `path`: "a file this run reads", "the file this run reads
// as t.csv", "the file this run reads on standard input".
std::string howRead(const OpenedInput& input, const std::string& path) {
  if (input.path == "-") return "the file this run reads on standard input";
  return input.path == path ? "a file this run reads" : "the file this run reads as " + input.path;
}

}  // namespace

bool notAnInput(const std::string& output, const std::string& what,
                const std::vector<OpenedInput>& inputs, std::string& error) {
  if (const OpenedInput* input = inputAt(output, inputs)) {
    error = cannotWrite(what, output) + "it is " + howRead(*input, output) + "; name another file";
    return false;
  }
  // A folder is replaced whole, with every file in it (vorax writes no subfolders).
  std::error_code ec;
  if (!std::filesystem::is_directory(output, ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator(output, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string inside = output + "/" + name;
    if (const OpenedInput* input = inputAt(inside, inputs)) {
      error = cannotWrite(what, output) + "it holds " + name + ", " + howRead(*input, inside) +
              "; name another folder";
      return false;
    }
  }
  return true;
}

}  // namespace vorax::cli
