// The reference host's areas, services and logs.
#include "vorax/refhost.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// HOST_WORK proper: small arrays are placed here in plain mode, larger ones on the heap (a slot
// may point anywhere). 64 Ki cells is room for a few-component problem of every model.
constexpr std::size_t kWorkCells = 1 << 16;

}  // namespace

extern "C" {
int64_t HOST_WORK[kWorkCells];
int64_t HOST_PLOC[VORAX_PLOC_SLOTS];
int64_t HOST_CLOC[VORAX_CLOC_SLOTS];
int64_t HOST_NCOMP[13];
double HOST_RCON[2];
int64_t HOST_ICON[30];
char HOST_MSGBUF[VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH];
int64_t HOST_MSGCTL[20];
int64_t HOST_PRIV[16];
}

namespace vorax::refhost {
namespace {

struct Mapping {
  void* base;
  std::size_t length;
};

struct State {
  Mode mode = Mode::Plain;
  Align align = Align::End;
  std::size_t workUsed = 0;
  std::vector<std::unique_ptr<std::int64_t[]>> heapArrays;
  std::vector<Mapping> mappings;

  std::deque<std::int64_t> gateAnswers;
  std::int64_t gateThereafter = 1;
  std::function<std::int64_t(const GateCall&)> gate;
  std::deque<std::int64_t> switches;
  std::int64_t switchThereafter = 0;
  bool overrideDataset = false;
  std::int64_t datasetOverride = 0;
  std::function<void(const UnitLine&)> unitSink;
  UnitLines unitLines = UnitLines::Logged;
  std::size_t unitLineCount = 0;
  std::uint64_t unitLineChecksum = 0;
  std::function<void(const PrintCall&)> printSink;
  PrintLog printLog = PrintLog::Buffer;
  std::size_t printsSunk = 0;  // SinkOnly: the calls handed to the sink since the logs were cleared
  std::function<void(const char*, std::size_t)> serviceSink;
  std::function<void(const GateCall&)> gateSink;
  std::size_t gatesSunk = 0;  // the gate calls handed to the gate sink since the logs were cleared

