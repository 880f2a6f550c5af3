// Work shared among threads (core/threads.hpp): every one runs once, on no more
// threads than allowed, and what one throws comes back in its place while the others finish.
#include "core/threads.hpp"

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

TEST(InOrder, EveryPartIsMadeOnceAndWrittenFromItsBufferInOrderWithFewPartsAhead) {
  for (const std::size_t count : {0u, 1u, 2u, 9u, 1000u}) {
    std::vector<std::atomic<int>> made(count);
    std::atomic<std::size_t> written{0};
    std::atomic<std::size_t> ahead{0};  // the most parts made ahead of the writing
    std::vector<std::size_t> order;
    inOrder<std::vector<std::size_t>>(
        count,
        [&](std::size_t part, std::vector<std::size_t>& buffer) {
          ++made[part];
          const std::size_t by = part - written.load();
          for (std::size_t was = ahead.load(); by > was && !ahead.compare_exchange_weak(was, by);) {
          }
          // A buffer used again holds the part before: make() clears it.
          buffer.assign(part % 7 + 1, part);
          if (part % 5 == 0) std::this_thread::yield();  // parts finished out of order
        },
        [&](std::size_t part, const std::vector<std::size_t>& buffer) {
          EXPECT_EQ(buffer, std::vector<std::size_t>(part % 7 + 1, part)) << "part " << part;
          order.push_back(part);
          ++written;
        });
    ASSERT_EQ(order.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(order[k], k) << count << " parts";
      EXPECT_EQ(made[k].load(), 1) << count << " parts: part " << k;
    }
    EXPECT_LT(ahead.load(), kOrderBuffers) << count << " parts";
  }
}

TEST(InOrder, WhatMakingOrWritingThrowsReachesTheCallerAndNothingAfterIsWritten) {
  for (const bool inWrite : {false, true}) {
    std::vector<std::size_t> order;
    EXPECT_THROW(inOrder<int>(
                     1000,
                     [&](std::size_t part, int&) {
                       if (!inWrite && part == 37) throw std::bad_alloc();
                     },
                     [&](std::size_t part, int&) {
                       if (inWrite && part == 37) throw std::bad_alloc();
                       order.push_back(part);
                     }),
                 std::bad_alloc)
        << (inWrite ? "writing" : "making");
    // What was written is the parts before the one that failed, in order.
    EXPECT_LE(order.size(), 37u);
    if (inWrite) {
      EXPECT_EQ(order.size(), 37u);
    }
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], k);
  }
}

}  // namespace
}  // namespace vorax::cli
