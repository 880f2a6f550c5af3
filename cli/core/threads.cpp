#include "core/threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/memory.hpp"

namespace vorax::cli {

namespace {

// What a thread of its own may take of the process's address space: its stack (8 MiB as
// `ulimit -s` usually leaves it), the heap the allocator reserves for it (64 MiB), and room for
// what it holds.
constexpr double kThreadRoom = 96.0 * (1 << 20);

}  // namespace

std::size_t helperThreads(std::size_t wanted) {
  wanted = std::min(wanted, kHelperThreads);
  if (wanted == 0) return 0;
  const double room = memoryLimit(0).bytes;  // 0: nothing known to limit it
  if (room == 0) return wanted;
  return std::min(wanted, static_cast<std::size_t>(room / kThreadRoom));
}

void onThreads(std::size_t helpers, const std::function<void()>& work) {
  std::exception_ptr first;
  std::mutex m;
  const auto run = [&]() noexcept {
    try {
      work();
    } catch (...) {
      const std::lock_guard<std::mutex> lock(m);
      if (!first) first = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  // Joined however this ends: a thread still running when it is destroyed ends the process.
  struct Join {
    std::vector<std::thread>& threads;
    ~Join() {
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } join{threads};
  const std::size_t wanted = helperThreads(helpers);
  try {
    threads.reserve(wanted);
    for (std::size_t t = 0; t < wanted; ++t) threads.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and the caller share the work.
  } catch (const std::bad_alloc&) {
    // Not even a thread's state: the same.
  }
  run();
  for (std::thread& t : threads) t.join();
  if (first) std::rethrow_exception(first);
}

void inOrderSteps(std::size_t count, std::size_t buffers,
                  const std::function<void(std::size_t part, std::size_t buffer)>& make,
                  const std::function<void(std::size_t part, std::size_t buffer)>& write) {
  if (count == 0) return;
  const std::size_t helpers = helperThreads(std::min(count - 1, kHelperThreads));
  // The buffers in a ring: part k is made in buffer k % ring, once part k - ring is written.
  const std::size_t ring = std::min(buffers, 2 * (helpers + 1));
  std::mutex m;
  std::condition_variable freed;    // a part was written, or the work failed
  std::size_t taken = 0;            // the parts handed out so far
  std::size_t written = 0;          // the parts written so far, all those before this one
  std::vector<char> made(ring, 0);  // whether the buffer holds a part made and not yet written
  bool writing = false;             // a thread is writing: the others leave it to that one
  bool failed = false;
  onThreads(helpers, [&] {
    std::unique_lock<std::mutex> lock(m);
    try {
      while (!failed && taken < count) {
        const std::size_t part = taken++;
        freed.wait(lock, [&] { return failed || part < written + ring; });
        if (failed) break;
        lock.unlock();
        make(part, part % ring);
        lock.lock();
        made[part % ring] = 1;
        if (writing) continue;
        // The thread that finds the next part to write made and nobody writing writes it, and
        // those after it that are made by then.
        writing = true;
        while (!failed && written < count && made[written % ring] != 0) {
          const std::size_t next = written;
          const std::size_t b = next % ring;
          lock.unlock();
          write(next, b);
          lock.lock();
          made[b] = 0;
          ++written;
          freed.notify_all();
        }
        writing = false;
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      failed = true;
      freed.notify_all();
      throw;
    }
  });
}

void beside(const std::function<void()>& own, std::size_t count,
            const std::function<void(std::size_t)>& part) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  onThreads(std::min(count, kHelperThreads), [&] {
    try {
      if (std::this_thread::get_id() == caller) own();
      for (std::size_t k = next++; k < count && !failed; k = next++) part(k);
    } catch (...) {
      failed = true;
      throw;
    }
  });
}

std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> thrown(tasks.size());
  inParts(tasks.size(), [&](std::size_t k) {
    try {
      tasks[k]();
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  });
  return thrown;
}

}  // namespace vorax::cli
