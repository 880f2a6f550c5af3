// Work shared among threads (reading/threads.hpp): every one runs once, on no more
// threads than allowed, and what one throws comes back in its place while the others finish.
#include "reading/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace vorax::cli {
namespace {

TEST(Together, EveryTaskRunsOnceAndWhatOneThrowsComesBackInItsPlace) {
  for (const std::size_t count : {0u, 1u, 3u, 9u}) {
    std::vector<std::atomic<int>> runs(count);
    std::mutex m;
    std::set<std::thread::id> threads;
    std::vector<std::function<void()>> tasks;
    for (std::size_t k = 0; k < count; ++k) {
      tasks.emplace_back([&, k] {
        ++runs[k];
        {
          const std::lock_guard<std::mutex> lock(m);
          threads.insert(std::this_thread::get_id());
        }
        if (k == 1) throw std::bad_alloc();
        if (k == 2) throw std::runtime_error("task 2");
      });
    }
    const std::vector<std::exception_ptr> thrown = runTogether(tasks);
    ASSERT_EQ(thrown.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(runs[k].load(), 1) << count << " tasks: task " << k;
      EXPECT_EQ(thrown[k] != nullptr, k == 1 || k == 2) << count << " tasks: task " << k;
    }
    if (count > 2) {
      EXPECT_THROW(std::rethrow_exception(thrown[1]), std::bad_alloc);
      EXPECT_THROW(std::rethrow_exception(thrown[2]), std::runtime_error);
    }
    // The calling thread and at most kHelperThreads others (whichever takes a task first).
    EXPECT_LE(threads.size(), 1 + kHelperThreads) << count << " tasks";
  }
}

TEST(Together, WhatAPartThrowsIsThrownToTheCallerOnceEveryThreadHasEnded) {
  // Running out of memory in a part, on whichever thread takes it, reaches the caller (never
  // std::terminate); every part is done at most once.
  std::vector<std::atomic<int>> runs(1000);
  EXPECT_THROW(inParts(runs.size(),
                       [&](std::size_t k) {
                         ++runs[k];
                         if (k == 37) throw std::bad_alloc();
                       }),
               std::bad_alloc);
  for (const std::atomic<int>& r : runs) EXPECT_LE(r.load(), 1);
  EXPECT_EQ(runs[37].load(), 1);
}

}  // namespace
}  // namespace vorax::cli
