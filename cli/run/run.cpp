#include "run/run.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "core/memory.hpp"
#include "core/threads.hpp"

namespace vorax::cli {

// A copy this large and more is mapped on its own (as the host maps its large arrays).
constexpr std::size_t kMappedCopyBytes = std::size_t{2} << 20;

CellCopy::CellCopy(std::size_t cells) : size_(cells) {
  if (cells == 0) return;
  const std::size_t bytes = cells * sizeof(std::int64_t);
  if (bytes < kMappedCopyBytes) {
    zeroed_ = std::make_unique<std::int64_t[]>(cells);
    cells_ = zeroed_.get();
    return;
  }
  mapped_ = ZeroPages(bytes);
  cells_ = static_cast<std::int64_t*>(mapped_.data());
}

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

// The cells a part of the work takes at most: a large array is summed or copied in parts at
// once, each on a thread of its own. Reading and writing the host's arrays around each routine
// is bound by how fast memory moves (and, for a fresh copy, by how fast the system hands out
// pages), and one core moves a fraction of what several do.
constexpr std::size_t kPartCells = std::size_t{1} << 22;  // 32 MB
constexpr std::size_t kMaxParts = 4;

// A hash of an array's cells, or of those of each pair vector of `width` values but the values
// in `skip`. Any change of a cell changes it (but for a vanishing chance). Summed in up to
// kMaxParts parts, by its size, the parts' sums then hashed in order.
struct Sum {
  const refhost::Block* block = nullptr;
  std::size_t width = 1;
  std::vector<std::size_t> kept;  // the values summed; empty: every cell
  std::size_t units = 0;          // cells, or whole pair vectors
  std::vector<std::uint64_t> parts;
  std::uint64_t* into = nullptr;

  Sum(const refhost::Block& b, std::uint64_t* to, std::size_t w = 1,
      const std::vector<int>& skip = {})
      : block(&b), width(w), into(to) {
    if (!skip.empty()) {
      for (std::size_t v = 1; v <= width; ++v) {
        if (std::find(skip.begin(), skip.end(), static_cast<int>(v)) == skip.end()) {
          kept.push_back(v - 1);
        }
      }
    }
    units = kept.empty() ? block->size() : block->size() / width;
    const std::size_t unitCells = kept.empty() ? 1 : width;
    parts.resize(std::clamp<std::size_t>(units * unitCells / kPartCells, 1, kMaxParts));
  }
  void sumPart(std::size_t t) {
    const std::size_t n = parts.size();
    parts[t] = sumOf(block->data(), units * t / n, units * (t + 1) / n, width, kept);
  }
  void finish() const {
    std::uint64_t h = kBasis;
    for (const std::uint64_t part : parts) h = (h ^ part) * kPrime;
    *into = h;
  }
};

// A copy of an array before the routine runs: every cell, or of each pair vector of `width`
// values the values `values` lists, one after another. The copy reads as 0 until written, and
// is written a chunk at a time, only where the chunk holds a cell that is not 0: a chunk of 0
// is left as it is, and where the copy is mapped takes no memory.
struct CopyJob {
  const refhost::Block* block = nullptr;
  std::int64_t* to = nullptr;
  std::size_t width = 1;
  const std::vector<int>* values = nullptr;  // null: every cell
  std::size_t units = 0;                     // cells, or pair vectors
  std::size_t parts = 1;

  static constexpr std::size_t kChunk = 512;  // cells: a page of 4 KB

  static bool allZero(const std::int64_t* cells, std::size_t n) {
    std::int64_t any = 0;
    for (std::size_t k = 0; k < n; ++k) any |= cells[k];
    return any == 0;
  }

