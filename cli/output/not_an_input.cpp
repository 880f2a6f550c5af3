#include "output/not_an_input.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "core/input_file.hpp"
#include "output/file_system.hpp"

namespace vorax::cli {

bool notAnInput(const std::string& output, const std::string& what, std::string& error) {
  struct stat out {};
  const bool exists = ::stat(output.c_str(), &out) == 0;
  std::error_code ec;
  const std::filesystem::path outPath = std::filesystem::weakly_canonical(output, ec);
  for (const OpenedInput& input : openedInputs()) {
    bool same = exists && static_cast<std::uint64_t>(out.st_dev) == input.device &&
                static_cast<std::uint64_t>(out.st_ino) == input.inode;
    if (!same && !ec) {
      std::error_code ec2;
      const std::filesystem::path inPath = std::filesystem::weakly_canonical(input.path, ec2);
      same = !ec2 && inPath == outPath;
    }
    if (same) {
      error = cannotWrite(what, output) + "it is " +
              (input.path == output ? std::string("a file this run reads")
                                    : "the file this run reads as " + input.path) +
              "; name another file";
      return false;
    }
  }
  return true;
}

}  // namespace vorax::cli
