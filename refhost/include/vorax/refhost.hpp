// The reference host: a small stand-in for a host property system.
//
// It defines every data area and service that libvorax.so takes from its host, and gives tests,
// the command-line driver and the benchmarks a C++ API to fill the areas, place parameter arrays,
// script the message gate and the other services, and read back everything the library did:
// the gate calls with all their values, the printed records, the service calls and the lines
// written to each output unit.
//
// In guarded mode every placed array lives in its own mapping between two inaccessible pages,
// so a routine that reads or writes one cell past the end (or, with Align::Start, before the
// start) of an array crashes instead of passing.
//
// The host's areas are process-wide, so is this host: one problem at a time, one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vorax.h"

namespace vorax::refhost {

using Index = std::int64_t;

enum class Mode { Plain, Guarded };
// Where a guarded array sits in its mapping: its last cell against the trailing guard page
// (catches overruns) or its first cell against the leading one (catches underruns).
enum class Align { End, Start };

// An array placed in the host's address space, numbered from 1 like the routines number it.
class Block {
 public:
  Block() = default;
  Block(std::int64_t* first, std::size_t cells) : first_(first), cells_(cells) {}

  // The value a HOST_PLOC or HOST_CLOC slot takes to point at this array: the offset, in
  // 8-byte cells from HOST_WORK, of the cell just before element 1.
  Index slotValue() const;
  std::size_t size() const { return cells_; }
  std::int64_t* data() const { return first_; }

  double real(Index k) const;
  void setReal(Index k, double x) const;
  std::int64_t integer(Index k) const;
  void setInteger(Index k, std::int64_t v) const;
  void fillReal(double x) const;
  void fillReal(double x, Index first, std::size_t count) const;  // cells first to first+count-1
  void fillInteger(std::int64_t v) const;
  std::vector<std::int64_t> cells() const;  // a copy of the whole array

