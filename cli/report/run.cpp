#include "report/run.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "reading/memory.hpp"

namespace vorax::cli {

bool resolveRoutines(const Problem& problem, Library& library, std::vector<void*>& entries,
                     std::string& error) {
  entries.clear();
  for (const RoutineSpec* r : problem.routines) {
    void* entry = library.routine(r->name);
    if (!entry) {
      error = library.error();
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

namespace {

constexpr std::uint64_t kPrime = 1099511628211ULL;
constexpr std::uint64_t kBasis = 14695981039346656037ULL;

// FNV-1a in four interleaved lanes, so that the lanes' multiplications overlap: of cells
// [from, to), or where `kept` lists values, of those values of pair vectors [from, to) of
// `width` values each.
std::uint64_t sumOf(const std::int64_t* cells, std::size_t from, std::size_t to, std::size_t width,
                    const std::vector<std::size_t>& kept) {
  std::uint64_t h[4] = {kBasis, 1, 2, 3};
  if (kept.empty()) {
    std::size_t k = from;
    for (; k + 4 <= to; k += 4) {
      for (std::size_t l = 0; l < 4; ++l) {
        h[l] ^= static_cast<std::uint64_t>(cells[k + l]);
        h[l] *= kPrime;
      }
    }
    for (; k < to; ++k) {
      h[0] ^= static_cast<std::uint64_t>(cells[k]);
      h[0] *= kPrime;
    }
  } else {
    for (std::size_t p = from * width; p < to * width; p += width) {
      for (std::size_t l = 0; l < kept.size(); ++l) {
        h[l % 4] ^= static_cast<std::uint64_t>(cells[p + kept[l]]);
        h[l % 4] *= kPrime;
      }
    }
  }
  return ((h[0] * kPrime ^ h[1]) * kPrime ^ h[2]) * kPrime ^ h[3];
}

}  // namespace

// A hash of the array's cells, or of those of each pair vector of `width` values but the values
// in `skip`. Any change of a cell changes it (but for a vanishing chance). A large array is
// summed in parts at once, each on a thread of its own: summing the host's arrays before and
// after each routine is bound by how fast memory is read, and one core reads a fraction of what
// several do.
std::uint64_t checksum(const refhost::Block& block, std::size_t width = 1,
                       const std::vector<int>& skip = {}) {
  std::vector<std::size_t> kept;
  if (!skip.empty()) {
    for (std::size_t v = 1; v <= width; ++v) {
      if (std::find(skip.begin(), skip.end(), static_cast<int>(v)) == skip.end()) {
        kept.push_back(v - 1);
      }
    }
  }
  // Cells, or whole pair vectors.
  const std::size_t units = kept.empty() ? block.size() : block.size() / width;
  const std::size_t unitCells = kept.empty() ? 1 : width;
  constexpr std::size_t kPartCells = std::size_t{1} << 22;  // 32 MB
  constexpr std::size_t kMaxParts = 4;
  const std::size_t parts = std::clamp<std::size_t>(units * unitCells / kPartCells, 1, kMaxParts);
  std::vector<std::uint64_t> sums(parts);
  const auto sumPart = [&](std::size_t t) {
    sums[t] = sumOf(block.data(), units * t / parts, units * (t + 1) / parts, width, kept);
  };
  std::vector<std::thread> helpers;
  std::size_t t = 1;
  try {
    for (; t < parts; ++t) helpers.emplace_back(sumPart, t);
  } catch (const std::system_error&) {
    for (; t < parts; ++t) sumPart(t);  // no thread to be had: here, one after another
  }
  sumPart(0);
  for (std::thread& helper : helpers) helper.join();
  std::uint64_t h = kBasis;
  for (const std::uint64_t part : sums) h = (h ^ part) * kPrime;
  return h;
}

namespace {

// Cell e (from 0) of a pair array of W values a pair of which only some values were copied:
// `slot` gives, per value, its place in each pair's copy (-1: not copied, so unchanged). W is
// known at compile time for the widths in use, so that finding the pair costs no division.
template <std::size_t W>
std::int64_t copiedValue(const std::vector<std::int64_t>& copy, const std::int64_t* now,
                         const std::array<int, RoutineRun::kMaxWidth>& slot, std::size_t per,
                         std::size_t e) {
  const int at = slot[e % W];
  return at < 0 ? now[e] : copy[(e / W) * per + static_cast<std::size_t>(at)];
}

}  // namespace

std::int64_t RoutineRun::beforeCell(std::size_t k, std::int64_t element) const {
  const auto e = static_cast<std::size_t>(element - 1);
  const std::vector<std::int64_t>& copy = before.arrays[k];
  if (copy.empty()) return arraysAfter[k][e];
  const std::vector<int>& values = copiedValues[k];
  if (values.empty()) return copy[e];
  const auto& slot = valueSlots[k];
  const std::size_t per = values.size();
  const std::int64_t* now = arraysAfter[k];
  switch (routineWidth[k]) {
    case 6:
      return copiedValue<6>(copy, now, slot, per, e);
    case 8:
      return copiedValue<8>(copy, now, slot, per, e);
    case 10:
      return copiedValue<10>(copy, now, slot, per, e);
    default: {
      const auto width = static_cast<std::size_t>(routineWidth[k]);
      const int at = slot[e % width];
      return at < 0 ? now[e] : copy[(e / width) * per + static_cast<std::size_t>(at)];
    }
  }
}

RoutineRun::ValueCells RoutineRun::valueCells(std::size_t k, int v, int width) const {
  const auto w = static_cast<std::size_t>(width);
  const auto at = static_cast<std::size_t>(v - 1);
  ValueCells c{
      .before = nullptr, .beforeStride = w, .after = arraysAfter[k] + at, .afterStride = w};
  const std::vector<std::int64_t>& copy = before.arrays[k];
  const std::vector<int>& values = copiedValues[k];
  if (copy.empty()) {
    c.before = c.after;
  } else if (values.empty()) {
    c.before = copy.data() + at;
  } else if (const int slot = valueSlots[k][at]; slot < 0) {
    c.before = c.after;  // a value the routine does not write: as it is
  } else {
    c.before = copy.data() + slot;
    c.beforeStride = values.size();
  }
  return c;
}

void RoutineRun::forEachChange(
    std::size_t k, const std::function<void(std::int64_t, std::int64_t, std::int64_t)>& f) const {
  const std::vector<std::int64_t>& copy = before.arrays[k];
  const std::vector<int>& values = copiedValues[k];
  const std::int64_t* now = arraysAfter[k];
  if (values.empty()) {
    for (std::size_t e = 0; e < copy.size(); ++e) {
      if (copy[e] != now[e]) f(static_cast<std::int64_t>(e) + 1, copy[e], now[e]);
    }
    return;
  }
  const auto width = static_cast<std::size_t>(routineWidth[k]);
  std::size_t at = 0;
  for (std::size_t p = 0; at < copy.size(); p += width) {
    for (int v : values) {
      const std::size_t e = p + static_cast<std::size_t>(v - 1);
      if (copy[at] != now[e]) f(static_cast<std::int64_t>(e) + 1, copy[at], now[e]);
      ++at;
    }
  }
}

RoutineRun runRoutine(const Problem& problem, const Host& host, const RoutineSpec& r, void* entry,
                      ArraySums* sums) {
  refhost::clearLogs();
  // HOST_PARFETCH answers each data set's alternative-factor switch in turn, on every call of
  // the routine.
  if (r.parFetch) refhost::setParFetchSwitches(problem.alternativeFactorSwitch, 0);
  RoutineRun run;
  run.routine = &r;
  // Every service call, gate call and print kept here, compactly, as it comes; the host's logs
  // keep nothing of them (a million warnings would be kept twice, each with the whole buffer).
  refhost::setPrintLog(refhost::PrintLog::SinkOnly);
  refhost::setPrintSink(
      [&run](const refhost::PrintCall& p) { run.prints.push_back(p.records, p.issued); });
  refhost::setGateSink([&run](const refhost::GateCall& g) { run.gateCalls.push_back(g); });
  refhost::setServiceSink(
      [&run](const char* service, std::size_t index) { run.services.push_back(service, index); });

  run.before = host.snapshot(false);
  const auto& arrays = host.arrays();
  run.before.arrays.resize(arrays.size());
  run.copiedValues.resize(arrays.size());
  run.routineWidth.assign(arrays.size(), 1);
  run.valueSlots.resize(arrays.size());
  run.checksums.assign(arrays.size(), 0);
  if (sums != nullptr) sums->whole.resize(arrays.size());
  const auto wholeSum = [&](std::size_t k) {
    if (sums != nullptr && sums->whole[k]) return *sums->whole[k];
    return checksum(arrays[k].block);
  };
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const ArraySpec* own = nullptr;
    for (const ArraySpec& a : r.arrays) {
      if (host.find(a) == &arrays[k]) own = &a;
    }
    const refhost::Block& block = arrays[k].block;
    const Copy copy = own == nullptr ? Copy::None : copyOf(*own);
    if (copy == Copy::None) {
      run.checksums[k] = wholeSum(k);
      continue;
    }
    if (copy == Copy::All) {
      run.before.arrays[k] = block.cells();
      continue;
    }
    // A pair array it updates: the values it writes; the others only summed.
    const auto width = static_cast<std::size_t>(own->width);
    run.routineWidth[k] = own->width;
    run.copiedValues[k] = own->shownValues;
    run.valueSlots[k].fill(-1);
    for (std::size_t at = 0; at < own->shownValues.size(); ++at) {
      run.valueSlots[k][static_cast<std::size_t>(own->shownValues[at] - 1)] = static_cast<int>(at);
    }
    std::vector<std::int64_t>& values = run.before.arrays[k];
    values.reserve(block.size() / width * own->shownValues.size());
    const std::int64_t* cells = block.data();
    for (std::size_t p = 0; p + width <= block.size(); p += width) {
      for (int v : own->shownValues) values.push_back(cells[p + static_cast<std::size_t>(v - 1)]);
    }
    run.checksums[k] = checksum(block, width, own->shownValues);
  }
  if (r.call == Call::Tau) {
    const std::int64_t n = static_cast<std::int64_t>(problem.components.size());
    reinterpret_cast<TauRoutine>(entry)(&n, host.tau());
  } else {
    const std::int64_t nset = problem.datasets;
    reinterpret_cast<NsetRoutine>(entry)(&nset);
  }
  run.after = host.snapshot(false);
  run.foreignChanged.assign(arrays.size(), false);
  run.uncopiedChanged.assign(arrays.size(), false);
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const refhost::Block& block = arrays[k].block;
    run.arraysAfter.push_back(block.data());
    if (sums != nullptr) sums->whole[k].reset();
    if (block.size() == 0) continue;
    if (!run.copied(k)) {
      const std::uint64_t after = checksum(block);
      run.foreignChanged[k] = after != run.checksums[k];
      if (sums != nullptr) sums->whole[k] = after;
    } else if (!run.copiedValues[k].empty()) {
      run.uncopiedChanged[k] = checksum(block, static_cast<std::size_t>(run.routineWidth[k]),
                                        run.copiedValues[k]) != run.checksums[k];
    }
  }
  // The host's logs of this routine, taken over (a million warnings are not copied).
  refhost::Logs logs = refhost::takeLogs();
  refhost::setPrintSink(nullptr);
  refhost::setPrintLog(refhost::PrintLog::Buffer);
  refhost::setGateSink(nullptr);
  refhost::setServiceSink(nullptr);
  run.parFetchCalls = std::move(logs.parFetchCalls);
  run.unitLines = std::move(logs.unitLines);
  return run;
}

}  // namespace vorax::cli

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vorax::cli {

namespace {

// Whether a progress line is on the terminal now, for a signal that ends the run to clear it.
std::atomic<bool> lineShown{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void clearProgressLine() noexcept {
  if (lineShown.exchange(false)) {
    static constexpr char kClear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t put = ::write(STDERR_FILENO, kClear, sizeof kClear - 1);
  }
}

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {
  start_ = std::chrono::steady_clock::now();
  if (enabled_) watcher_ = std::thread([this] { watch(); });
}

Progress::~Progress() { done(); }

void Progress::step(std::string what) {
  if (!enabled_) return;
  const std::lock_guard<std::mutex> lock(m_);
  what_ = std::move(what);
}

void Progress::done() {
  if (!enabled_) return;
  {
    const std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  if (shown_) std::fputs("\r\033[K", stderr);
  shown_ = false;
  lineShown = false;
  enabled_ = false;
}

void Progress::watch() {
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> lock(m_);
  // Quiet for the first second: short work shows nothing.
  if (cv_.wait_for(lock, 1s, [this] { return stop_; })) return;
  while (!stop_) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    std::fprintf(stderr, "\r\033[Kvorax: %s (%lld s)", what_.c_str(),
                 static_cast<long long>(seconds.count()));
    std::fflush(stderr);
    shown_ = true;
    lineShown = true;
    cv_.wait_for(lock, 500ms, [this] { return stop_; });
  }
}

}  // namespace vorax::cli
