// The fuzzing harness's runs and checks (see harness.hpp).
#include "harness.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fz {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// What the harness sets besides the family's arrays: the controls the gate receives, the
// suppression switch, the quote character and the gate's answers.
struct Controls {
  std::int64_t level, setting, suppression, msgctl20;
  char quote;
  rh::Align align;
  std::vector<std::int64_t> answers;  // cycled; empty: always 1
};

// Takes its bytes from the front of the input in a fixed order, before the family's build reads
// the rest. Adding, removing or reordering a read here shifts what every later byte of an existing
// input means.
Controls readControls(Bytes& in) {
  Controls c;
  c.align = in.byte() & 1 ? rh::Align::Start : rh::Align::End;
  c.level = in.pick<std::int64_t>({0, 1, 4, 7, 8, 9, 10, -1, 100, INT64_MAX, INT64_MIN});
  c.setting = in.pick<std::int64_t>({0, 1, 6, -3});
  // 0 and 100 are listed twice. 99 and 101 lie on either side of 100, the one value that
  // suppressed() tests for, so a routine comparing with < or > instead of equality shows up.
  c.suppression = in.pick<std::int64_t>({0, 0, 100, 100, 99, 101, -100, 1});
  c.msgctl20 = in.pick<std::int64_t>({2, 9, 0, -1});
  // The result lies in 32 to 126: a byte of 200 gives 200 % 95 = 10, so character 42, '*'. It must
  // be printable because printed() rejects a record holding any other character.
  c.quote = static_cast<char>(32 + in.byte() % 95);
  const Index answers = in.count(0, 8);
  for (Index k = 0; k < answers; ++k) {
    c.answers.push_back(in.pick<std::int64_t>({-1, 0, 1, 2, 3, -2, INT64_MAX, INT64_MIN}));
  }
  return c;
}

// The host's tables and controls, which no routine writes.
struct HostTables {
  // The array lengths here decide how many bytes hostTables() copies, so each must fit the host
  // array it mirrors.
  std::array<std::int64_t, 1567> ploc;
  std::array<std::int64_t, 2> cloc;
  std::array<std::int64_t, 13> ncomp;
  // Kept as raw 64-bit words, so the defaulted equality compares bit patterns and not floating
  // values.
  std::array<std::uint64_t, 2> rcon;
  std::array<std::int64_t, 30> icon;
  std::array<std::int64_t, 20> msgctl;
  std::array<std::int64_t, 16> priv;
  bool operator==(const HostTables&) const = default;
};

HostTables hostTables() {
  HostTables t;
  std::memcpy(t.ploc.data(), HOST_PLOC, sizeof t.ploc);
  std::memcpy(t.cloc.data(), HOST_CLOC, sizeof t.cloc);
  std::memcpy(t.ncomp.data(), HOST_NCOMP, sizeof t.ncomp);
  std::memcpy(t.rcon.data(), HOST_RCON, sizeof t.rcon);
  std::memcpy(t.icon.data(), HOST_ICON, sizeof t.icon);
  std::memcpy(t.msgctl.data(), HOST_MSGCTL, sizeof t.msgctl);
  std::memcpy(t.priv.data(), HOST_PRIV, sizeof t.priv);
  return t;
}

// HOST_WORK in guarded mode holds no array: it stays zero. (The reference host's 64 Ki cells.)
bool workStillZero() {
  // 65536 cells of 8 bytes make 512 KiB; static storage keeps that off the stack.
  static const std::int64_t zeros[1 << 16] = {};
  return std::memcmp(HOST_WORK, zeros, sizeof zeros) == 0;
}

// HOST_MSGBUF's 800 characters.
using Buffer = std::array<char, 800>;

bool bufferIs(const Buffer& b) { return std::memcmp(HOST_MSGBUF, b.data(), b.size()) == 0; }

std::string quoted(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch >= 32 && ch < 127) {
      out += ch;
    } else {
      char hex[8];
      // Without the cast to unsigned char a negative char would be sign-extended and print as
      // eight hex digits, not two.
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(ch));
      out += hex;
    }
  }
  return "\"" + out + "\"";
}