  void copyPart(std::size_t t) const {
    const std::size_t from = units * t / parts;
    const std::size_t end = units * (t + 1) / parts;
    const std::int64_t* cells = block->data();
    if (values == nullptr) {
      for (std::size_t k = from; k < end; k += kChunk) {
        const std::size_t n = std::min(kChunk, end - k);
        if (!allZero(cells + k, n)) std::memcpy(to + k, cells + k, n * sizeof(std::int64_t));
      }
      return;
    }
    // Whole pair vectors a chunk at a time, gathered first.
    const std::size_t per = values->size();
    const std::size_t group = std::max<std::size_t>(1, kChunk / per);
    std::array<std::int64_t, kChunk> gathered{};
    for (std::size_t q = from; q < end; q += group) {
      const std::size_t pairs = std::min(group, end - q);
      std::size_t n = 0;
      for (std::size_t p = q * width; p < (q + pairs) * width; p += width) {
        for (const int v : *values) gathered[n++] = cells[p + static_cast<std::size_t>(v - 1)];
      }
      if (!allZero(gathered.data(), n)) {
        std::memcpy(to + q * per, gathered.data(), n * sizeof(std::int64_t));
      }
    }
  }
};

// Every part of the copies and sums at once, on a few threads; then each sum made whole.
void copyAndSum(const std::vector<CopyJob>& copies, std::vector<Sum>& sums) {
  struct Part {
    std::size_t job;  // copies first, then sums
    std::size_t part;
  };
  std::vector<Part> parts;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    for (std::size_t t = 0; t < copies[k].parts; ++t) parts.push_back({k, t});
  }
  for (std::size_t k = 0; k < sums.size(); ++k) {
    for (std::size_t t = 0; t < sums[k].parts.size(); ++t) parts.push_back({copies.size() + k, t});
  }
  inParts(parts.size(), [&](std::size_t k) {
    const Part& p = parts[k];
    if (p.job < copies.size()) {
      copies[p.job].copyPart(p.part);
    } else {
      sums[p.job - copies.size()].sumPart(p.part);
    }
  });
  for (const Sum& sum : sums) sum.finish();
}

// Cell e (from 0) of a pair array of W values a pair of which only some values were copied:
// `slot` gives, per value, its place in each pair's copy (-1: not copied, so unchanged). W is
// known at compile time for the widths in use, so that finding the pair costs no division.
template <std::size_t W>
std::int64_t copiedValue(const CellCopy& copy, const std::int64_t* now,
                         const std::array<int, RoutineRun::kMaxWidth>& slot, std::size_t per,
                         std::size_t e) {
  const int at = slot[e % W];
  return at < 0 ? now[e] : copy[(e / W) * per + static_cast<std::size_t>(at)];
}

}  // namespace

