// Pieces of work done at the same time, each on a thread of its own: the outputs of a run, the
// bands of a large table.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace vorax::cli {

// The threads one piece of work may add to the one that runs it.
inline constexpr std::size_t kMaxExtraThreads = 4;

// Runs the tasks at the same time and returns once every one has ended: the first on the
// calling thread, each of the others on a thread of its own while there are threads to be had
// (at most kMaxExtraThreads, and no more than the process's memory limits leave room for), the
// rest after the first on the calling thread. What a task throws (running out of memory, say)
// is caught where it runs and returned, in task order: null for a task that returned.
std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks);

}  // namespace vorax::cli