// The live state of one run that the gate and the printer check against.
struct Live {
  // Both pointers borrow objects owned by runChecked's caller and are set anew at the start of
  // each run. The state is global because the gate and the print sink are plain functions that
  // receive nothing but the call.
  const Scene* scene = nullptr;
  const Controls* controls = nullptr;
  bool declineAll = false;
  // Counts the answers drawn in this run; gate() reduces it modulo the list's length.
  std::size_t nextAnswer = 0;
  Buffer expected;  // HOST_MSGBUF as the prints so far have left it
};
Live live;

// An answer of -1 shows the difference: it declines when positiveAdmits is set and admits
// otherwise. 0 declines under both rules. It reads live.scene, so every caller, expectWarnings
// included, needs a run to have set that.
bool admits(std::int64_t answer) { return live.scene->positiveAdmits ? answer > 0 : answer != 0; }

// Stands in for the host's message gate during a run: it checks each argument against the scene
// and the controls, then supplies the next answer. The checks come first, so a bad call fails
// whatever the answer would have been.
std::int64_t gate(const rh::GateCall& call) {
  const Scene& scene = *live.scene;
  const Controls& c = *live.controls;
  FZ_CHECK(!scene.routineName.empty(), "a routine without warnings called the gate");
  FZ_CHECK(call.name == scene.routineName, "gate called with the name " + quoted(call.name));
  FZ_CHECK(std::find(scene.classes.begin(), scene.classes.end(), call.messageClass) !=
               scene.classes.end(),
           "gate called with class " + std::to_string(call.messageClass));
  FZ_CHECK(call.messageNumber == 1 || call.messageNumber == 2, "message number not 1 or 2");
  FZ_CHECK(call.setting == c.setting && call.p6 == 0 && call.p7 == 1,
           "gate positions 5 to 7 are not HOST_ICON cell 8, 0, 1");
  FZ_CHECK(call.level == c.level, "gate level is not HOST_ICON cell 11");
  // Position 8 is normally 2; only a scene with wilsonLargeValues may pass the value of
  // HOST_MSGCTL cell 20 instead.
  const bool largeValue = scene.wilsonLargeValues && call.p8 == c.msgctl20;
  FZ_CHECK(call.p8 == 2 || largeValue, "gate position 8 is " + std::to_string(call.p8));
  if (c.suppression == 100) {
    // Only the large-value warnings have no pre-test; they are known by position 8 when
    // HOST_MSGCTL cell 20 differs from the usual 2.
    FZ_CHECK(scene.wilsonLargeValues && (c.msgctl20 == 2 || largeValue),
             "a pre-tested warning reached the gate with HOST_ICON cell 30 at 100");
  }
  FZ_CHECK(bufferIs(live.expected),
           "HOST_MSGBUF changed without an admitted warning (seen at a gate call)");
  // 0 declines under either admitting rule. Returning here also leaves the answer list untouched.
  if (live.declineAll) return 0;
  if (c.answers.empty()) return 1;
  // With answers {0, 3} successive calls get 0, 3, 0, 3 and so on; runChecked sets the counter
  // back to 0, so a repeated run sees the same sequence.
  return c.answers[live.nextAnswer++ % c.answers.size()];
}

void printed(const rh::PrintCall& call) {
  const Scene& scene = *live.scene;
  const auto& services = rh::serviceCalls();
  // The last log entry is the print itself, so the one before it must be the gate call. This
  // relies on the print being logged before the sink is called. The entry's index leads to the
  // matching gate call and its answer.
  FZ_CHECK(services.size() >= 2 && services[services.size() - 2].service == "HOST_MSGCHECK" &&
               admits(rh::gateCalls()[services[services.size() - 2].index].answer),
           "a print that does not follow an admitting gate call");
  FZ_CHECK(call.records == scene.records, "print of " + std::to_string(call.records) + " records");
  // The buffer is ten records of 80 characters. For a print of 2 records, records 0 and 1 are
  // checked and copied to offsets 0 and 80 of live.expected, while records 2 to 9 must still hold
  // what earlier prints or the sentinel fill left there.
  for (std::size_t r = 0; r < 10; ++r) {
    const std::string& record = call.buffer[r];
    if (static_cast<std::int64_t>(r) < call.records) {
      // This must precede the copy below, which reads 80 characters from the record.
      FZ_CHECK(record.size() == 80, "a record not of 80 characters");
      FZ_CHECK(record.compare(0, 6, "      ") == 0,
               "record without the lead-in: " + quoted(record));
      for (char ch : record) {
        FZ_CHECK(ch >= 32 && ch < 127,
                 "record not blank-filled or not printable: " + quoted(record));
      }
      std::memcpy(live.expected.data() + 80 * r, record.data(), 80);
    } else {
      FZ_CHECK(record.compare(0, 80, live.expected.data() + 80 * r, 80) == 0,
               "record " + std::to_string(r + 1) + " after m changed: " + quoted(record));
    }
  }
}