std::int64_t RoutineRun::beforeCell(std::size_t k, std::int64_t element) const {
  const auto e = static_cast<std::size_t>(element - 1);
  const CellCopy& copy = copies[k];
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
  const CellCopy& copy = copies[k];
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
  const CellCopy& copy = copies[k];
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

RoutineRun callRoutine(const Problem& problem, const FilledHost& host, const RoutineSpec& r,
                       void* entry, ArraySums* sums) {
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
  run.copies.resize(arrays.size());
  run.copiedValues.resize(arrays.size());
  run.routineWidth.assign(arrays.size(), 1);
  run.valueSlots.resize(arrays.size());
  run.checksums.assign(arrays.size(), 0);
  if (sums != nullptr) sums->whole.resize(arrays.size());
  std::vector<CopyJob> copies;
  std::vector<Sum> toSum;
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const ArraySpec* own = nullptr;
    for (const ArraySpec& a : r.arrays) {
      if (host.find(a) == &arrays[k]) own = &a;
    }
    const refhost::Block& block = arrays[k].block;
    const Copy copy = own == nullptr ? Copy::None : copyOf(*own);
    if (copy == Copy::None) {
      if (sums != nullptr && sums->whole[k]) {
        run.checksums[k] = *sums->whole[k];
      } else {
        toSum.emplace_back(block, &run.checksums[k]);
      }
      continue;
    }
    CopyJob job{.block = &block, .to = nullptr, .units = block.size()};
    if (copy == Copy::Values) {
      // A pair array it updates: the values it writes; the others only summed.
      const auto width = static_cast<std::size_t>(own->width);
      run.routineWidth[k] = own->width;
      run.copiedValues[k] = own->shownValues;
      run.valueSlots[k].fill(-1);
      for (std::size_t at = 0; at < own->shownValues.size(); ++at) {
        run.valueSlots[k][static_cast<std::size_t>(own->shownValues[at] - 1)] =
            static_cast<int>(at);
      }
      job.width = width;
      job.values = &run.copiedValues[k];
      job.units = block.size() / width;
      toSum.emplace_back(block, &run.checksums[k], width, own->shownValues);
    }
    const std::size_t cells = job.values == nullptr ? job.units : job.units * job.values->size();
    if (cells == 0) continue;
    run.copies[k] = CellCopy(cells);
    job.to = run.copies[k].data();
    job.parts = std::clamp<std::size_t>(cells / kPartCells, 1, kMaxParts);
    copies.push_back(job);
  }
  copyAndSum(copies, toSum);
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
  for (const PlacedArray& placed : arrays) run.arraysAfter.push_back(placed.block.data());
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

struct AfterSums::Jobs {
  const FilledHost* host = nullptr;
  RoutineRun* run = nullptr;
  ArraySums* sums = nullptr;
  std::vector<std::uint64_t> after;  // per array
  std::vector<Sum> toSum;
  std::vector<std::pair<std::size_t, std::size_t>> parts;  // (sum, its part)
};

AfterSums::AfterSums(const FilledHost& host, RoutineRun& run, ArraySums* sums)
    : jobs_(std::make_unique<Jobs>()) {
  const auto& arrays = host.arrays();
  Jobs& j = *jobs_;
  j.host = &host;
  j.run = &run;
  j.sums = sums;
  j.after.assign(arrays.size(), 0);
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const refhost::Block& block = arrays[k].block;
    if (block.size() == 0) continue;
    if (!run.copied(k)) {
      j.toSum.emplace_back(block, &j.after[k]);
    } else if (!run.copiedValues[k].empty()) {
      j.toSum.emplace_back(block, &j.after[k], static_cast<std::size_t>(run.routineWidth[k]),
                           run.copiedValues[k]);
    }
  }
  for (std::size_t k = 0; k < j.toSum.size(); ++k) {
    for (std::size_t t = 0; t < j.toSum[k].parts.size(); ++t) j.parts.emplace_back(k, t);
  }
}

AfterSums::AfterSums(AfterSums&&) noexcept = default;
AfterSums::~AfterSums() = default;

std::size_t AfterSums::parts() const { return jobs_->parts.size(); }

void AfterSums::sumPart(std::size_t k) {
  const auto [sum, part] = jobs_->parts[k];
  jobs_->toSum[sum].sumPart(part);
}

void AfterSums::finish() const {
  const auto& arrays = jobs_->host->arrays();
  RoutineRun& run = *jobs_->run;
  ArraySums* sums = jobs_->sums;
  for (const Sum& sum : jobs_->toSum) sum.finish();
  const std::vector<std::uint64_t>& after = jobs_->after;
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    if (sums != nullptr) sums->whole[k].reset();
    if (arrays[k].block.size() == 0) continue;
    if (!run.copied(k)) {
      run.foreignChanged[k] = after[k] != run.checksums[k];
      if (sums != nullptr) sums->whole[k] = after[k];
    } else if (!run.copiedValues[k].empty()) {
      run.uncopiedChanged[k] = after[k] != run.checksums[k];
    }
  }
}

void checkAfter(const FilledHost& host, RoutineRun& run, ArraySums* sums) {
  AfterSums after(host, run, sums);
  inParts(after.parts(), [&](std::size_t k) { after.sumPart(k); });
  after.finish();
}

RoutineRun runRoutine(const Problem& problem, const FilledHost& host, const RoutineSpec& r,
                      void* entry, ArraySums* sums) {
  RoutineRun run = callRoutine(problem, host, r, entry, sums);
  checkAfter(host, run, sums);
  return run;
}

}  // namespace vorax::cli
