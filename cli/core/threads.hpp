// Work shared among a few threads: the caller's and up to kHelperThreads more. Filling a large
// host array, copying and summing the host's arrays around a routine, making a large table and
// writing the outputs are each bound by how fast memory is written or read, and one core moves a
// fraction of what several do.
//
// Where no thread can be had (std::thread throws), the threads that were started, or the caller
// alone, do the work. What the work throws on any thread (running out of memory) is carried to
// the caller and thrown there once every thread has ended, never left to end the process.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace vorax::cli {

inline constexpr std::size_t kHelperThreads = 3;

// How many of `wanted` helper threads to start: at most kHelperThreads, and no more than the
// limits on this process's memory leave room for (each thread reserves a stack and a heap area
// of its own), so that a run that fits when its work is done on one thread still fits.
std::size_t helperThreads(std::size_t wanted);

// Runs work() on the calling thread and at once on up to `helpers` more (helperThreads), and
// returns when every one has returned; the first exception any of them threw is then thrown.
void onThreads(std::size_t helpers, const std::function<void()>& work);

// Calls part(0), ..., part(count - 1), each once, in no fixed order, on the caller's thread and
// up to count - 1 helpers. Each thread takes the next part not yet taken, so that a slow part
// does not hold up the others. Once a part has thrown, no further part starts.
template <typename Part>
void inParts(std::size_t count, const Part& part) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  onThreads(count - 1, [&] {
    try {
      for (std::size_t k = next++; k < count && !failed; k = next++) part(k);
    } catch (...) {
      failed = true;
      throw;
    }
  });
}

// What inOrder needs of its buffers, apart from the parts themselves: where a thread waits for
// a buffer to be free and hands the part it made to be written. (Made once for every part.)
void inOrderSteps(std::size_t count, std::size_t buffers,
                  const std::function<void(std::size_t part, std::size_t buffer)>& make,
                  const std::function<void(std::size_t part, std::size_t buffer)>& write);

// The most buffers inOrder keeps: two for each thread, so that a thread that has made a part
// can start the next while the part before is still being written.
inline constexpr std::size_t kOrderBuffers = 2 * (kHelperThreads + 1);

// Makes parts 0, ..., count - 1 at once on the caller's thread and up to kHelperThreads more,
// each into a Buffer (make(part, buffer)), and hands them to write(part, buffer) one at a time
// and strictly in order, whichever thread made them. The threads are started once for all the
// parts; a thread that would run more than kOrderBuffers parts ahead of the writing waits, so
// that no more than that many buffers are held, each used again once written (keeping what it
// grew to: make() clears it). Once make() or write() has thrown no further part is made or
// written, and the exception reaches the caller as with onThreads.
template <typename Buffer, typename Make, typename Write>
void inOrder(std::size_t count, const Make& make, const Write& write) {
  // Each buffer on cache lines of its own: a thread adding to one (its length changes with
  // every character) does not take the line from a thread adding to the next.
  struct alignas(64) Own {
    Buffer buffer;
  };
  std::vector<Own> buffers(std::min(count, kOrderBuffers));
  inOrderSteps(
      count, buffers.size(),
      [&](std::size_t part, std::size_t b) { make(part, buffers[b].buffer); },
      [&](std::size_t part, std::size_t b) { write(part, buffers[b].buffer); });
}

// Runs own() on the calling thread while up to kHelperThreads helpers, started by the caller,
// call part(0), ..., part(count - 1), each once; the caller takes the parts left once own() has
// returned, and this returns when every part has. A part that allocates nothing leaves the
// helpers without heaps of their own. What any of them threw is then thrown, as with onThreads.
void beside(const std::function<void()>& own, std::size_t count,
            const std::function<void(std::size_t)>& part);

// Runs the tasks at the same time, each once, and returns when all have ended: what each threw
// (running out of memory, say), in task order, null for a task that returned.
std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks);

}  // namespace vorax::cli