// Every array's cells, in the order of the scene's areas.
std::vector<std::vector<std::int64_t>> cellsOf(const Scene& scene) {
  // Cells are taken as 64-bit integers, so comparing two snapshots is by bit pattern: 0.0 turning
  // into -0.0 counts as a change, and an untouched NaN equals itself.
  std::vector<std::vector<std::int64_t>> cells;
  for (const Area& a : scene.areas) cells.push_back(a.block.cells());
  return cells;
}

// The bytes of an array's pages that lie outside it: zero when the mapping was made, and no
// routine's business.
bool slackUntouched(const rh::Block& b, rh::Align align) {
  // The masks below rely on the page size being a power of two. With 4096-byte pages, a 10-cell
  // array placed at a page's end starts at offset 4016, leaving bytes 0 to 4015 to check; placed
  // at the start, it leaves bytes 80 to 4095.
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(b.data());
  const std::uintptr_t end = first + b.size() * sizeof(std::int64_t);
  std::uintptr_t from, to;
  // The alignment must be the one the host was reset with, or the wrong side of the array is
  // examined.
  if (align == rh::Align::End) {
    from = first & ~(page - 1);
    to = first;
  } else {
    from = end;
    to = (end + page - 1) & ~(page - 1);
  }
  static const unsigned char zeros[1 << 16] = {};
  // The slack is shorter than one page, so the zeros cover pages up to 64 KiB; the length test
  // keeps memcmp from reading past them on larger pages. An array that fills its pages exactly
  // leaves a length of 0, which passes.
  return to - from <= sizeof zeros &&
         std::memcmp(reinterpret_cast<const void*>(from), zeros, to - from) == 0;
}

// Holds copies, not references, because the next run clears the logs and the next buildHost resets
// the host, while fuzzOne still compares the earlier results.
struct Outcome {
  std::vector<std::vector<std::int64_t>> cells;
  std::vector<rh::GateCall> gates;
  std::vector<rh::PrintCall> prints;
  std::vector<rh::UnitLine> lines;
  std::vector<std::string> services;
};

bool sameGates(const std::vector<rh::GateCall>& a, const std::vector<rh::GateCall>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const rh::GateCall &x = a[k], &y = b[k];
    if (x.name != y.name || x.messageClass != y.messageClass ||
        x.messageNumber != y.messageNumber || x.level != y.level || x.setting != y.setting ||
        x.p6 != y.p6 || x.p7 != y.p7 || x.p8 != y.p8 || x.answer != y.answer) {
      return false;
    }
  }
  return true;
}

// Compares the record count and the issued records only; printed() has already checked the buffer
// as a whole during each run.
bool samePrints(const std::vector<rh::PrintCall>& a, const std::vector<rh::PrintCall>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].records != b[k].records || a[k].issued != b[k].issued) return false;
  }
  return true;
}

bool sameLines(const std::vector<rh::UnitLine>& a, const std::vector<rh::UnitLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].unit != b[k].unit || a[k].text != b[k].text) return false;
  }
  return true;
}