 private:
  std::int64_t* checked(Index k) const;
  std::int64_t* first_ = nullptr;
  std::size_t cells_ = 0;
};

struct Component {
  std::string id;       // up to 8 characters, blank-filled
  std::string formula;  // up to 12 characters, four per cell, blank-filled
};

struct GateCall {
  std::string name;  // the 16 characters received
  std::int64_t messageClass, messageNumber, level, setting, p6, p7, p8;
  std::int64_t answer;
};

struct PrintCall {
  std::int64_t records;             // m
  std::vector<std::string> issued;  // records 1 to m, 80 characters each
  std::array<std::string, VORAX_MSGBUF_RECORDS>
      buffer;  // all ten records of HOST_MSGBUF at the call
};

struct OptGetCall {
  const void* optionArea;
  const void* auxArea;
  const std::int64_t* cloc;
  std::array<unsigned char, 48> optionOnEntry;
  std::array<unsigned char, 16> auxOnEntry;
};

struct OptUseCall {
  const void* optionArea;
  const std::int64_t* flagWord;
  std::array<unsigned char, 48> optionOnEntry;
  std::int64_t flagOnEntry;
};

struct ParFetchCall {
  std::int64_t datasetCell;
  std::string name;
  std::int64_t ctl1, ctl2, ctl3, one, ctl4;
  std::array<std::int64_t, 10> resultBlock;
  const std::int64_t* datasetCellAddress;
  const std::int64_t* resultBlockAddress;
};

struct UnitLine {
  std::int32_t unit;
  std::string text;
};

// Services the library called, by name, in call order (the gate and the printer included).
struct ServiceCall {
  std::string service;
  std::size_t index;  // position in that service's own log
};

// Clears every area to zero, releases every placed array and forgets every log and script.
// The message buffer is filled with blanks, the quote character set to '"'.
void reset(Mode mode = Mode::Plain, Align align = Align::End);
Mode mode();

// Places a fresh array of `cells` zero cells and points HOST_PLOC slot `slot` at it. An array
// too large to exist (or to map) throws std::bad_alloc before anything is placed or recorded.
Block place(Index slot, std::size_t cells);
// The same for HOST_CLOC slot `slot` (1 formulas, 2 identifiers).
Block placeComponentData(Index slot, std::size_t cells);
// An array attached to no slot, for arrays passed by reference (the tau array).
Block allocate(std::size_t cells);
// Points a slot at cells of HOST_WORK itself: element 1 at cell `firstCell`.
void pointSlotIntoWork(Index slot, Index firstCell);

// ---- Laying out arrays as the routines address them -------------------------------------------
// The slots, cells per entry and shapes are the library's table (vorax_layout.h); these helpers
// place and index arrays from it, so no caller writes a slot number or an index formula itself.

// The counts an array is laid out for.
struct Extent {
  Index n = 0;       // components
  Index nset = 1;    // data sets
  Index groups = 0;  // functional groups (arrays per group only)
};

// Cells of an array of layout `a` for the extent (vorax_array_cells); std::length_error when a
// count is negative or the size does not fit in 64 bits.
std::size_t cellsOf(const vorax_array& a, const Extent& e);
// Places a fresh array of layout `a`, sized for the extent, at its HOST_PLOC slot.
Block place(const vorax_array& a, const Extent& e);

// Position of ordered pair (i, j) of data set s among the pairs, from 1: i + n (j - 1) +
// n^2 (s - 1).
inline Index pairIndex(Index n, Index i, Index j, Index s) { return vorax_pair_index(n, i, j, s); }
// Element of value v of the V-value pair vector of pair (i, j) of data set s:
// v + V (pairIndex(n, i, j, s) - 1).
inline Index pairElement(Index V, Index n, Index v, Index i, Index j, Index s) {
  return vorax_pair_element(V, n, v, i, j, s);
}
// Element of value c of the r-value record of component i of data set s: c + r ((s - 1) n + i - 1).
inline Index componentElement(Index r, Index n, Index c, Index i, Index s) {
  return vorax_component_element(r, n, c, i, s);
}

// A text cell as the host lays text out: characters 4 cell + 1 to 4 cell + 4 of `text` (as many
// as it has), then blanks to 8 bytes.
std::int64_t textCell(std::string_view text, std::size_t cell);
// `text` laid into cells firstCell to firstCell + cellCount - 1 of `b`, four characters a cell.
void putText(const Block& b, Index firstCell, std::string_view text, std::size_t cellCount);

// Identifiers and formulas of the components, and the component count.
void setComponents(const std::vector<Component>& components);
void setComponentCount(Index n);
void setGroupCount(Index groups);
void setMarker(double marker);
void setTolerance(double tolerance);
void setControl(Index cell, std::int64_t value);         // HOST_ICON
void setMessageControl(Index cell, std::int64_t value);  // HOST_MSGCTL
void setQuote(char quote);
void setTraceUnit(std::int32_t unit);

// The gate answers the scripted values in order, then `thereafter` (1 unless set).
void setGateAnswers(std::vector<std::int64_t> answers, std::int64_t thereafter = 1);
// Or a function decides (it may also change host areas, as a real gate could).
void setGate(std::function<std::int64_t(const GateCall&)> gate);
// HOST_PARFETCH sets result-block cell 3 to the scripted switches in order, then `thereafter`.
void setParFetchSwitches(std::vector<std::int64_t> switches, std::int64_t thereafter = 0);
// Makes HOST_PARFETCH leave `value` in the data-set cell, as a misbehaving host might.
void setParFetchDatasetOverride(std::int64_t value);
// Where HOST_UNITWRITE lines go besides the log: nothing by default.
void setUnitSink(std::function<void(const UnitLine&)> sink);
// What HOST_UNITWRITE does with a line: by default it keeps it in the log (and the service-call
// log) and hands it to the unit sink; counted, it keeps nothing and only counts the line and
// reads every byte of it into a checksum. For a caller that times millions of lines and needs
// only their number, without the log's growth in its figures. reset() brings back the default.
enum class UnitLines { Logged, Counted };
void setUnitLines(UnitLines what);
// Lines written since the logs were last cleared, logged or counted.
std::size_t unitLineCount();
// The sum of every counted line's bytes, in 8-byte words, since the logs were last cleared.
std::uint64_t unitLineChecksum();
// Where printed records go besides the log: nothing by default.
void setPrintSink(std::function<void(const PrintCall&)> sink);

// What the printer keeps of each call: by default the issued records and all ten records of
// HOST_MSGBUF (`buffer`); with Issued, `buffer` is left empty; with SinkOnly, nothing (each call,
// with its issued records, goes only to the print sink, and the service log still numbers the
// calls in order), for a caller that keeps millions of warnings in a form of its own. reset()
// brings back the default.
enum class PrintLog { Buffer, Issued, SinkOnly };
void setPrintLog(PrintLog what);

// For a caller that keeps the logs in a form of its own: with a service sink, each service call
// goes to it (the service's name, and the call's number in that service's own log) and the
// service log keeps nothing; with a gate sink, each gate call goes to it and the gate log keeps
// nothing (the calls are still numbered in order). An empty function brings back the log;
// reset() does too.
void setServiceSink(std::function<void(const char* service, std::size_t index)> sink);
void setGateSink(std::function<void(const GateCall&)> sink);

// The logs, handed over to the caller without a copy; the host's logs are cleared as by
// clearLogs().
struct Logs {
  std::vector<ServiceCall> services;
  std::vector<GateCall> gateCalls;
  std::vector<PrintCall> prints;
  std::vector<ParFetchCall> parFetchCalls;
  std::vector<UnitLine> unitLines;
};
Logs takeLogs();

const std::vector<GateCall>& gateCalls();
const std::vector<PrintCall>& prints();
const std::vector<OptGetCall>& optGetCalls();
const std::vector<OptUseCall>& optUseCalls();
const std::vector<ParFetchCall>& parFetchCalls();
const std::vector<UnitLine>& unitLines();
const std::vector<ServiceCall>& serviceCalls();
// The lines written to one unit.
std::vector<std::string> unitLines(std::int32_t unit);
// The message buffer as ten records of 80 characters.
std::array<std::string, VORAX_MSGBUF_RECORDS> messageBuffer();
void clearLogs();

}  // namespace vorax::refhost
