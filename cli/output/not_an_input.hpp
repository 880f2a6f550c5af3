// An output is never one of the files a run reads.
#pragma once

#include <string>
#include <vector>

#include "core/input_file.hpp"

namespace vorax::cli {

// Refuses an output that is one of the files a problem was read from, `inputs` (same device and
// inode, or the same path; standard input when it is a file), or a folder that holds one: false
// and `error` naming both. Called once the problem and its tables are read, before anything is
// written.
bool notAnInput(const std::string& output, const std::string& what,
                const std::vector<OpenedInput>& inputs, std::string& error);

}  // namespace vorax::cli