// Runs the scene's routine once on the host as it stands and checks everything a single run
// must satisfy. `before` is what the arrays held going in.
Outcome runChecked(const Scene& scene, const Controls& controls, rh::Align align, bool declineAll) {
  rh::clearLogs();
  // The buffer and live.expected must start with the same fill, or the first bufferIs check fails
  // before any warning is printed.
  std::memset(HOST_MSGBUF, kSentinel, 800);
  live.scene = &scene;
  live.controls = &controls;
  live.declineAll = declineAll;
  live.nextAnswer = 0;
  live.expected.fill(kSentinel);
  rh::setGate(gate);
  rh::setPrintSink(printed);
  // Runs before the snapshots below, so what it changes in the arrays or tables is not held
  // against the routine.
  if (scene.beforeRun) scene.beforeRun();

  const std::vector<std::vector<std::int64_t>> before = cellsOf(scene);
  const HostTables tables = hostTables();
  scene.run();
  const std::vector<std::vector<std::int64_t>> after = cellsOf(scene);

  FZ_CHECK(hostTables() == tables, "a host table or control changed");
  FZ_CHECK(workStillZero(), "a cell of HOST_WORK outside every array changed");
  for (std::size_t a = 0; a < scene.areas.size(); ++a) {
    const Area& area = scene.areas[a];
    FZ_CHECK(slackUntouched(area.block, align),
             "the page around " + area.name + " was written outside the array");
    for (std::size_t k = 0; k < before[a].size(); ++k) {
      // mayWrite is asked only about cells whose bits differ. An area with an empty mayWrite is
      // read-only, and the cell number passed is counted from 1.
      if (before[a][k] == after[a][k]) continue;
      const Index cell = static_cast<Index>(k) + 1;
      FZ_CHECK(area.mayWrite && area.mayWrite(cell),
               "cell " + std::to_string(cell) + " of " + area.name + " changed");
    }
  }
  FZ_CHECK(bufferIs(live.expected),
           "HOST_MSGBUF changed without an admitted warning (seen at the end)");
  const auto& services = rh::serviceCalls();
  for (std::size_t k = 0; k < services.size(); ++k) {
    if (services[k].service != "HOST_MSGCHECK") continue;
    // Each gate call is paired with the very next service call: an admitted one must be followed
    // at once by a print, a declined one must not. The last entry in the log has no follower and
    // so counts as not printed.
    const bool admitted = admits(rh::gateCalls()[services[k].index].answer);
    const bool followed = k + 1 < services.size() && services[k + 1].service == "HOST_MSGPRINT";
    FZ_CHECK(admitted == followed,
             admitted ? "an admitted warning was not printed" : "a declined warning was printed");
  }
  if (!scene.traces) FZ_CHECK(rh::unitLines().empty(), "trace lines from a routine without");
  // The logs and the live state still belong to this run here, which is what lets a scene's check
  // use expectWarnings and gateNumbers.
  if (scene.check) scene.check(before, after);

  Outcome out{after, rh::gateCalls(), rh::prints(), rh::unitLines(), {}};
  for (const rh::ServiceCall& call : services) out.services.push_back(call.service);
  rh::setGate(nullptr);
  rh::setPrintSink(nullptr);
  return out;
}

// Resets the host and builds the input's state: controls first, then the family's arrays.
Controls buildHost(const std::uint8_t* data, std::size_t size, Build build, Scene& scene,
                   bool otherAlign) {
  Bytes in(data, size);
  // The controls come first because the reset below needs the alignment they hold.
  Controls c = readControls(in);
  rh::Align align = c.align;
  if (otherAlign) align = align == rh::Align::End ? rh::Align::Start : rh::Align::End;
  // The alignment actually used goes back into the controls, since runChecked needs it to find the
  // slack. Flipping it consumes no input, so the build reads the same bytes under either
  // alignment.
  c.align = align;
  rh::reset(rh::Mode::Guarded, align);
  rh::setControl(11, c.level);
  rh::setControl(8, c.setting);
  rh::setControl(30, c.suppression);
  rh::setMessageControl(20, c.msgctl20);
  rh::setQuote(c.quote);
  build(in, scene);
  return c;
}

}  // namespace

// Aborts instead of throwing, so no handler can swallow the failure and the fuzzer sees the input
// as a crash.
[[noreturn]] void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\nproperty failed at %s:%d: %s\n", file, line, what.c_str());
  std::abort();
}

// The first byte ends up most significant: 01 02 03 04 05 06 07 08 gives 0x0102030405060708.
std::uint64_t Bytes::word() {
  std::uint64_t w = 0;
  for (int k = 0; k < 8; ++k) w = w << 8 | byte();
  return w;
}

// Both bounds are included: count(0, 8) on a byte of 20 gives 20 % 9 = 2. hi must not be below lo,
// as hi = lo - 1 would divide by zero, and a single byte can reach at most 256 different values.
Index Bytes::count(Index lo, Index hi) {
  return lo + static_cast<Index>(byte() % static_cast<std::uint64_t>(hi - lo + 1));
}