  std::vector<GateCall> gateCalls;
  std::vector<PrintCall> prints;
  std::vector<OptGetCall> optGets;
  std::vector<OptUseCall> optUses;
  std::vector<ParFetchCall> parFetches;
  std::vector<UnitLine> lines;
  std::vector<ServiceCall> services;
};

State& state() {
  static State s;
  return s;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "refhost: %s\n", what);
  std::abort();
}

void releaseArrays(State& s) {
  for (const Mapping& m : s.mappings) munmap(m.base, m.length);
  s.mappings.clear();
  s.heapArrays.clear();
  s.workUsed = 0;
}

std::int64_t* guardedArray(State& s, std::size_t cells) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = cells * sizeof(std::int64_t);
  const std::size_t dataPages = (bytes + page - 1) / page;
  const std::size_t length = (dataPages + 2) * page;
  void* base = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Out of memory is the caller's to report (the command line exits with a message); any other
  // failure is a fault of the host.
  if (base == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
  if (base == MAP_FAILED) fail("cannot map a guarded array");
  auto* data = static_cast<unsigned char*>(base) + page;
  if (dataPages > 0 && mprotect(data, dataPages * page, PROT_READ | PROT_WRITE) != 0) {
    const bool outOfMemory = errno == ENOMEM;
    munmap(base, length);
    if (outOfMemory) throw std::bad_alloc();
    fail("cannot open a guarded array");
  }
  s.mappings.push_back({base, length});
  unsigned char* first = s.align == Align::End ? data + dataPages * page - bytes : data;
  return reinterpret_cast<std::int64_t*>(first);
}

// Arrays of this size and more are mapped on their own: their pages read as zeros until first
// written, so that a large problem's arrays are not all zeroed (and held) before they are filled,
// and the cells nobody writes never take memory. Huge pages (madvise MADV_HUGEPAGE) were
// measured and left out: on a 2000-component problem of 1.4 GB of arrays they made the whole
// run 3 s slower, the kernel compacting memory to find them. Taking a mapping's pages all at
// once (MAP_POPULATE) was measured as well: 256 MiB in 0.12 s against 0.14 s written page by
// page, in one thread either way, and it would hold an array whole before its cells are filled;
// the command line's host instead fills a large array on several threads, whose first writes
// overlap. (Under AddressSanitizer the arrays stay on the heap, where it sees a write past their
// end.)
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMappedArrayBytes = SIZE_MAX;
#else
constexpr std::size_t kMappedArrayBytes = std::size_t{2} << 20;
#endif

std::int64_t* mappedArray(State& s, std::size_t cells) {
  const std::size_t bytes = cells * sizeof(std::int64_t);
  s.mappings.reserve(s.mappings.size() + 1);
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
  if (base == MAP_FAILED) fail("cannot map an array");
  s.mappings.push_back({base, bytes});
  return static_cast<std::int64_t*>(base);
}

// The most cells an array may have: its bytes, and HOST_WORK's offset to it in cells, must be
// representable. A larger array cannot exist in this address space: out of memory.
constexpr std::size_t kMaxArrayCells = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(std::int64_t);

std::int64_t* newArray(std::size_t cells) {
  if (cells > kMaxArrayCells) throw std::bad_alloc();
  State& s = state();
  if (s.mode == Mode::Guarded) return guardedArray(s, cells);
  if (cells <= kWorkCells - s.workUsed) {
    std::int64_t* first = HOST_WORK + s.workUsed;
    s.workUsed += cells;
    std::fill(first, first + cells, 0);
    return first;
  }
  if (cells >= kMappedArrayBytes / sizeof(std::int64_t)) return mappedArray(s, cells);
  s.heapArrays.push_back(std::make_unique<std::int64_t[]>(cells));  // zeroed
  return s.heapArrays.back().get();
}

Index offsetFromWork(const void* p) {
  const auto delta = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(p) -
                                                reinterpret_cast<std::uintptr_t>(HOST_WORK));
  return static_cast<Index>(delta / static_cast<std::intptr_t>(sizeof(std::int64_t)));
}

void logService(const char* name, std::size_t index) {
  State& s = state();
  if (s.serviceSink) {
    s.serviceSink(name, index);
  } else {
    s.services.push_back({name, index});
  }
}

}  // namespace

Index Block::slotValue() const { return offsetFromWork(first_); }

std::int64_t* Block::checked(Index k) const {
  if (k < 1 || static_cast<std::size_t>(k) > cells_) fail("cell outside a placed array");
  return first_ + (k - 1);
}

double Block::real(Index k) const {
  double x;
  std::memcpy(&x, checked(k), sizeof x);
  return x;
}
void Block::setReal(Index k, double x) const { std::memcpy(checked(k), &x, sizeof x); }
std::int64_t Block::integer(Index k) const { return *checked(k); }
void Block::setInteger(Index k, std::int64_t v) const { *checked(k) = v; }
void Block::fillReal(double x) const { fillReal(x, 1, cells_); }
void Block::fillReal(double x, Index first, std::size_t count) const {
  if (count == 0) return;
  std::int64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  std::int64_t* from = checked(first);
  checked(first + static_cast<Index>(count) - 1);
  std::fill(from, from + count, bits);
}
void Block::fillInteger(std::int64_t v) const { std::fill(first_, first_ + cells_, v); }
std::vector<std::int64_t> Block::cells() const { return {first_, first_ + cells_}; }

void reset(Mode mode, Align align) {
  State& s = state();
  releaseArrays(s);
  s = State{};
  s.mode = mode;
  s.align = align;
  std::memset(HOST_WORK, 0, sizeof HOST_WORK);
  std::memset(HOST_PLOC, 0, sizeof HOST_PLOC);
  std::memset(HOST_CLOC, 0, sizeof HOST_CLOC);
  std::memset(HOST_NCOMP, 0, sizeof HOST_NCOMP);
  std::memset(HOST_RCON, 0, sizeof HOST_RCON);
  std::memset(HOST_ICON, 0, sizeof HOST_ICON);
  std::memset(HOST_MSGBUF, ' ', sizeof HOST_MSGBUF);
  std::memset(HOST_MSGCTL, 0, sizeof HOST_MSGCTL);
  std::memset(HOST_PRIV, 0, sizeof HOST_PRIV);
  setQuote('"');
}

