// The fuzzing harness: turns an input's bytes into a host state for one routine family, runs the
// routine under the guarded reference host, and checks what must hold for every input.
//
// Each input is run four times, every time from a host rebuilt from the same bytes:
//   A  with every array against the other guard page than B, and a gate that declines all;
//   B  with the gate answers the input chooses (any of -1, 0, 1, 2 and extremes);
//   C  as B again: the same results, gate calls, records and trace lines (the library's own
//      persistent cells and the host's service marks carry over from B, and must not matter);
//   D  (routines whose results are the same when called again on their own output) the routine
//      once more on C's output, unchanged.
// After every run:
//   - no cell outside what the routine may write has changed, bit for bit: not in any placed
//     array (the family says which cells of each array the routine may write), not in the rest
//     of the guarded pages around an array, not in HOST_WORK, not in the host's tables and
//     controls (HOST_PLOC, HOST_CLOC, HOST_NCOMP, HOST_RCON, HOST_ICON, HOST_MSGCTL, HOST_PRIV);
//   - the message buffer starts filled with a sentinel and is touched only by a warning that the
//     gate admitted: at every gate call and at the end it holds exactly what the prints left;
//     every print follows its admitting gate call at once, issues records 1 to m of the routine's
//     layout (each 80 printable characters after a blank lead-in, nothing of the sentinel left)
//     and leaves records after m as they were;
//   - every gate call carries the routine's name and the fixed values of its warnings; with the
//     suppression switch on, only warnings without the pre-test reach the gate;
//   - the family's own properties of the results.
// A and B must leave every array the same, bit for bit: results never depend on the gate.
// Any failure prints what broke and aborts, which the fuzzer reports with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "support/layout.hpp"
#include "vorax/refhost.hpp"