// Kinds 8 to 17 are special values, and 18 to 23 draw from interesting_ when it has entries. The
// rest, kinds 0 to 7 and 18 to 23 with an empty list, give quarter steps from -32 to 31.75, which
// are exact in binary.
double Reals::next(Bytes& in) const {
  const std::uint8_t kind = in.byte() % 24;
  switch (kind) {
    case 8:
      return 0.0;
    case 9:
      return -0.0;
    case 10:
      return marker_;
    case 11:
      return -marker_;
    case 12:
      return in.oneIn(2) ? std::numeric_limits<double>::quiet_NaN()
                         : -std::numeric_limits<double>::quiet_NaN();
    case 13:
      return kInf;
    case 14:
      return -kInf;
    case 15:
      // 1 to 256 times the smallest subnormal, of either sign.
      return std::numeric_limits<double>::denorm_min() * (1 + in.byte()) * (in.oneIn(2) ? 1 : -1);
    case 16:
      return in.pick<double>({std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(), 1e300, -1e300, 1e20, 1e35, -1e35,
                              4.9e-300});
    case 17:
      // Any bit pattern at all, including NaNs with arbitrary payloads.
      return std::bit_cast<double>(in.word());
    default:
      if (kind >= 18 && !interesting_.empty()) {
        return interesting_[in.byte() % interesting_.size()];
      }
      return static_cast<std::int8_t>(in.byte()) * 0.25;
  }
}

double pickMarker(Bytes& in) {
  return in.pick<double>({1e35, 1e35, 1e35, 1e35, 1e30, -1e35, 0.0, 1.0, 2.5,
                          std::numeric_limits<double>::quiet_NaN(), kInf, -0.0});
}

rh::Block Scene::place(const std::string& name, Index slot, std::size_t cells,
                       std::function<bool(Index)> mayWrite) {
  const rh::Block b = rh::place(slot, cells);
  // Areas are recorded in the order of the calls, and cellsOf keeps it, so an area's position here
  // is also its index in the before and after cells passed to a scene's check.
  areas.push_back({name, b, std::move(mayWrite)});
  return b;
}

rh::Block Scene::allocate(const std::string& name, std::size_t cells,
                          std::function<bool(Index)> mayWrite) {
  const rh::Block b = rh::allocate(cells);
  areas.push_back({name, b, std::move(mayWrite)});
  return b;
}

namespace {

// Up to twelve characters laid four to a cell, the rest of each cell blank, as the host lays
// identifiers and formulas; the upper four bytes of a cell now and then hold anything.
void putText(const rh::Block& b, Index firstCell, const std::string& text, Index cells, Bytes& in) {
  for (Index c = 0; c < cells; ++c) {
    unsigned char cell[8];
    const std::int64_t laid = rh::textCell(text, static_cast<std::size_t>(c));
    std::memcpy(cell, &laid, sizeof cell);
    if (in.oneIn(8)) {
      // Only bytes 4 to 7 are disturbed; the four characters sit in bytes 0 to 3, the part
      // quotedId reads back. Going through memcpy both ways keeps the bytes in memory order.
      for (int k = 4; k < 8; ++k) cell[k] = in.byte();
    }
    std::int64_t v;
    std::memcpy(&v, cell, sizeof v);
    b.setInteger(firstCell + c, v);
  }
}

std::string printable(Bytes& in, std::size_t length) {
  std::string s;
  for (std::size_t k = 0; k < length; ++k) s += static_cast<char>(32 + in.byte() % 95);
  return s;
}

}  // namespace