Mode mode() { return state().mode; }

Block place(Index slot, std::size_t cells) {
  if (slot < 1 || slot > VORAX_PLOC_SLOTS) fail("no such HOST_PLOC slot");
  Block b(newArray(cells), cells);
  HOST_PLOC[slot - 1] = b.slotValue();
  return b;
}

Block placeComponentData(Index slot, std::size_t cells) {
  if (slot < 1 || slot > VORAX_CLOC_SLOTS) fail("no such HOST_CLOC slot");
  Block b(newArray(cells), cells);
  HOST_CLOC[slot - 1] = b.slotValue();
  return b;
}

Block allocate(std::size_t cells) { return Block(newArray(cells), cells); }

void pointSlotIntoWork(Index slot, Index firstCell) {
  if (slot < 1 || slot > VORAX_PLOC_SLOTS) fail("no such HOST_PLOC slot");
  HOST_PLOC[slot - 1] = firstCell - 1;
}

std::size_t cellsOf(const vorax_array& a, const Extent& e) {
  const std::int64_t cells = vorax_array_cells(a.shape, a.cells, e.n, e.groups, e.nset);
  if (cells < 0) {
    throw std::length_error("refhost: an array of " + std::to_string(a.cells) +
                            " cells per entry has no size for n = " + std::to_string(e.n) + ", " +
                            std::to_string(e.groups) + " groups and " + std::to_string(e.nset) +
                            " data sets (a count is negative or the size exceeds 64 bits)");
  }
  return static_cast<std::size_t>(cells);
}

Block place(const vorax_array& a, const Extent& e) { return place(a.slot, cellsOf(a, e)); }