namespace fz {

namespace rh = vorax::refhost;
using Index = std::int64_t;

[[noreturn]] void fail(const char* file, int line, const std::string& what);
#define FZ_CHECK(condition, what)                             \
  do {                                                        \
    if (!(condition)) ::fz::fail(__FILE__, __LINE__, (what)); \
  } while (0)

// The input, read front to back; past its end every byte reads as 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint64_t word();
  // A count from lo to hi, both included.
  Index count(Index lo, Index hi);
  // One of the given values.
  template <class T>
  T pick(std::initializer_list<T> values) {
    return values.begin()[byte() % values.size()];
  }
  bool oneIn(unsigned k) { return byte() % k == 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Values for real cells: ordinary small values, the family's interesting values, zeros of both
// signs, the marker and its negation, NaNs, infinities, subnormals, huge values and any bit
// pattern at all.
class Reals {
 public:
  Reals(double marker, std::vector<double> interesting)
      : marker_(marker), interesting_(std::move(interesting)) {}
  double next(Bytes& in) const;
  double marker() const { return marker_; }

 private:
  double marker_;
  std::vector<double> interesting_;
};

// A missing-value marker as a host might set it, now and then something no host should.
double pickMarker(Bytes& in);

inline constexpr std::int64_t kCanary = 0x7ff4c0ffee15beefLL;  // a signalling-NaN pattern
inline constexpr char kSentinel = '\x7f';                      // fills HOST_MSGBUF

// One placed array: its cells before the run, and which cells (1-based) the routine may write.
struct Area {
  std::string name;
  rh::Block block;
  std::function<bool(Index)> mayWrite;  // empty: read only
};

// What a family's build function fills in.
struct Scene {
  std::vector<Area> areas;
  // The routine's call.
  std::function<void()> run;
  // Scripts the host's services afresh before every run (their scripts are used up by a run).
  std::function<void()> beforeRun;
  // The routine's properties on every input: the arrays before and after the run, in the
  // order of `areas`, with the logs of the run still in the reference host.
  std::function<void(const std::vector<std::vector<std::int64_t>>& before,
                     const std::vector<std::vector<std::int64_t>>& after)>
      check;
  // The warnings the routine may issue, for the gate and print checks.
  std::string routineName;  // 16 characters; empty when the routine issues no warning
  std::vector<std::int64_t> classes;
  std::int64_t records = 0;        // m of every layout of the routine
  bool positiveAdmits = false;     // the gate must return > 0 (otherwise != 0)
  bool wilsonLargeValues = false;  // warnings without pre-test, p8 from HOST_MSGCTL cell 20
  bool idempotent = false;         // run D applies
  bool traces = false;             // writes trace lines (checked by the family)

  // Places an array at a HOST_PLOC slot and registers it.
  rh::Block place(const std::string& name, Index slot, std::size_t cells,
                  std::function<bool(Index)> mayWrite = {});
  // An array passed by reference.
  rh::Block allocate(const std::string& name, std::size_t cells,
                     std::function<bool(Index)> mayWrite);
  // Component identifiers and formulas (HOST_CLOC slots 2 and 1, read only), and the count.
  // Identifiers are printable; formulas are taken from `formulas` or made of printable
  // characters, or, with `rawFormulas`, now and then any bit pattern.
  void components(Bytes& in, Index n, const std::vector<std::string>& formulas = {},
                  bool rawFormulas = false);
};

// Fills every cell of a block with values from `reals`, or with the canary now and then when
// `canaries` is set.
void fill(const rh::Block& block, Bytes& in, const Reals& reals);
void fillCanaries(const rh::Block& block, Bytes& in, const Reals& reals);

// The cells of an array as reals.
double real(const std::vector<std::int64_t>& cells, Index k);
std::uint64_t bitsOf(double x);
// The same value: bit for bit, or both NaN (which NaN an operation hands on may depend on the
// order in which the compiler took its operands).
bool sameReal(double x, double y);
// A cell as the routine must have left it, with what the check expected in the message.
void expectReal(const std::vector<std::int64_t>& cells, Index k, double expected,
                const std::string& what);
void expectCell(const std::vector<std::int64_t>& cells, Index k, std::int64_t expected,
                const std::string& what);
// The message numbers of the gate calls of the run, in order.
std::vector<std::int64_t> gateNumbers();

// A warning as the routine must issue it: the message number it asks the gate with and, if the
// gate admits it, its records. A record may hold one general real field (width 10, 3 significant
// digits), checked by the value it reads back as rather than character for character.
struct ExpectedWarning {
  std::int64_t number;
  std::vector<std::string> records;  // 80 characters each, the real field's place blank
  int realRecord = -1;               // 0-based, or -1
  std::size_t realColumn = 0;
  double value = 0;
};
// The run's gate calls and prints are these warnings, in this order.
void expectWarnings(const std::vector<ExpectedWarning>& expected, const std::string& what);

// Pieces of the expected records: a record from its text (lead-in and blanks added), an integer
// field of width w (w asterisks when it does not fit), a quoted component identifier as the host
// holds it.
std::string recordOf(const std::string& text);
std::string integerField(int width, std::int64_t value);
std::string quotedId(Index component);
// The two records of an unsymmetric-pair warning naming pair (i, j) of data set s.
ExpectedWarning unsymmetricPair(std::int64_t number, const std::string& heading, Index i, Index j,
                                Index s, double value);
// The suppression switch (HOST_ICON cell 30) is at 100.
bool suppressed();

// Runs one input of a family through runs A to D and every check.
using Build = void (*)(Bytes& in, Scene& scene);
void fuzzOne(const std::uint8_t* data, std::size_t size, Build build);

// A component count: usually 0 to `most`, the count the arrays are laid out for. Now and then
// the host shows a negative count instead (`shown`), with arrays laid out for none.
struct ComponentCount {
  Index n;
  Index shown;
};
ComponentCount pickComponentCount(Bytes& in, Index most);

// Number of data sets: usually 0 to 4, now and then a negative count or, when the arrays stay
// small, one past the width of the data-set fields; and the data sets to size arrays for.
struct DataSets {
  Index nset;
  Index sized;  // at least 1, so every array exists
};
DataSets pickDataSets(Bytes& in, Index cellsPerDataSet);

}  // namespace fz