void Scene::components(Bytes& in, Index n, const std::vector<std::string>& formulas,
                       bool rawFormulas) {
  // n must not be negative: the cast would turn -1 into a huge count. pickComponentCount's first
  // value meets this.
  const std::size_t count = static_cast<std::size_t>(n);
  // A formula takes three cells and an identifier two, at four characters each. Component 2 thus
  // has formula cells 4 to 6 and identifier cells 3 and 4.
  const rh::Block f = rh::placeComponentData(1, 3 * count);
  const rh::Block ids = rh::placeComponentData(2, 2 * count);
  for (Index i = 1; i <= n; ++i) {
    std::string id;
    switch (in.byte() % 4) {
      case 0:
        id = printable(in, 8);
        break;
      case 1:
        id = "";
        break;
      default:
        id = "C" + std::to_string(i);
    }
    putText(ids, 2 * i - 1, id, 2, in);
    // A raw formula fills all eight bytes of its three cells with input, so its characters need
    // not be printable; the continue keeps the text version from overwriting it.
    if (rawFormulas && in.oneIn(4)) {
      for (Index c = 1; c <= 3; ++c)
        f.setInteger(3 * (i - 1) + c, static_cast<std::int64_t>(in.word()));
      continue;
    }
    std::string formula;
    if (!formulas.empty() && !in.oneIn(5)) {
      formula = formulas[in.byte() % formulas.size()];
    } else {
      formula = printable(in, in.byte() % 13);
    }
    putText(f, 3 * (i - 1) + 1, formula, 3, in);
  }
  // The empty mayWrite makes both arrays read-only for the routine under test.
  areas.push_back({"component formulas", f, {}});
  areas.push_back({"component identifiers", ids, {}});
  rh::setComponentCount(n);
}

void fill(const rh::Block& block, Bytes& in, const Reals& reals) {
  for (std::size_t k = 1; k <= block.size(); ++k)
    block.setReal(static_cast<Index>(k), reals.next(in));
}

// Most cells hold kCanary, so a check can tell a cell the routine left alone from one it set; the
// occasional real varies what the output array holds going in.
void fillCanaries(const rh::Block& block, Bytes& in, const Reals& reals) {
  for (std::size_t k = 1; k <= block.size(); ++k) {
    if (in.oneIn(4)) {
      block.setReal(static_cast<Index>(k), reals.next(in));
    } else {
      block.setInteger(static_cast<Index>(k), kCanary);
    }
  }
}

// k counts from 1, as the host's cells do, so cell 1 is element 0.
double real(const std::vector<std::int64_t>& cells, Index k) {
  return std::bit_cast<double>(cells[static_cast<std::size_t>(k - 1)]);
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// 0.0 and -0.0 are different here, while any two NaNs match whatever their sign or payload.
bool sameReal(double x, double y) {
  return bitsOf(x) == bitsOf(y) || (std::isnan(x) && std::isnan(y));
}

namespace {
// 17 significant digits identify a finite double exactly, and the bits tell apart what the decimal
// form cannot, such as NaN payloads.
std::string show(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%016llx)", x,
                static_cast<unsigned long long>(bitsOf(x)));
  return text;
}
}  // namespace

void expectReal(const std::vector<std::int64_t>& cells, Index k, double expected,
                const std::string& what) {
  const double got = real(cells, k);
  FZ_CHECK(sameReal(got, expected), what + " (cell " + std::to_string(k) + "): " + show(got) +
                                        ", expected " + show(expected));
}

// Compares the exact bits, unlike expectReal, so it suits cells that must hold a particular NaN or
// a non-real pattern.
void expectCell(const std::vector<std::int64_t>& cells, Index k, std::int64_t expected,
                const std::string& what) {
  const std::int64_t got = cells[static_cast<std::size_t>(k - 1)];
  FZ_CHECK(got == expected, what + " (cell " + std::to_string(k) +
                                "): " + show(std::bit_cast<double>(got)) + ", expected " +
                                show(std::bit_cast<double>(expected)));
}

std::vector<std::int64_t> gateNumbers() {
  std::vector<std::int64_t> numbers;
  for (const rh::GateCall& call : rh::gateCalls()) numbers.push_back(call.messageNumber);
  return numbers;
}

// Element 29 is cell 30, which buildHost sets from the suppression control.
bool suppressed() { return HOST_ICON[29] == 100; }

// The resize pads short text with blanks and cuts anything beyond 74 characters, so the record is
// always 80 long.
std::string recordOf(const std::string& text) {
  std::string r = "      " + text;
  r.resize(80, ' ');
  return r;
}