std::int64_t textCell(std::string_view text, std::size_t cell) {
  constexpr std::size_t kChars = VORAX_TEXT_CELL_CHARACTERS;
  char bytes[VORAX_CELL_BYTES];
  std::memset(bytes, ' ', sizeof bytes);
  for (std::size_t k = 0; k < kChars && kChars * cell + k < text.size(); ++k) {
    bytes[k] = text[kChars * cell + k];
  }
  std::int64_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

void putText(const Block& b, Index firstCell, std::string_view text, std::size_t cellCount) {
  for (std::size_t c = 0; c < cellCount; ++c) {
    b.setInteger(firstCell + static_cast<Index>(c), textCell(text, c));
  }
}

void setComponents(const std::vector<Component>& components) {
  const std::size_t n = components.size();
  constexpr std::size_t kFormulaCells = VORAX_CLOC_FORMULAS_CELLS;
  constexpr std::size_t kIdCells = VORAX_CLOC_IDENTIFIERS_CELLS;
  const Block formulas = placeComponentData(VORAX_CLOC_FORMULAS_SLOT, kFormulaCells * n);
  const Block ids = placeComponentData(VORAX_CLOC_IDENTIFIERS_SLOT, kIdCells * n);
  for (std::size_t c = 0; c < n; ++c) {
    putText(ids, static_cast<Index>(kIdCells * c) + 1, components[c].id, kIdCells);
    putText(formulas, static_cast<Index>(kFormulaCells * c) + 1, components[c].formula,
            kFormulaCells);
  }
  setComponentCount(static_cast<Index>(n));
}

void setComponentCount(Index n) { HOST_NCOMP[0] = n; }
void setGroupCount(Index groups) { HOST_NCOMP[12] = groups; }
void setMarker(double marker) { HOST_RCON[0] = marker; }
void setTolerance(double tolerance) { HOST_RCON[1] = tolerance; }
void setControl(Index cell, std::int64_t value) { HOST_ICON[cell - 1] = value; }
void setMessageControl(Index cell, std::int64_t value) { HOST_MSGCTL[cell - 1] = value; }
void setQuote(char quote) { std::memcpy(&HOST_MSGCTL[15], &quote, 1); }
void setTraceUnit(std::int32_t unit) {
  std::memcpy(reinterpret_cast<unsigned char*>(HOST_PRIV) + 64, &unit, sizeof unit);
}

void setGateAnswers(std::vector<std::int64_t> answers, std::int64_t thereafter) {
  State& s = state();
  s.gate = nullptr;
  s.gateAnswers.assign(answers.begin(), answers.end());
  s.gateThereafter = thereafter;
}
void setGate(std::function<std::int64_t(const GateCall&)> gate) { state().gate = std::move(gate); }
void setParFetchSwitches(std::vector<std::int64_t> switches, std::int64_t thereafter) {
  state().switches.assign(switches.begin(), switches.end());
  state().switchThereafter = thereafter;
}
void setParFetchDatasetOverride(std::int64_t value) {
  state().overrideDataset = true;
  state().datasetOverride = value;
}
void setUnitSink(std::function<void(const UnitLine&)> sink) { state().unitSink = std::move(sink); }
void setUnitLines(UnitLines what) { state().unitLines = what; }
std::size_t unitLineCount() { return state().unitLineCount; }
std::uint64_t unitLineChecksum() { return state().unitLineChecksum; }
void setPrintSink(std::function<void(const PrintCall&)> sink) {
  state().printSink = std::move(sink);
}

const std::vector<GateCall>& gateCalls() { return state().gateCalls; }
const std::vector<PrintCall>& prints() { return state().prints; }
const std::vector<OptGetCall>& optGetCalls() { return state().optGets; }
const std::vector<OptUseCall>& optUseCalls() { return state().optUses; }
const std::vector<ParFetchCall>& parFetchCalls() { return state().parFetches; }
const std::vector<UnitLine>& unitLines() { return state().lines; }
const std::vector<ServiceCall>& serviceCalls() { return state().services; }

std::vector<std::string> unitLines(std::int32_t unit) {
  std::vector<std::string> out;
  for (const UnitLine& l : state().lines) {
    if (l.unit == unit) out.push_back(l.text);
  }
  return out;
}

std::array<std::string, VORAX_MSGBUF_RECORDS> messageBuffer() {
  std::array<std::string, VORAX_MSGBUF_RECORDS> records;
  constexpr std::size_t kLength = VORAX_MSGBUF_RECORD_LENGTH;
  for (std::size_t r = 0; r < records.size(); ++r) {
    records[r].assign(HOST_MSGBUF + kLength * r, kLength);
  }
  return records;
}

void setPrintLog(PrintLog what) { state().printLog = what; }

void setServiceSink(std::function<void(const char* service, std::size_t index)> sink) {
  state().serviceSink = std::move(sink);
}

void setGateSink(std::function<void(const GateCall&)> sink) { state().gateSink = std::move(sink); }

Logs takeLogs() {
  State& s = state();
  Logs logs{std::move(s.services), std::move(s.gateCalls), std::move(s.prints),
            std::move(s.parFetches), std::move(s.lines)};
  clearLogs();
  return logs;
}

void clearLogs() {
  State& s = state();
  s.gateCalls.clear();
  s.prints.clear();
  s.optGets.clear();
  s.optUses.clear();
  s.parFetches.clear();
  s.lines.clear();
  s.services.clear();
  s.unitLineCount = 0;
  s.unitLineChecksum = 0;
  s.printsSunk = 0;
  s.gatesSunk = 0;
}

}  // namespace vorax::refhost

// ---- The host services ----------------------------------------------------------------------

using namespace vorax::refhost;

extern "C" int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class,
                                 const int64_t* msg_number, const int64_t* level,
                                 const int64_t* setting, const int64_t* p6, const int64_t* p7,
                                 const int64_t* p8) {
  auto& s = state();
  GateCall call{std::string(name, 16), *msg_class, *msg_number, *level, *setting, *p6, *p7, *p8, 0};
  if (s.gate) {
    call.answer = s.gate(call);
  } else if (!s.gateAnswers.empty()) {
    call.answer = s.gateAnswers.front();
    s.gateAnswers.pop_front();
  } else {
    call.answer = s.gateThereafter;
  }
  if (s.gateSink) {
    s.gateSink(call);
    logService("HOST_MSGCHECK", s.gatesSunk++);
    return call.answer;
  }
  s.gateCalls.push_back(call);
  logService("HOST_MSGCHECK", s.gateCalls.size() - 1);
  return call.answer;
}

