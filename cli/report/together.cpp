#include "report/together.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "reading/memory.hpp"

namespace vorax::cli {

namespace {

// What a thread of its own may take of the process's address space: its stack (8 MiB as
// `ulimit -s` usually leaves it), the heap the allocator reserves for it (64 MiB), and room for
// what it holds.
constexpr double kThreadRoom = 96.0 * (1 << 20);

// The threads to add for `wanted` tasks: as many as the limits on this process's memory leave
// room for, so that a run that fits when its pieces are done one after another still fits.
std::size_t threadsFor(std::size_t wanted) {
  wanted = std::min(wanted, kMaxExtraThreads);
  const double room = memoryLimit(0).bytes;  // 0: nothing known to limit it
  if (room == 0 || wanted == 0) return wanted;
  return std::min(wanted, static_cast<std::size_t>(room / kThreadRoom));
}

}  // namespace

std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> thrown(tasks.size());
  const auto run = [&](std::size_t k) noexcept {
    try {
      tasks[k]();
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  };
  std::vector<std::size_t> here;  // the tasks left to the calling thread, after the first
  here.reserve(tasks.size());
  const std::size_t extra = threadsFor(tasks.empty() ? 0 : tasks.size() - 1);
  std::vector<std::thread> threads;
  threads.reserve(extra);
  // Joined however this ends: a thread still running when it is destroyed ends the process.
  struct Join {
    std::vector<std::thread>& threads;
    ~Join() {
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } join{threads};
  for (std::size_t k = 1; k < tasks.size(); ++k) {
    if (threads.size() < extra) {
      try {
        threads.emplace_back(run, k);
        continue;
      } catch (const std::system_error&) {
        // No thread to be had (a limit on threads or on memory): done here instead.
      } catch (const std::bad_alloc&) {
      }
    }
    here.push_back(k);
  }
  if (!tasks.empty()) run(0);
  for (const std::size_t k : here) run(k);
  for (std::thread& t : threads) t.join();
  return thrown;
}

}  // namespace vorax::cli