// Right-justified, with asterisks when the value does not fit, as a Fortran integer field prints.
// Width 3 gives "  7" for 7 and "***" for 1000; the minus sign takes a place, so -100 overflows
// too.
std::string integerField(int width, std::int64_t value) {
  const std::string digits = std::to_string(value);
  if (digits.size() > static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

// Component 3 has its identifier in cells 5 and 6; four characters from each give eight, blanks
// kept, between two quote characters.
std::string quotedId(Index component) {
  std::string id;
  for (Index cell : {2 * component - 1, 2 * component}) {
    // The cell's address formed as the library forms it: the array may lie outside HOST_WORK.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(HOST_WORK) +
                              static_cast<std::uintptr_t>(HOST_CLOC[1] + cell - 1) * 8U;
    // Four bytes only: putText may have left anything in the upper half of the cell.
    id.append(reinterpret_cast<const char*>(at), 4);
  }
  char quote;
  // The quote is the first byte of HOST_MSGCTL cell 16, read from the host so that the expected
  // text follows whichever character the input chose.
  std::memcpy(&quote, &HOST_MSGCTL[15], 1);
  return quote + id + quote;
}

ExpectedWarning unsymmetricPair(std::int64_t number, const std::string& heading, Index i, Index j,
                                Index s, double value) {
  const std::string second =
      "NOT SYMMETRIC (DATA SET " + integerField(3, s) + "); VALUE ASSUMED = ";
  // The second record, index 1, carries the value. Its text is 46 characters, so with the six
  // blanks of the lead-in the field starts at zero-based column 52 and runs to 61.
  ExpectedWarning w{number,
                    {recordOf(heading + quotedId(i) + "-" + quotedId(j)), recordOf(second)},
                    1,
                    6 + second.size(),
                    value};
  return w;
}

namespace {

// A general real field of width 10 with 3 significant digits, read back: the fixed form, the
// exponent form with its letter E, or, beyond an exponent of 99, without it.
void checkGeneralField(const std::string& field, double x, const std::string& what) {
  const std::string where = what + ": general field [" + field + "] for " + show(x);
  FZ_CHECK(field.find('*') == std::string::npos, where + " overflows");
  FZ_CHECK(field.find(',') == std::string::npos, where + " has a comma");
  if (std::isnan(x)) {
    FZ_CHECK(field.find("NaN") != std::string::npos, where);
    return;
  }
  if (std::isinf(x)) {
    FZ_CHECK(
        field.find("Inf") != std::string::npos && (x > 0) == (field.find('-') == std::string::npos),
        where);
    return;
  }
  // Mantissa and exponent apart, in long double: the field of the largest double reads as
  // 0.180+309, beyond the double range.
  const std::size_t point = field.find('.');
  FZ_CHECK(point != std::string::npos, where + " has no decimal point");
  // Searching from the decimal point skips the mantissa's own sign. In "-0.123E-04" it stops at
  // the E, which is then stepped over, and the exponent reads as -4. With no exponent the whole
  // field is the mantissa, and strtold stops at trailing blanks.
  std::size_t exponentAt = field.find_first_of("E+-", point);
  char* end = nullptr;
  const long double mantissa = std::strtold(field.substr(0, exponentAt).c_str(), &end);
  long exponent = 0;
  if (exponentAt != std::string::npos) {
    if (field[exponentAt] == 'E') ++exponentAt;
    exponent = std::strtol(field.c_str() + exponentAt, nullptr, 10);
  }
  const long double read = mantissa * std::pow(10.0L, static_cast<long double>(exponent));
  // Rounding to three digits is off by at most half a unit in the last: 0.0005 against a mantissa
  // of at least 0.100, or 0.005 relative, with a little added for inexact arithmetic. For x = 0
  // the field must read exactly 0.
  FZ_CHECK(std::fabs(read - static_cast<long double>(x)) <=
               0.0050001L * std::fabs(static_cast<long double>(x)),
           where + " shows another value");
  // Only a minus before the point counts, since one after it belongs to the exponent. signbit
  // makes -0.0 need its sign as well.
  FZ_CHECK(std::signbit(x) == (field.find('-') < point), where + " has the wrong sign");
}

}  // namespace

// The expected list holds declined warnings too, in gate order, since each must reach the gate;
// only admitted ones are matched with a print.
void expectWarnings(const std::vector<ExpectedWarning>& expected, const std::string& what) {
  const auto& calls = rh::gateCalls();
  FZ_CHECK(calls.size() == expected.size(), what + ": " + std::to_string(calls.size()) +
                                                " warnings reached the gate, expected " +
                                                std::to_string(expected.size()));
  std::size_t print = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const ExpectedWarning& w = expected[k];
    FZ_CHECK(calls[k].messageNumber == w.number, what + ": warnings not in the expected order");
    if (!admits(calls[k].answer)) continue;
    FZ_CHECK(print < rh::prints().size(), what + ": an admitted warning was not printed");
    const std::vector<std::string>& issued = rh::prints()[print++].issued;
    FZ_CHECK(issued.size() == w.records.size(), what + ": a warning of another length");
    for (std::size_t r = 0; r < issued.size(); ++r) {
      std::string got = issued[r];
      if (static_cast<int>(r) == w.realRecord) {
        checkGeneralField(got.substr(w.realColumn, 10), w.value, what);
        // The real field is checked by value and then blanked, because the expected record holds
        // only the blanks of its padding there.
        got.replace(w.realColumn, 10, 10, ' ');
      }
      FZ_CHECK(got == w.records[r], what + ": record " + std::to_string(r + 1) + " reads " +
                                        quoted(issued[r]) + ", expected " + quoted(w.records[r]));
    }
  }
  FZ_CHECK(print == rh::prints().size(), what + ": more prints than admitted warnings");
}

ComponentCount pickComponentCount(Bytes& in, Index most) {
  // The first value is never negative, so it can size arrays, while the second may be a negative
  // count that no array size could follow.
  if (in.oneIn(32)) return {0, in.pick<Index>({-1, -8, INT64_MIN})};
  const Index n = in.count(0, most);
  return {n, n};
}

DataSets pickDataSets(Bytes& in, Index cellsPerDataSet) {
  const std::uint8_t b = in.byte() % 16;
  Index nset;
  if (b == 0) {
    nset = in.pick<Index>({-1, -1000, INT64_MIN});
  } else if (b == 1) {
    nset = 0;
  } else if (b == 14 && cellsPerDataSet <= 64) {
    // The large counts are limited by the size of a data set: 100 sets of at most 64 cells are
    // 6400 cells, and 1000 of at most 8 are 8000. Otherwise 14 and 15 fall through to the small
    // counts, giving 1 and 2.
    nset = 100;
  } else if (b == 15 && cellsPerDataSet <= 8) {
    nset = 1000;
  } else {
    nset = 1 + (b - 2) % 4;
  }
  // Even for a zero or negative count the second value is at least 1, so arrays sized by it are
  // never empty.
  return {nset, std::max<Index>(nset, 1)};
}

void fuzzOne(const std::uint8_t* data, std::size_t size, Build build) {
  // A: the other alignment, every warning declined.
  Scene a;
  // The host is rebuilt from the same bytes for each of the first three runs, so they start from
  // equal contents. A differs from B only in alignment and answers, so a difference in cells or
  // trace lines comes from one of those.
  const Controls ca = buildHost(data, size, build, a, true);
  const Outcome outA = runChecked(a, ca, ca.align, true);
  FZ_CHECK(outA.prints.empty(), "a print with a gate that declines everything");

  // B: the input's alignment and gate answers.
  Scene b;
  const Controls cb = buildHost(data, size, build, b, false);
  const Outcome outB = runChecked(b, cb, cb.align, false);
  FZ_CHECK(outA.cells == outB.cells, "the results depend on the gate's answers");
  FZ_CHECK(sameLines(outA.lines, outB.lines), "the trace depends on the gate's answers");

  // C: B again from the same state.
  Scene c;
  const Controls cc = buildHost(data, size, build, c, false);
  const Outcome outC = runChecked(c, cc, cc.align, false);
  FZ_CHECK(outB.cells == outC.cells, "a second run from the same state gives other results");
  FZ_CHECK(sameGates(outB.gates, outC.gates), "a second run asks the gate differently");
  FZ_CHECK(samePrints(outB.prints, outC.prints), "a second run prints differently");
  FZ_CHECK(sameLines(outB.lines, outC.lines), "a second run traces differently");
  FZ_CHECK(outB.services == outC.services, "a second run calls the services differently");

  // D: once more on C's own output.
  if (c.idempotent) {
    // There is no buildHost before this run, so the arrays still hold what C left; beforeRun is
    // called again and the answers start over. Only the cells are compared, as the warnings may
    // differ on changed input.
    const Outcome outD = runChecked(c, cc, cc.align, false);
    FZ_CHECK(outD.cells == outC.cells, "a call on the routine's own output changes it");
  }
  rh::reset();
}

}  // namespace fz