extern "C" void HOST_MSGPRINT(const int64_t* records) {
  auto& s = state();
  PrintCall call{*records, {}, {}};
  const bool whole = s.printLog == PrintLog::Buffer;
  if (whole) call.buffer = messageBuffer();
  constexpr std::size_t kLength = VORAX_MSGBUF_RECORD_LENGTH;
  for (int64_t r = 0; r < *records && r < VORAX_MSGBUF_RECORDS; ++r) {
    const auto k = static_cast<std::size_t>(r);
    call.issued.push_back(whole ? call.buffer[k] : std::string(HOST_MSGBUF + kLength * k, kLength));
  }
  if (s.printLog == PrintLog::SinkOnly) {
    logService("HOST_MSGPRINT", s.printsSunk++);
    if (s.printSink) s.printSink(call);
    return;
  }
  s.prints.push_back(std::move(call));
  logService("HOST_MSGPRINT", s.prints.size() - 1);
  if (s.printSink) s.printSink(s.prints.back());
}

extern "C" void HOST_OPTGET(void* option_area, void* aux_area, int64_t* cloc) {
  auto& s = state();
  OptGetCall call{option_area, aux_area, cloc, {}, {}};
  std::memcpy(call.optionOnEntry.data(), option_area, 48);
  std::memcpy(call.auxOnEntry.data(), aux_area, 16);
  s.optGets.push_back(call);
  logService("HOST_OPTGET", s.optGets.size() - 1);
  // Leave a mark of this call in both areas, so a test can see that the areas persist and that
  // HOST_OPTUSE receives what was left here.
  const auto mark = static_cast<std::int64_t>(s.optGets.size());
  std::memcpy(option_area, &mark, sizeof mark);
  std::memcpy(aux_area, &mark, sizeof mark);
}

extern "C" void HOST_OPTUSE(void* option_area, int64_t* flag_word) {
  auto& s = state();
  OptUseCall call{option_area, flag_word, {}, *flag_word};
  std::memcpy(call.optionOnEntry.data(), option_area, 48);
  s.optUses.push_back(call);
  logService("HOST_OPTUSE", s.optUses.size() - 1);
  *flag_word = 7;  // the routine must reset it before every call
}

extern "C" void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1,
                              int64_t* ctl2, int64_t* result_block, int64_t* ctl3,
                              const int64_t* one, int64_t* ctl4) {
  auto& s = state();
  ParFetchCall call{*dataset_cell, std::string(name, 16), *ctl1, *ctl2, *ctl3, *one, *ctl4, {},
                    dataset_cell,  result_block};
  std::memcpy(call.resultBlock.data(), result_block, sizeof call.resultBlock);
  s.parFetches.push_back(call);
  logService("HOST_PARFETCH", s.parFetches.size() - 1);
  int64_t sw = s.switchThereafter;
  if (!s.switches.empty()) {
    sw = s.switches.front();
    s.switches.pop_front();
  }
  result_block[2] = sw;
  // The control cells come back changed, so a test sees that they are set before every call.
  *ctl1 = *ctl2 = *ctl3 = *ctl4 = -1;
  if (s.overrideDataset) *dataset_cell = s.datasetOverride;
}

extern "C" void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length) {
  auto& s = state();
  ++s.unitLineCount;
  if (s.unitLines == UnitLines::Counted) {
    const auto bytes = static_cast<std::size_t>(*length);
    std::uint64_t sum = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + at, sizeof word);
      sum += word;
    }
    for (; at < bytes; ++at) sum += static_cast<unsigned char>(text[at]);
    s.unitLineChecksum += sum;
    return;
  }
  s.lines.push_back({*unit, std::string(text, static_cast<std::size_t>(*length))});
  logService("HOST_UNITWRITE", s.lines.size() - 1);
  if (s.unitSink) s.unitSink(s.lines.back());
}
