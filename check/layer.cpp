// libvorax_check.so: the checking layer a host developer switches on in the host's own process.
//
// It defines the thirteen routine names of libvorax.so. Each checks the call against the host
// contract (counts, where every array of the routine's table lies, the areas' extents, the
// initial contents the host reference names as traps, one call at a time), calls the real
// routine of libvorax.so.1 with the host's own arguments, and afterwards checks that nothing
// changed outside what the routine may write. What it finds it reports, one line each, on
// standard error or appended to the file VORAX_CHECK_LOG names; it never writes a host cell, so
// every result is the library's own, bit for bit.
//
// The layer needs only the C library: no exception, no iostream, no allocation through the C++
// runtime (its buffers are anonymous mappings), so a C or Fortran host loads it as it is. It is a
// development and test tool: a call costs a reading of /proc/self/maps, a walk over the arrays
// whose initial contents are traps, a copy of the small ranges the routine only reads, and, for
// the large ones, whole pages made read-only for the call with a SIGSEGV handler that keeps any
// page a host service writes.
//
// Settings (environment, read at the first call):
//   VORAX_CHECK_LIBRARY  the library whose routines are checked (default: the next definition in
//                        the loader's order when preloaded, else libvorax.so.1 by the loader's
//                        rules, with this layer's directory on its run path)
//   VORAX_CHECK_LOG      append the findings to this file instead of standard error
//   VORAX_CHECK_ABORT    1: abort() right after the first error, for use under a debugger
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vorax.h"

// The host's areas are referenced weakly: a process the layer is preloaded into that is no host
// (a shell a host starts, say) loads it all the same, and a missing area is a finding, not a
// loader error.
#pragma weak HOST_WORK
#pragma weak HOST_PLOC
#pragma weak HOST_CLOC
#pragma weak HOST_NCOMP
#pragma weak HOST_RCON
#pragma weak HOST_ICON
#pragma weak HOST_MSGBUF
#pragma weak HOST_MSGCTL
#pragma weak HOST_PRIV

namespace {

using Index = std::int64_t;

// ---- Sections of the host reference a finding points to --------------------------------------

constexpr const char* kContract = "The host's side of the contract";
constexpr const char* kSlots = "Slots are offsets from HOST_WORK";
constexpr const char* kShapes = "Slots, cells per entry and shapes";
constexpr const char* kIdentifiers = "Component identifiers and formulas";
constexpr const char* kBefore = "Before a call";
constexpr const char* kServices = "Host services";
constexpr const char* kOneCall = "One call at a time";
constexpr const char* kChecking = "Checking a host";

// ---- Settings and output ----------------------------------------------------------------------

struct Settings {
  bool loaded = false;
  bool abortOnError = false;
  int fd = 2;
};
Settings gSettings;

void loadSettings() {
  if (gSettings.loaded) return;
  const char* abortSetting = std::getenv("VORAX_CHECK_ABORT");
  gSettings.abortOnError =
      abortSetting != nullptr && abortSetting[0] != '\0' && std::strcmp(abortSetting, "0") != 0;
  const char* log = std::getenv("VORAX_CHECK_LOG");
  if (log != nullptr && log[0] != '\0') {
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) gSettings.fd = fd;
  }
  gSettings.loaded = true;
}

enum class Severity { Error, Warning };

// A line is made in a buffer of its own and written with one write(2), so lines from two
// threads never interleave and a signal handler may report too.
constexpr std::size_t kLineBytes = 640;

void writeLine(const char* line, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(gSettings.fd, line, length);
    if (written <= 0) return;
    line += written;
    length -= static_cast<std::size_t>(written);
  }
}

// One finding: "vorax-check: ROUTINE: error|warning: WHAT [host reference: SECTION]". A line
// too long for the buffer is cut short and still ends the line.
void vfinding(const char* routine, Severity severity, const char* section, const char* format,
              std::va_list args) {
  char line[kLineBytes];
  std::size_t at = 0;
  const auto advance = [&](int used) {
    if (used > 0)
      at = at + static_cast<std::size_t>(used) < sizeof line - 2
               ? at + static_cast<std::size_t>(used)
               : sizeof line - 2;
  };
  advance(std::snprintf(line, sizeof line - 1, "vorax-check: %s: %s: ", routine,
                        severity == Severity::Error ? "error" : "warning"));
  advance(std::vsnprintf(line + at, sizeof line - 1 - at, format, args));
  advance(std::snprintf(line + at, sizeof line - 1 - at, " [host reference: %s]", section));
  line[at++] = '\n';
  writeLine(line, at);
  if (severity == Severity::Error && gSettings.abortOnError) std::abort();
}

void finding(const char* routine, Severity severity, const char* section, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void finding(const char* routine, Severity severity, const char* section, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  vfinding(routine, severity, section, format, args);
  va_end(args);
}

// A real as the findings show it: six significant digits, with a decimal point whatever the
// host's locale (a host may have switched to one with a decimal comma).
struct RealText {
  char text[32];
};
RealText realText(double x) {
  RealText r;
  std::snprintf(r.text, sizeof r.text, "%.6g", x);
  for (char* p = r.text; *p != '\0'; ++p) {
    if (*p == ',') *p = '.';
  }
  return r;
}

// ---- Anonymous mappings for the layer's own buffers -------------------------------------------

// A buffer that grows by whole mappings and keeps its largest size from call to call.
struct Buffer {
  unsigned char* data = nullptr;
  std::size_t bytes = 0;

  bool reserve(std::size_t want) {
    if (want <= bytes) return true;
    std::size_t size = bytes == 0 ? 65536 : bytes;
    while (size < want) size *= 2;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (data != nullptr) {
      std::memcpy(p, data, bytes);
      munmap(data, bytes);
    }
    data = static_cast<unsigned char*>(p);
    bytes = size;
    return true;
  }
};

// ---- The process's mappings -------------------------------------------------------------------

// /proc/self/maps, read once per call: every mapping with its permissions, in address order.
struct Mapping {
  std::uintptr_t start, end;
  bool readable, writable, executable;
};

class Mappings {
 public:
  bool load() {
    count_ = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t used = 0;
    for (;;) {
      if (!text_.reserve(used + 65536)) break;
      const ssize_t got = read(fd, text_.data + used, text_.bytes - used);
      if (got <= 0) break;
      used += static_cast<std::size_t>(got);
    }
    close(fd);
    const char* p = reinterpret_cast<const char*>(text_.data);
    const char* end = p + used;
    while (p < end) {
      Mapping m{};
      m.start = hex(p, end);
      if (p < end && *p == '-') ++p;
      m.end = hex(p, end);
      if (p < end && *p == ' ') ++p;
      m.readable = p < end && *p == 'r';
      m.writable = p + 1 < end && p[1] == 'w';
      m.executable = p + 2 < end && p[2] == 'x';
      while (p < end && *p != '\n') ++p;
      ++p;
      if (!ranges_.reserve((count_ + 1) * sizeof(Mapping))) return false;
      reinterpret_cast<Mapping*>(ranges_.data)[count_++] = m;
    }
    return count_ > 0;
  }

  // The mappings, in address order.
  const Mapping* begin() const { return reinterpret_cast<const Mapping*>(ranges_.data); }
  const Mapping* end() const { return begin() + count_; }

  // The first address of [first, last) not mapped with the access asked for, or `last`;
  // `unmapped` says whether it is not mapped at all.
  std::uintptr_t firstFault(std::uintptr_t first, std::uintptr_t last, bool write,
                            bool* unmapped) const {
    const Mapping* m = reinterpret_cast<const Mapping*>(ranges_.data);
    std::size_t lo = 0, hi = count_;
    while (lo < hi) {  // the first mapping that ends after `first`
      const std::size_t mid = lo + (hi - lo) / 2;
      if (m[mid].end <= first) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    std::uintptr_t at = first;
    for (std::size_t k = lo; at < last; ++k) {
      if (k == count_ || m[k].start > at) {
        *unmapped = true;
        return at;
      }
      if (!m[k].readable || (write && !m[k].writable)) {
        *unmapped = false;
        return at;
      }
      at = m[k].end;
    }
    return last;
  }

 private:
  static std::uintptr_t hex(const char*& p, const char* end) {
    std::uintptr_t v = 0;
    for (; p < end; ++p) {
      const char c = *p;
      if (c >= '0' && c <= '9') {
        v = v * 16 + static_cast<std::uintptr_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v = v * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
      } else {
        break;
      }
    }
    return v;
  }

  Buffer text_;
  Buffer ranges_;
  std::size_t count_ = 0;
};

// ---- The routines' tables ---------------------------------------------------------------------

enum Access : unsigned { kRead = 1, kWrite = 2, kReadWrite = 3 };
enum class SlotArea { Ploc, Cloc };

struct ArraySpec {
  const char* name;  // the layout name, VORAX_<routine>_<array>
  Index slot, cells, shape;
  SlotArea area;
  unsigned access;
};

#define VX_PLOC(array, access)                                                           \
  ArraySpec {                                                                            \
    "VORAX_" #array, VORAX_##array##_SLOT, VORAX_##array##_CELLS, VORAX_##array##_SHAPE, \
        SlotArea::Ploc, access                                                           \
  }
#define VX_CLOC(array)                                                                   \
  ArraySpec {                                                                            \
    "VORAX_" #array, VORAX_##array##_SLOT, VORAX_##array##_CELLS, VORAX_##array##_SHAPE, \
        SlotArea::Cloc, kRead                                                            \
  }

// The host's fixed areas, with the least extent the library reads.
enum AreaId { kWork, kPloc, kCloc, kNcomp, kRcon, kIcon, kMsgbuf, kMsgctl, kPriv, kAreas };
struct HostArea {
  const char* name;
  std::size_t leastBytes;
  bool written;  // the library writes it
};
constexpr HostArea kHostAreas[kAreas] = {
    {"HOST_WORK", 0, false},
    {"HOST_PLOC", VORAX_PLOC_SLOTS * 8, false},
    {"HOST_CLOC", VORAX_CLOC_SLOTS * 8, false},
    {"HOST_NCOMP", VORAX_NCOMP_GROUPS_CELL * 8, false},
    {"HOST_RCON", VORAX_RCON_TOLERANCE_CELL * 8, false},
    {"HOST_ICON", VORAX_ICON_SUPPRESSION_CELL * 8, false},
    {"HOST_MSGBUF", VORAX_MSGBUF_RECORDS* VORAX_MSGBUF_RECORD_LENGTH, true},
    {"HOST_MSGCTL", VORAX_MSGCTL_GATE_CELL * 8, false},
    // The trace unit is the int32_t at byte VORAX_PRIV_TRACE_UNIT_BYTE: whole cells up to it.
    {"HOST_PRIV", (VORAX_PRIV_TRACE_UNIT_BYTE / 8 + 1) * 8, false},
};
const void* areaAddress(AreaId a) {
  switch (a) {
    case kWork:
      return HOST_WORK;
    case kPloc:
      return HOST_PLOC;
    case kCloc:
      return HOST_CLOC;
    case kNcomp:
      return HOST_NCOMP;
    case kRcon:
      return HOST_RCON;
    case kIcon:
      return HOST_ICON;
    case kMsgbuf:
      return HOST_MSGBUF;
    case kMsgctl:
      return HOST_MSGCTL;
    case kPriv:
      return HOST_PRIV;
    case kAreas:
      break;
  }
  return nullptr;
}
constexpr unsigned bit(AreaId a) { return 1u << a; }

struct Call;

// What each routine reads of the host: its arrays, the fixed areas, whether it reads the
// marker, names components in warnings, reads formulas, and what it re-reads when arrays lie
// over one another.
enum Reads : unsigned {
  kMarker = 1,     // HOST_RCON cell 1
  kTolerance = 2,  // HOST_RCON cell 2
  kNames = 4,      // identifiers and the quote character, for the warnings
  kFormulas = 8,   // the formulas, compared whole
  kGroups = 16,    // NG, HOST_NCOMP cell 13
};

struct RoutineSpec {
  const char* name;
  const ArraySpec* arrays;
  int arrayCount;
  unsigned areas;
  unsigned reads;
  // Where the host reference says what the routine reads again when arrays lie over one another.
  const char* overlapSection;
  void (*contents)(Call&);
};

// ---- One call ---------------------------------------------------------------------------------

// What a placed range is: an array at a slot, the tau argument, or one of the host's areas.
enum class Kind { Slot, Tau, Area };

struct Placed {
  const char* name;
  char where[64];   // "HOST_PLOC slot 481", "argument tau", the area's own name
  Index slotValue;  // for slot arrays
  Kind kind;
  std::uintptr_t start;
  std::uintptr_t bytes;
  unsigned access;
  bool readable;  // passed the placement check: the layer may read it
};

constexpr int kMaxPlaced = 16 + kAreas;
constexpr int kReportedPerKind = 5;

struct Call {
  const RoutineSpec* routine;
  Index n = 0, groups = 0, nset = 0;
  Placed placed[kMaxPlaced];
  int count = 0;  // arrays of the routine first, then the tau array, then the areas
  int arrays = 0;
  std::uintptr_t work = 0;
  std::size_t workBytes = 0;
  double tolerance = 0;
  double marker = 0;
};

// Counts the findings of one kind and array; beyond the first few, one line says how many more.
struct Tally {
  int count = 0;
  bool show() { return ++count <= kReportedPerKind; }
  void close(const Call& c, Severity s, const char* section, const char* name) const {
    if (count > kReportedPerKind) {
      finding(c.routine->name, s, section, "%s: %d more cells like the one above", name,
              count - kReportedPerKind);
    }
  }
};

double realAt(std::uintptr_t address) {
  double x;
  std::memcpy(&x, reinterpret_cast<const void*>(address), sizeof x);
  return x;
}
// Element k (from 1) of a placed array.
std::uintptr_t element(const Placed& p, Index k) {
  return p.start + static_cast<std::uintptr_t>(k - 1) * VORAX_CELL_BYTES;
}

const Placed* find(const Call& c, Index slot, SlotArea area) {
  for (int k = 0; k < c.arrays; ++k) {
    const ArraySpec& a = c.routine->arrays[k];
    if (a.slot == slot && a.area == area && c.placed[k].readable) return &c.placed[k];
  }
  return nullptr;
}

// Size in cells of an array of `cells` per entry, without overflow; false when it overflows.
bool arrayCells(Index shape, Index cells, Index n, Index groups, Index nset, Index* out) {
  Index factors[4] = {cells, 1, 1, 1};
  switch (shape) {
    case VORAX_SHAPE_COMPONENT:
      factors[1] = n;
      factors[2] = nset;
      break;
    case VORAX_SHAPE_COMPONENT_ONCE:
      factors[1] = n;
      break;
    case VORAX_SHAPE_ORDERED_PAIR:
      factors[1] = n;
      factors[2] = n;
      factors[3] = nset;
      break;
    case VORAX_SHAPE_GROUP:
      factors[1] = groups;
      factors[2] = nset;
      break;
    case VORAX_SHAPE_COMPONENT_GROUP:
      factors[1] = groups;
      factors[2] = n;
      factors[3] = nset;
      break;
    default:
      factors[0] = 0;
      break;
  }
  Index total = 1;
  for (Index f : factors) {
    if (f <= 0) {
      *out = 0;
      return true;
    }
    if (__builtin_mul_overflow(total, f, &total)) return false;
  }
  // Bytes, and the end address, must fit as well.
  Index bytes;
  if (__builtin_mul_overflow(total, Index{VORAX_CELL_BYTES}, &bytes)) return false;
  *out = total;
  return true;
}

// ---- Before the call: counts ------------------------------------------------------------------

void checkCounts(Call& c, const std::int64_t* nsetArgument, const std::int64_t* nArgument) {
  const char* r = c.routine->name;
  if (nArgument != nullptr) {  // VORAX_AGTAUIJ: n and the tau array as arguments
    c.n = *nArgument;
    c.nset = 1;
    if (c.n < 0) {
      finding(r, Severity::Error, kBefore,
              "argument n is %lld: a component count is never negative",
              static_cast<long long>(c.n));
    }
  } else {
    c.nset = *nsetArgument;
    if (c.nset < 0) {
      finding(r, Severity::Error, kBefore,
              "argument nset is %lld: a number of data sets is never negative",
              static_cast<long long>(c.nset));
    }
    if (HOST_NCOMP != nullptr) {
      c.n = HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1];
      if (c.n < 0) {
        finding(r, Severity::Error, kBefore,
                "HOST_NCOMP cell %d (VORAX_NCOMP_COMPONENTS_CELL): n is %lld: a component count is "
                "never negative",
                VORAX_NCOMP_COMPONENTS_CELL, static_cast<long long>(c.n));
      }
      if ((c.routine->reads & kGroups) != 0) {
        c.groups = HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL - 1];
        if (c.groups < 0) {
          finding(
              r, Severity::Error, kBefore,
              "HOST_NCOMP cell %d (VORAX_NCOMP_GROUPS_CELL): NG is %lld: a number of functional "
              "groups is never negative",
              VORAX_NCOMP_GROUPS_CELL, static_cast<long long>(c.groups));
        }
      }
    }
  }
}

// ---- Before the call: areas -------------------------------------------------------------------

std::size_t symbolSize(const void* address) {
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr ||
      info.dli_saddr != address) {
    return 0;
  }
  return static_cast<const ElfW(Sym)*>(entry)->st_size;
}
void checkAreas(Call& c) {
  const char* r = c.routine->name;
  for (int a = 0; a < kAreas; ++a) {
    const AreaId id = static_cast<AreaId>(a);
    if ((c.routine->areas & bit(id)) == 0) continue;
    const void* address = areaAddress(id);
    const HostArea& area = kHostAreas[a];
    if (address == nullptr) {
      finding(r, Severity::Error, kContract, "%s: the process defines no such area", area.name);
      continue;
    }
    const std::size_t size = symbolSize(address);
    if (id == kWork) {
      c.work = reinterpret_cast<std::uintptr_t>(address);
      c.workBytes = size;
      continue;
    }
    std::size_t guarded = area.leastBytes;
    if (size != 0 && size < area.leastBytes) {
      finding(r, Severity::Error, kContract, "%s: %zu bytes, fewer than the %zu the library uses",
              area.name, size, area.leastBytes);
      guarded = size;
    }
    Placed& p = c.placed[c.count++];
    p.name = area.name;
    std::snprintf(p.where, sizeof p.where, "%s", area.name);
    p.kind = Kind::Area;
    p.start = reinterpret_cast<std::uintptr_t>(address);
    p.bytes = guarded;
    p.access = area.written ? kReadWrite : kRead;
    p.readable = true;
  }
}

// ---- Before the call: where the arrays lie ----------------------------------------------------

// The cell (from 1) of a placed array at `address`.
Index cellOf(const Placed& p, std::uintptr_t address) {
  return static_cast<Index>((address - p.start) / VORAX_CELL_BYTES) + 1;
}

void placeArray(Call& c, const ArraySpec& a, Placed& p) {
  const char* r = c.routine->name;
  p.name = a.name;
  p.access = a.access;
  p.kind = Kind::Slot;
  p.readable = false;
  p.bytes = 0;
  const bool cloc = a.area == SlotArea::Cloc;
  std::snprintf(p.where, sizeof p.where, "%s slot %lld", cloc ? "HOST_CLOC" : "HOST_PLOC",
                static_cast<long long>(a.slot));
  const std::int64_t* slots = cloc ? HOST_CLOC : HOST_PLOC;
  if (slots == nullptr || c.work == 0) return;
  Index cells;
  if (!arrayCells(a.shape, a.cells, c.n, c.groups, c.nset, &cells)) {
    finding(r, Severity::Error, kShapes,
            "%s (%s): its size for n = %lld, NG = %lld and nset = %lld overflows a 64-bit count of "
            "bytes",
            a.name, p.where, static_cast<long long>(c.n), static_cast<long long>(c.groups),
            static_cast<long long>(c.nset));
    return;
  }
  p.slotValue = slots[a.slot - 1];
  p.start = c.work + static_cast<std::uintptr_t>(p.slotValue) * VORAX_CELL_BYTES;
  p.bytes = static_cast<std::uintptr_t>(cells) * VORAX_CELL_BYTES;
}

void placeTau(Call& c, double* tau) {
  Placed& p = c.placed[c.count++];
  p.name = "VORAX_AGTAUIJ_TAU";
  std::snprintf(p.where, sizeof p.where, "argument tau");
  p.kind = Kind::Tau;
  p.access = kReadWrite;
  p.readable = false;
  p.start = reinterpret_cast<std::uintptr_t>(tau);
  Index cells = 0;
  if (!arrayCells(VORAX_AGTAUIJ_TAU_SHAPE, VORAX_AGTAUIJ_TAU_CELLS, c.n, 0, 1, &cells)) {
    finding(c.routine->name, Severity::Error, kShapes,
            "VORAX_AGTAUIJ_TAU (argument tau): its size for n = %lld overflows a 64-bit count of "
            "bytes",
            static_cast<long long>(c.n));
    cells = 0;
  }
  p.bytes = static_cast<std::uintptr_t>(cells) * VORAX_CELL_BYTES;
}

void checkPlacement(Call& c, const Mappings* maps) {
  const char* r = c.routine->name;
  for (int k = 0; k < c.count; ++k) {
    Placed& p = c.placed[k];
    if (p.kind == Kind::Area || p.bytes == 0) continue;  // the areas are the host's own objects
    const bool write = (p.access & kWrite) != 0;
    if (p.start + p.bytes < p.start) {
      finding(r, Severity::Error, kSlots,
              "%s (%s): the array would run past the end of the address space", p.name, p.where);
      continue;
    }
    const Index cells = static_cast<Index>(p.bytes / VORAX_CELL_BYTES);
    // An array that begins inside HOST_WORK and runs past its end lies over whatever follows.
    if (p.kind == Kind::Slot && c.workBytes != 0 && p.start >= c.work &&
        p.start < c.work + c.workBytes && p.start + p.bytes > c.work + c.workBytes) {
      finding(
          r, Severity::Error, kBefore,
          "%s (%s) cell %lld: the array of %lld cells begins inside HOST_WORK and runs past its "
          "end (HOST_WORK has %zu cells)",
          p.name, p.where, static_cast<long long>(cellOf(p, c.work + c.workBytes)),
          static_cast<long long>(cells), c.workBytes / VORAX_CELL_BYTES);
    }
    if (maps == nullptr) {
      p.readable = false;
      continue;
    }
    bool unmapped = false;
    const std::uintptr_t fault = maps->firstFault(p.start, p.start + p.bytes, write, &unmapped);
    if (fault == p.start + p.bytes) {
      p.readable = true;
      continue;
    }
    bool readableAtFault = false;
    if (!unmapped && write) {
      bool dummy = false;
      readableAtFault = maps->firstFault(fault, fault + 1, false, &dummy) != fault;
    }
    // An array the routine cannot write may still be read, and so checked, by the layer.
    bool unmappedForReading = false;
    p.readable = readableAtFault && maps->firstFault(p.start, p.start + p.bytes, false,
                                                     &unmappedForReading) == p.start + p.bytes;
    finding(r, Severity::Error, kSlots, "%s (%s) cell %lld %s (the array has %lld cells)", p.name,
            p.where, static_cast<long long>(cellOf(p, fault)),
            unmapped ? "lies in memory the process has not mapped"
            : readableAtFault
                ? "lies in memory that cannot be written, and the routine writes the array"
                : "lies in memory that cannot be read",
            static_cast<long long>(cells));
  }
}

// Arrays of one call that lie over one another, and arrays over the host's areas.
void checkOverlaps(const Call& c) {
  const char* r = c.routine->name;
  for (int a = 0; a < c.count; ++a) {
    const Placed& x = c.placed[a];
    if (x.bytes == 0) continue;
    for (int b = a + 1; b < c.count; ++b) {
      const Placed& y = c.placed[b];
      if (y.bytes == 0) continue;
      const std::uintptr_t first = x.start > y.start ? x.start : y.start;
      const std::uintptr_t xEnd = x.start + x.bytes, yEnd = y.start + y.bytes;
      const std::uintptr_t last = xEnd < yEnd ? xEnd : yEnd;
      if (first >= last) continue;
      const bool xArea = x.kind == Kind::Area, yArea = y.kind == Kind::Area;
      if (xArea && yArea) continue;
      const bool written = ((x.access | y.access) & kWrite) != 0;
      const Index xFirst = cellOf(x, first), xLast = cellOf(x, last - 1);
      const Index yFirst = cellOf(y, first), yLast = cellOf(y, last - 1);
      if (xArea || yArea) {
        const Placed& array = xArea ? y : x;
        const Placed& area = xArea ? x : y;
        finding(r, written ? Severity::Error : Severity::Warning, kBefore,
                "%s (%s) cells %lld to %lld lie over %s", array.name, array.where,
                static_cast<long long>(xArea ? yFirst : xFirst),
                static_cast<long long>(xArea ? yLast : xLast), area.name);
        continue;
      }
      const Placed* zero = x.kind == Kind::Slot && x.slotValue == 0   ? &x
                           : y.kind == Kind::Slot && y.slotValue == 0 ? &y
                                                                      : nullptr;
      if (x.kind == Kind::Slot && y.kind == Kind::Slot && x.slotValue == 0 && y.slotValue == 0) {
        finding(r, written ? Severity::Error : Severity::Warning, kBefore,
                "%s (%s) and %s (%s) both hold 0, so both arrays lie at cell 1 of HOST_WORK and "
                "cells 1 to %lld of each lie over one another: a slot left at 0?",
                x.name, x.where, y.name, y.where, static_cast<long long>(xLast));
        continue;
      }
      if (zero != nullptr) {
        const Placed& other = zero == &x ? y : x;
        finding(
            r, written ? Severity::Error : Severity::Warning, kBefore,
            "%s (%s) holds 0, so the array lies at cell 1 of HOST_WORK, over %s (%s) cells %lld "
            "to %lld: a slot left at 0?",
            zero->name, zero->where, other.name, other.where,
            static_cast<long long>(zero == &x ? yFirst : xFirst),
            static_cast<long long>(zero == &x ? yLast : xLast));
        continue;
      }
      const char* section =
          c.routine->overlapSection != nullptr ? c.routine->overlapSection : kBefore;
      finding(r, Severity::Warning, section,
              "%s (%s) cells %lld to %lld lie over %s (%s) cells %lld to %lld: %s", x.name, x.where,
              static_cast<long long>(xFirst), static_cast<long long>(xLast), y.name, y.where,
              static_cast<long long>(yFirst), static_cast<long long>(yLast),
              c.routine->overlapSection != nullptr
                  ? "in the cells they share the routine reads what it stored there earlier, as "
                    "its section says"
                  : "in the cells they share the routine reads what it stored there earlier");
    }
  }
}

// ---- Before the call: the host reference's traps ----------------------------------------------

bool printable(unsigned char ch) { return ch >= 0x20 && ch <= 0x7e; }

// Identifiers (4 characters from the first byte of each of two cells) and formulas (4 from the
// first byte of each of three cells, the rest blanks, as the water and light-gas tests compare
// whole cells).
void checkText(const Call& c, const Placed* p, Index cellsPerEntry, bool formulas) {
  if (p == nullptr) return;
  Tally tally;
  for (Index i = 1; i <= c.n; ++i) {
    for (Index cell = 1; cell <= cellsPerEntry; ++cell) {
      const Index k = vorax_component_once_element(cellsPerEntry, cell, i);
      unsigned char bytes[8];
      std::memcpy(bytes, reinterpret_cast<const void*>(element(*p, k)), sizeof bytes);
      int bad = -1;
      for (int b = 0; b < VORAX_TEXT_CELL_CHARACTERS && bad < 0; ++b) {
        if (!printable(bytes[b])) bad = b;
      }
      const bool tail = formulas && bad < 0 && std::memcmp(bytes + 4, "    ", 4) != 0;
      if (bad < 0 && !tail) continue;
      if (!tally.show()) continue;
      if (tail) {
        finding(c.routine->name, Severity::Warning, kIdentifiers,
                "%s (%s) cell %lld: the formula of component %lld does not end its cell with four "
                "blanks, so it matches no formula the routine compares it with",
                p->name, p->where, static_cast<long long>(k), static_cast<long long>(i));
      } else {
        finding(c.routine->name, Severity::Warning, kIdentifiers,
                "%s (%s) cell %lld: the %s of component %lld holds byte 0x%02x at character %lld: "
                "text is printable characters, blank-filled, without a terminator",
                p->name, p->where, static_cast<long long>(k), formulas ? "formula" : "identifier",
                static_cast<long long>(i), bytes[bad],
                static_cast<long long>((cell - 1) * VORAX_TEXT_CELL_CHARACTERS + bad + 1));
      }
    }
  }
  tally.close(c, Severity::Warning, kIdentifiers, p->name);
}

void checkHostCells(const Call& c) {
  const char* r = c.routine->name;
  const unsigned reads = c.routine->reads;
  if ((reads & kMarker) != 0 && HOST_RCON != nullptr) {
    const double marker = HOST_RCON[VORAX_RCON_MARKER_CELL - 1];
    if (marker == 0 || marker != marker) {
      finding(r, Severity::Warning, kBefore,
              "HOST_RCON cell %d (VORAX_RCON_MARKER_CELL): the missing-value marker is %s, so %s",
              VORAX_RCON_MARKER_CELL, realText(marker).text,
              marker == 0 ? "every 0 counts as missing" : "no value is ever missing");
    }
  }
  if ((reads & kTolerance) != 0 && HOST_RCON != nullptr) {
    const double t = HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1];
    if (!(t >= 0)) {
      finding(r, Severity::Warning, kBefore,
              "HOST_RCON cell %d (VORAX_RCON_TOLERANCE_CELL): the symmetry tolerance is %s: %s",
              VORAX_RCON_TOLERANCE_CELL, realText(t).text,
              t != t ? "every side (i, j) counts as not given" : "no factor counts as not given");
    }
  }
  if ((reads & kNames) != 0 && HOST_MSGCTL != nullptr && c.n > 0) {
    unsigned char quote;
    std::memcpy(&quote, &HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1], 1);
    if (!printable(quote)) {
      finding(r, Severity::Warning, kBefore,
              "HOST_MSGCTL cell %d (VORAX_MSGCTL_QUOTE_CELL): the quote character is byte 0x%02x, "
              "not a printable character",
              VORAX_MSGCTL_QUOTE_CELL, quote);
    }
  }
  if ((reads & kNames) != 0) {
    checkText(c, find(c, VORAX_CLOC_IDENTIFIERS_SLOT, SlotArea::Cloc), VORAX_CLOC_IDENTIFIERS_CELLS,
              false);
  }
  if ((reads & kFormulas) != 0) {
    checkText(c, find(c, VORAX_CLOC_FORMULAS_SLOT, SlotArea::Cloc), VORAX_CLOC_FORMULAS_CELLS,
              true);
  }
}

// NRTL: value 3 at exactly 0 on a side whose other side is given. A factor not given holds 0.3;
// a zero-filled array makes every one a given 0, which draws NRTL/3 and wins the pair.
void nrtlContents(Call& c) {
  const Placed* p = find(c, VORAX_GM15_PARAMETERS_SLOT, SlotArea::Ploc);
  if (p == nullptr || HOST_RCON == nullptr) return;
  const double t = HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1];
  const Index V = VORAX_GM15_PARAMETERS_CELLS;
  Tally tally;
  for (Index s = 1; s <= c.nset; ++s) {
    for (Index j = 1; j <= c.n; ++j) {
      for (Index i = 1; i <= c.n; ++i) {
        if (i == j) continue;
        const Index k = vorax_pair_element(V, c.n, 3, i, j, s);
        if (realAt(element(*p, k)) != 0) continue;
        const double other = realAt(element(*p, vorax_pair_element(V, c.n, 3, j, i, s)));
        if (other - 0.3 <= t && 0.3 - other <= t) continue;  // the other side is not given
        if (!tally.show()) continue;
        finding(
            c.routine->name, Severity::Warning, kBefore,
            "%s (%s) cell %lld: alpha (value 3) of pair (%lld, %lld), data set %lld, is 0 while "
            "pair (%lld, %lld) gives %s: a factor not given holds 0.3, not 0 (a zero-filled "
            "array?)",
            p->name, p->where, static_cast<long long>(k), static_cast<long long>(i),
            static_cast<long long>(j), static_cast<long long>(s), static_cast<long long>(j),
            static_cast<long long>(i), realText(other).text);
      }
    }
  }
  tally.close(c, Severity::Warning, kBefore, p->name);
}

// UNIQUAC: q' at 0 where q is given and not 0. Only a q' equal to the marker is completed from
// q.
void uniquacContents(Call& c) {
  const Placed* qPrime = find(c, VORAX_GM07_INTERACTION_SURFACE_SLOT, SlotArea::Ploc);
  const Placed* q = find(c, VORAX_GM07_SURFACE_SLOT, SlotArea::Ploc);
  if (qPrime == nullptr || q == nullptr || HOST_RCON == nullptr) return;
  const double marker = HOST_RCON[VORAX_RCON_MARKER_CELL - 1];
  Tally tally;
  for (Index s = 1; s <= c.nset; ++s) {
    for (Index i = 1; i <= c.n; ++i) {
      const Index k = vorax_component_element(1, c.n, 1, i, s);
      if (realAt(element(*qPrime, k)) != 0) continue;
      const double given = realAt(element(*q, k));
      // Completed from a q that is missing or 0, q' would be that 0 all the same; with a marker
      // of 0, a q' of 0 is missing.
      if (marker == 0 || given == marker || given == 0) continue;
      if (!tally.show()) continue;
      finding(c.routine->name, Severity::Warning, kBefore,
              "%s (%s) cell %lld: q' of component %lld, data set %lld, is 0 while q is given (%s): "
              "only a q' that holds the marker is completed from q",
              qPrime->name, qPrime->where, static_cast<long long>(k), static_cast<long long>(i),
              static_cast<long long>(s), realText(given).text);
    }
  }
  tally.close(c, Severity::Warning, kBefore, qPrime->name);
}

// Pair product matrix: a first factor at 0. Only a factor that holds the marker is filled.
void pairProductContents(Call& c) {
  const Placed* a = find(c, VORAX_GM02_FIRST_FACTOR_SLOT, SlotArea::Ploc);
  if (a == nullptr || HOST_RCON == nullptr || HOST_RCON[VORAX_RCON_MARKER_CELL - 1] == 0) return;
  Tally tally;
  for (Index s = 1; s <= c.nset; ++s) {
    for (Index i = 1; i <= c.n; ++i) {
      const Index k = vorax_component_element(1, c.n, 1, i, s);
      if (realAt(element(*a, k)) != 0) continue;
      if (!tally.show()) continue;
      finding(
          c.routine->name, Severity::Warning, kBefore,
          "%s (%s) cell %lld: the first factor A of component %lld, data set %lld, is 0: only a "
          "factor that holds the marker is filled",
          a->name, a->where, static_cast<long long>(k), static_cast<long long>(i),
          static_cast<long long>(s));
    }
  }
  tally.close(c, Severity::Warning, kBefore, a->name);
}

// Water pairs: the trace goes to the unit in HOST_PRIV, which the host must set.
void waterPairContents(Call& c) {
  if (HOST_ICON == nullptr || HOST_PRIV == nullptr || c.n < 2) return;
  if (HOST_ICON[VORAX_ICON_LEVEL_CELL - 1] <= 7) return;
  std::int32_t unit;
  std::memcpy(&unit, reinterpret_cast<const unsigned char*>(HOST_PRIV) + VORAX_PRIV_TRACE_UNIT_BYTE,
              sizeof unit);
  if (unit != 0) return;
  finding(
      c.routine->name, Severity::Warning, kBefore,
      "HOST_PRIV byte %d (VORAX_PRIV_TRACE_UNIT_BYTE): the trace unit is 0 while the diagnostic "
      "level (HOST_ICON cell %d) is %lld and asks for the trace: the unit is not set?",
      VORAX_PRIV_TRACE_UNIT_BYTE, VORAX_ICON_LEVEL_CELL,
      static_cast<long long>(HOST_ICON[VORAX_ICON_LEVEL_CELL - 1]));
}

// ---- After the call: nothing changed outside what the routine may write -----------------------

// The bytes of the arrays and areas the routine only reads, less those that lie in an array it
// writes, are kept from the start of the call and compared at its end. Whole pages of a large
// range (the pair arrays a routine only reads hold n^2 cells) are made read-only for the call
// instead of copied: the routine never writes them, so this costs nothing but two mprotect
// calls, and a write from a host service faults into onWrite, which keeps the page as it was,
// gives the page its access back and lets the write go on. The rest (small ranges, the ends of a
// range that share a page with other data) is copied.
constexpr std::uintptr_t kGuardedBytes = 65536;
constexpr int kMaxGuarded = 64;
constexpr int kKeptPages = 16;

struct Segment {
  int placed;  // index in Call::placed
  std::uintptr_t start, bytes;
  std::size_t keptAt;  // the copy, in Snapshot::kept
};
constexpr int kMaxSegments = 4 * kMaxPlaced;

// Pages made read-only for the call, with the access to give back.
struct Guarded {
  int placed;
  std::uintptr_t start, end;
  int access;
};

struct Snapshot {
  Segment segments[kMaxSegments];
  int count = 0;
  Buffer kept;
  std::size_t used = 0;

  Guarded guarded[kMaxGuarded];
  int guardedCount = 0;
  std::uintptr_t pageBytes = 4096;
  struct sigaction previous;
  bool handling = false;
  // The pages written during the call, as they were before the write.
  Buffer pages;
  std::uintptr_t written[kKeptPages];
  int writtenGuard[kKeptPages];
  std::atomic<int> writtenCount{0};
  std::atomic<int> writtenBeyond{0};
};
Snapshot gSnapshot;

// A write into a page made read-only for the call. Only what is async-signal-safe: the page is
// copied into room reserved beforehand and its access given back, and the faulting write then
// runs again and succeeds. A fault anywhere else is the host's: its own handler is put back and
// the access faults again into it.
void onWrite(int, siginfo_t* info, void*) {
  Snapshot& snap = gSnapshot;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (int g = 0; g < snap.guardedCount; ++g) {
    const Guarded& guard = snap.guarded[g];
    if (at < guard.start || at >= guard.end) continue;
    const std::uintptr_t page = at & ~(snap.pageBytes - 1);
    const int k = snap.writtenCount.fetch_add(1);
    if (k < kKeptPages) {
      std::memcpy(snap.pages.data + static_cast<std::uintptr_t>(k) * snap.pageBytes,
                  reinterpret_cast<const void*>(page), snap.pageBytes);
      snap.written[k] = page;
      snap.writtenGuard[k] = g;
    } else {
      snap.writtenBeyond.fetch_add(1);
    }
    mprotect(reinterpret_cast<void*>(page), snap.pageBytes, guard.access);
    return;
  }
  sigaction(SIGSEGV, &snap.previous, nullptr);
  snap.handling = false;
}

void addSegment(Snapshot& snap, int placed, std::uintptr_t start, std::uintptr_t end) {
  if (start >= end || snap.count == kMaxSegments) return;
  const std::uintptr_t bytes = end - start;
  if (!snap.kept.reserve(snap.used + bytes)) return;
  Segment& g = snap.segments[snap.count++];
  g.placed = placed;
  g.start = start;
  g.bytes = bytes;
  g.keptAt = snap.used;
  std::memcpy(snap.kept.data + snap.used, reinterpret_cast<const void*>(start), bytes);
  snap.used += bytes;
}

// Makes the whole pages of [start, end) read-only where they are writable, and copies the rest.
void keepRange(Snapshot& snap, const Mappings* maps, int placed, std::uintptr_t start,
               std::uintptr_t end) {
  const std::uintptr_t mask = snap.pageBytes - 1;
  const std::uintptr_t first = (start + mask) & ~mask, last = end & ~mask;
  if (maps == nullptr || end - start < kGuardedBytes || first >= last) {
    addSegment(snap, placed, start, end);
    return;
  }
  addSegment(snap, placed, start, first);
  std::uintptr_t at = first;
  for (const Mapping* m = maps->begin(); m != maps->end() && at < last; ++m) {
    if (m->end <= at) continue;
    if (m->start > at) break;  // not mapped: the placement check has said so
    const std::uintptr_t pieceEnd = m->end < last ? m->end : last;
    if (m->writable) {
      const int access = PROT_READ | PROT_WRITE | (m->executable ? PROT_EXEC : 0);
      if (snap.guardedCount < kMaxGuarded &&
          mprotect(reinterpret_cast<void*>(at), pieceEnd - at, access & ~PROT_WRITE) == 0) {
        snap.guarded[snap.guardedCount++] = Guarded{placed, at, pieceEnd, access};
      } else {
        addSegment(snap, placed, at, pieceEnd);
      }
    }  // a page that cannot be written cannot change
    at = pieceEnd;
  }
  if (at < last) addSegment(snap, placed, at, last);
  addSegment(snap, placed, last, end);
}

// [start, end) less every array the routine writes.
void addUncovered(const Call& c, Snapshot& snap, const Mappings* maps, int placed,
                  std::uintptr_t start, std::uintptr_t end) {
  // The written arrays that meet [start, end), in address order (there are a dozen at most).
  const Placed* written[kMaxPlaced];
  int count = 0;
  for (int w = 0; w < c.count; ++w) {
    const Placed& x = c.placed[w];
    if ((x.access & kWrite) == 0 || x.bytes == 0) continue;
    if (x.start + x.bytes <= start || x.start >= end) continue;
    int at = count++;
    while (at > 0 && written[at - 1]->start > x.start) {
      written[at] = written[at - 1];
      --at;
    }
    written[at] = &x;
  }
  std::uintptr_t from = start;
  for (int w = 0; w < count; ++w) {
    if (written[w]->start > from) keepRange(snap, maps, placed, from, written[w]->start);
    const std::uintptr_t wEnd = written[w]->start + written[w]->bytes;
    if (wEnd > from) from = wEnd;
  }
  if (from < end) keepRange(snap, maps, placed, from, end);
}

void takeSnapshot(const Call& c, Snapshot& snap, const Mappings* maps) {
  snap.count = 0;
  snap.used = 0;
  snap.guardedCount = 0;
  snap.writtenCount.store(0);
  snap.writtenBeyond.store(0);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) snap.pageBytes = static_cast<std::uintptr_t>(page);
  if (!snap.pages.reserve(kKeptPages * snap.pageBytes)) maps = nullptr;  // copy everything
  for (int k = 0; k < c.count; ++k) {
    const Placed& p = c.placed[k];
    if ((p.access & kWrite) != 0 || !p.readable || p.bytes == 0) continue;
    addUncovered(c, snap, maps, k, p.start, p.start + p.bytes);
  }
  if (snap.guardedCount > 0) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onWrite;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    snap.handling = sigaction(SIGSEGV, &action, &snap.previous) == 0;
    if (!snap.handling) {  // no handler, no guard: copy instead
      for (int g = 0; g < snap.guardedCount; ++g) {
        const Guarded& guard = snap.guarded[g];
        mprotect(reinterpret_cast<void*>(guard.start), guard.end - guard.start, guard.access);
        addSegment(snap, guard.placed, guard.start, guard.end);
      }
      snap.guardedCount = 0;
    }
  }
}

// Gives the guarded pages their access back and the host its handler.
void releaseGuards(Snapshot& snap) {
  for (int g = 0; g < snap.guardedCount; ++g) {
    const Guarded& guard = snap.guarded[g];
    mprotect(reinterpret_cast<void*>(guard.start), guard.end - guard.start, guard.access);
  }
  if (snap.handling) sigaction(SIGSEGV, &snap.previous, nullptr);
  snap.handling = false;
}

void reportChange(const Call& c, const Placed& p, Index cell) {
  if (p.kind != Kind::Area) {
    finding(c.routine->name, Severity::Warning, kServices,
            "%s (%s) cell %lld changed during the call, though the routine only reads it: a host "
            "service (or another thread) wrote it",
            p.name, p.where, static_cast<long long>(cell));
  } else {
    finding(c.routine->name, Severity::Warning, kServices,
            "%s cell %lld changed during the call, though the library does not write it: a host "
            "service (or another thread) wrote it",
            p.name, static_cast<long long>(cell));
  }
}

// Every cell of [start, start + bytes) whose bytes differ from `before`, once per cell.
void compareRange(const Call& c, int placed, Tally* tallies, const unsigned char* before,
                  std::uintptr_t start, std::uintptr_t bytes) {
  const unsigned char* now = reinterpret_cast<const unsigned char*>(start);
  if (std::memcmp(before, now, bytes) == 0) return;
  const Placed& p = c.placed[placed];
  Index reported = 0;
  for (std::uintptr_t at = 0; at < bytes; ++at) {
    if (before[at] == now[at]) continue;
    const Index cell = cellOf(p, start + at);
    if (cell == reported) continue;
    reported = cell;
    if (tallies[placed].show()) reportChange(c, p, cell);
  }
}

void compareSnapshot(const Call& c, const Snapshot& snap) {
  Tally tallies[kMaxPlaced];
  for (int g = 0; g < snap.count; ++g) {
    const Segment& seg = snap.segments[g];
    compareRange(c, seg.placed, tallies, snap.kept.data + seg.keptAt, seg.start, seg.bytes);
  }
  const int written = snap.writtenCount.load();
  for (int k = 0; k < written && k < kKeptPages; ++k) {
    const Guarded& guard = snap.guarded[snap.writtenGuard[k]];
    const std::uintptr_t page = snap.written[k];
    const std::uintptr_t from = page > guard.start ? page : guard.start;
    const std::uintptr_t to = page + snap.pageBytes < guard.end ? page + snap.pageBytes : guard.end;
    compareRange(c, guard.placed, tallies,
                 snap.pages.data + static_cast<std::uintptr_t>(k) * snap.pageBytes + (from - page),
                 from, to - from);
  }
  for (int k = 0; k < c.count; ++k)
    tallies[k].close(c, Severity::Warning, kServices, c.placed[k].name);
  if (snap.writtenBeyond.load() > 0) {
    finding(c.routine->name, Severity::Warning, kServices,
            "%d more pages of arrays the routine only reads were written during the call",
            snap.writtenBeyond.load());
  }
}

// ---- The tables -------------------------------------------------------------------------------

constexpr unsigned kPairAreas = bit(kWork) | bit(kPloc) | bit(kNcomp) | bit(kIcon) | bit(kMsgbuf);
constexpr unsigned kNamingAreas = kPairAreas | bit(kCloc) | bit(kMsgctl);
constexpr unsigned kQuietAreas = bit(kWork) | bit(kPloc) | bit(kNcomp);

constexpr const char* kGroupOverlap =
    "VORAX_GM11PS and VORAX_GM11VT: group sizes with alkyl-chain correction";
constexpr const char* kExponentOverlap =
    "VORAX_GM13G and VORAX_GM13L: group sizes with volume exponent";

constexpr ArraySpec kGM02[] = {VX_PLOC(GM02_FIRST_FACTOR, kReadWrite),
                               VX_PLOC(GM02_SECOND_FACTOR, kRead),
                               VX_PLOC(GM02_ALTERNATIVE_FACTOR, kRead),
                               VX_PLOC(GM02_FILL_MULTIPLIER, kRead),
                               VX_PLOC(GM02_FILL_DIVISOR, kRead),
                               VX_PLOC(GM02_GMSHXL, kRead),
                               VX_PLOC(GM02_MATRIX, kWrite),
                               VX_PLOC(GM02_RECORD, kWrite),
                               VX_CLOC(CLOC_FORMULAS),
                               VX_CLOC(CLOC_IDENTIFIERS)};
constexpr ArraySpec kGM03I[] = {VX_PLOC(GM03I_PARAMETERS, kRead), VX_PLOC(GM03I_ORDERS, kWrite),
                                VX_PLOC(GM03I_FLAGS, kWrite), VX_CLOC(CLOC_IDENTIFIERS)};
constexpr ArraySpec kGM041[] = {VX_PLOC(GM041_PARAMETERS, kReadWrite), VX_CLOC(CLOC_IDENTIFIERS)};
constexpr ArraySpec kGM07[] = {VX_PLOC(GM07_VOLUME, kRead),
                               VX_PLOC(GM07_SURFACE, kRead),
                               VX_PLOC(GM07_INTERACTION_SURFACE, kReadWrite),
                               VX_PLOC(GM07_L, kWrite),
                               VX_PLOC(GM07_CONSTANT, kWrite),
                               VX_PLOC(GM07_PARAMETERS, kRead),
                               VX_PLOC(GM07_ORDERS, kWrite),
                               VX_PLOC(GM07_FLAGS, kWrite)};
constexpr ArraySpec kGM11PS[] = {VX_PLOC(GM11PS_GROUP_SURFACE, kRead),
                                 VX_PLOC(GM11PS_SURFACE, kWrite),
                                 VX_PLOC(GM11PS_GROUP_VOLUME, kRead),
                                 VX_PLOC(GM11PS_VOLUME, kWrite),
                                 VX_PLOC(GM11PS_TOTAL_COUNT, kWrite),
                                 VX_PLOC(GM11PS_FRACTIONS, kWrite),
                                 VX_PLOC(GM11PS_COUNTS, kReadWrite),
                                 VX_PLOC(GM11PS_CONSTANT, kWrite),
                                 VX_PLOC(GM11PS_L, kWrite),
                                 VX_PLOC(GM11PS_ATOMIC_NUMBERS, kRead),
                                 VX_PLOC(GM11PS_ATOM_COUNTS, kRead)};
constexpr ArraySpec kGM11VT[] = {VX_PLOC(GM11VT_GROUP_SURFACE, kRead),
                                 VX_PLOC(GM11VT_SURFACE, kWrite),
                                 VX_PLOC(GM11VT_GROUP_VOLUME, kRead),
                                 VX_PLOC(GM11VT_VOLUME, kWrite),
                                 VX_PLOC(GM11VT_TOTAL_COUNT, kWrite),
                                 VX_PLOC(GM11VT_FRACTIONS, kWrite),
                                 VX_PLOC(GM11VT_COUNTS, kReadWrite),
                                 VX_PLOC(GM11VT_CONSTANT, kWrite),
                                 VX_PLOC(GM11VT_L, kWrite),
                                 VX_PLOC(GM11VT_ATOMIC_NUMBERS, kRead),
                                 VX_PLOC(GM11VT_ATOM_COUNTS, kRead)};
constexpr ArraySpec kGM13G[] = {
    VX_PLOC(GM13G_GROUP_VOLUME, kRead), VX_PLOC(GM13G_GROUP_SURFACE, kRead),
    VX_PLOC(GM13G_VOLUME, kWrite),      VX_PLOC(GM13G_VOLUME_POWER, kWrite),
    VX_PLOC(GM13G_SURFACE, kWrite),     VX_PLOC(GM13G_FRACTIONS, kWrite),
    VX_PLOC(GM13G_TOTAL_COUNT, kWrite), VX_PLOC(GM13G_COUNTS, kReadWrite),
    VX_PLOC(GM13G_LN_VOLUME, kWrite),   VX_PLOC(GM13G_EXPONENT_LN_VOLUME, kWrite),
    VX_PLOC(GM13G_LN_SURFACE, kWrite)};
constexpr ArraySpec kGM13L[] = {
    VX_PLOC(GM13L_GROUP_VOLUME, kRead), VX_PLOC(GM13L_VOLUME_POWER, kWrite),
    VX_PLOC(GM13L_FRACTIONS, kWrite),   VX_PLOC(GM13L_TOTAL_COUNT, kWrite),
    VX_PLOC(GM13L_COUNTS, kReadWrite),  VX_PLOC(GM13L_LN_VOLUME_POWER, kWrite)};
constexpr ArraySpec kGM15[] = {VX_PLOC(GM15_PARAMETERS, kReadWrite), VX_CLOC(CLOC_IDENTIFIERS)};
constexpr ArraySpec kGM20I[] = {VX_PLOC(GM20I_PARAMETERS, kReadWrite)};
constexpr ArraySpec kGM23I[] = {VX_PLOC(GM23I_SOURCE, kRead), VX_PLOC(GM23I_FLAGS, kRead),
                                VX_PLOC(GM23I_WORKING, kWrite), VX_CLOC(CLOC_IDENTIFIERS)};
constexpr ArraySpec kCSMOSI[] = {VX_PLOC(CSMOSI_COMBINED, kWrite), VX_PLOC(CSMOSI_BLOCK1, kRead),
                                 VX_PLOC(CSMOSI_BLOCK2, kRead),    VX_PLOC(CSMOSI_BLOCK3, kRead),
                                 VX_PLOC(CSMOSI_BLOCK4, kRead),    VX_PLOC(CSMOSI_BLOCK5, kRead),
                                 VX_PLOC(CSMOSI_WORK_CELL, kWrite)};
constexpr ArraySpec kAGTAUIJ[] = {VX_PLOC(AGTAUIJ_SELECTOR, kRead), VX_CLOC(CLOC_FORMULAS)};

#define VX_ROUTINE(name, areas, reads, overlap, contents)                                        \
  RoutineSpec {                                                                                  \
    "VORAX_" #name, k##name, sizeof k##name / sizeof k##name[0], areas, reads, overlap, contents \
  }

constexpr RoutineSpec kRoutines[] = {
    VX_ROUTINE(GM02, kNamingAreas | bit(kRcon), kMarker | kNames | kFormulas, nullptr,
               pairProductContents),
    VX_ROUTINE(GM03I, kNamingAreas, kNames, "VORAX_GM03I: Wilson set-up", nullptr),
    VX_ROUTINE(GM041, kNamingAreas, kNames, nullptr, nullptr),
    VX_ROUTINE(GM07, kPairAreas | bit(kRcon), kMarker, "VORAX_GM07: UNIQUAC set-up",
               uniquacContents),
    VX_ROUTINE(GM11PS, kQuietAreas | bit(kRcon), kMarker | kGroups, kGroupOverlap, nullptr),
    VX_ROUTINE(GM11VT, kQuietAreas | bit(kRcon), kMarker | kGroups, kGroupOverlap, nullptr),
    VX_ROUTINE(GM13G, kQuietAreas | bit(kRcon), kMarker | kGroups, kExponentOverlap, nullptr),
    VX_ROUTINE(GM13L, kQuietAreas | bit(kRcon), kMarker | kGroups, kExponentOverlap, nullptr),
    VX_ROUTINE(GM15, kNamingAreas | bit(kRcon), kTolerance | kNames, nullptr, nrtlContents),
    VX_ROUTINE(GM20I, kQuietAreas, 0, nullptr, nullptr),
    VX_ROUTINE(GM23I, kNamingAreas, kNames, nullptr, nullptr),
    VX_ROUTINE(CSMOSI, kQuietAreas | bit(kRcon), kMarker, nullptr, nullptr),
    VX_ROUTINE(AGTAUIJ, bit(kWork) | bit(kPloc) | bit(kCloc) | bit(kIcon) | bit(kPriv), kFormulas,
               nullptr, waterPairContents),
};
constexpr int kRoutineCount = sizeof kRoutines / sizeof kRoutines[0];

// ---- The real routines ------------------------------------------------------------------------

using NsetRoutine = void (*)(const std::int64_t*);
using TauRoutine = void (*)(const std::int64_t*, double*);

void* gReal[kRoutineCount];
std::atomic<bool> gResolved{false};

bool inThisLayer(void* address) {
  Dl_info mine, theirs;
  if (dladdr(reinterpret_cast<void*>(&inThisLayer), &mine) == 0) return false;
  if (dladdr(address, &theirs) == 0) return false;
  return mine.dli_fbase == theirs.dli_fbase;
}

// The real routines, all thirteen at the first call: the library VORAX_CHECK_LIBRARY names, or
// the next definition after this layer in the loader's order (the layer preloaded into a host
// linked with libvorax.so), or libvorax.so.1 as the loader finds it.
void resolve(const char* routine) {
  if (gResolved.load(std::memory_order_acquire)) return;
  const char* library = std::getenv("VORAX_CHECK_LIBRARY");
  const bool named = library != nullptr && library[0] != '\0';
  void* handle = nullptr;
  const char* failure = nullptr;
  if (named) {
    handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) failure = dlerror();
  } else {
    void* next = dlsym(RTLD_NEXT, kRoutines[0].name);
    if (next == nullptr || inThisLayer(next)) {
      library = "libvorax.so.1";
      handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) failure = dlerror();
    }
  }
  for (int k = 0; k < kRoutineCount && failure == nullptr; ++k) {
    void* real =
        handle != nullptr ? dlsym(handle, kRoutines[k].name) : dlsym(RTLD_NEXT, kRoutines[k].name);
    if (real == nullptr || inThisLayer(real)) {
      failure = "it does not define the routines, or it is this layer itself";
    }
    gReal[k] = real;
  }
  if (failure != nullptr) {
    // Going on would report success for a call that never ran.
    finding(routine, Severity::Error, kChecking, "the library %s cannot be used: %s",
            library != nullptr ? library : "after this layer", failure);
    std::abort();
  }
  gResolved.store(true, std::memory_order_release);
}

// ---- One checked call -------------------------------------------------------------------------

std::atomic<int> gDepth{0};
std::atomic<const char*> gRunning{nullptr};
Mappings gMappings;
Call gCall;

// The calls before and after the real one. Everything here runs with the layer's own state
// (the call record, the mappings, the copy) held by this call alone: gDepth admits one call, and
// a call that arrives while another runs is reported and passed on unchecked.
void enter(int index, const std::int64_t* nset, const std::int64_t* n, double* tau) {
  const RoutineSpec& routine = kRoutines[index];
  Call& c = gCall;
  c = Call{};
  c.routine = &routine;
  // Nothing is kept until the arrays are known: a call that stops short is compared with nothing.
  gSnapshot.count = 0;
  gSnapshot.guardedCount = 0;
  gSnapshot.writtenCount.store(0);
  gSnapshot.writtenBeyond.store(0);
  const bool mapped = gMappings.load();
  // The count arguments themselves must be readable before the layer reads them.
  const std::int64_t* count = n != nullptr ? n : nset;
  bool unmapped = false;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(count);
  if (count == nullptr || (mapped && gMappings.firstFault(at, at + sizeof *count, false,
                                                          &unmapped) != at + sizeof *count)) {
    finding(routine.name, Severity::Error, kContract,
            "argument %s does not point at readable memory", n != nullptr ? "n" : "nset");
    return;
  }
  checkCounts(c, nset, n);
  checkAreas(c);
  // The areas come after the arrays in the record: move them behind the arrays' slots.
  Placed areas[kAreas];
  const int areaCount = c.count;
  for (int k = 0; k < areaCount; ++k) areas[k] = c.placed[k];
  c.count = 0;
  const bool touches = c.nset > 0 && c.n > 0 && ((routine.reads & kGroups) == 0 || c.groups != 0);
  for (int k = 0; k < routine.arrayCount; ++k) {
    Placed& p = c.placed[c.count++];
    p = Placed{};
    if (touches) placeArray(c, routine.arrays[k], p);
  }
  c.arrays = c.count;
  if (tau != nullptr || n != nullptr) {
    placeTau(c, tau);
    if (c.n <= 0) c.placed[c.count - 1].bytes = 0;
  }
  for (int k = 0; k < areaCount; ++k) c.placed[c.count++] = areas[k];
  if (!mapped) {
    finding(routine.name, Severity::Warning, kChecking,
            "cannot read /proc/self/maps: where the arrays lie is not checked");
  }
  checkPlacement(c, mapped ? &gMappings : nullptr);
  checkOverlaps(c);
  checkHostCells(c);
  if (routine.contents != nullptr && touches) routine.contents(c);
  takeSnapshot(c, gSnapshot, mapped ? &gMappings : nullptr);
}

void leave() {
  releaseGuards(gSnapshot);
  compareSnapshot(gCall, gSnapshot);
}

template <class Forward>
void checked(int index, const std::int64_t* nset, const std::int64_t* n, double* tau,
             Forward forward) {
  const char* name = kRoutines[index].name;
  if (gDepth.fetch_add(1, std::memory_order_acq_rel) != 0) {
    // Another call is in progress: from another thread, from a host service or from a signal
    // handler. Report it before the routine overwrites the running call's state, then make the
    // call the host asked for, as the library alone would.
    const char* running = gRunning.load(std::memory_order_acquire);
    finding(name, Severity::Error, kOneCall,
            "called while %s is running: from another thread, a host service or a signal handler; "
            "the library runs one routine at a time",
            running != nullptr ? running : "another routine");
    while (!gResolved.load(std::memory_order_acquire)) sched_yield();
    forward(gReal[index]);
    gDepth.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  gRunning.store(name, std::memory_order_release);
  loadSettings();
  resolve(name);
  enter(index, nset, n, tau);
  forward(gReal[index]);
  leave();
  gRunning.store(nullptr, std::memory_order_release);
  gDepth.fetch_sub(1, std::memory_order_acq_rel);
}

constexpr int indexOf(const char* name) {
  for (int k = 0; k < kRoutineCount; ++k) {
    const char* a = kRoutines[k].name;
    const char* b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return k;
  }
  return -1;
}

}  // namespace

// ---- The thirteen names -----------------------------------------------------------------------

#define VORAX_NSET_ROUTINE(symbol, procedure)                                          \
  extern "C" __attribute__((visibility("default"))) void symbol(const int64_t* nset) { \
    static constexpr int kIndex = indexOf(#symbol);                                    \
    checked(kIndex, nset, nullptr, nullptr,                                            \
            [nset](void* real) { reinterpret_cast<NsetRoutine>(real)(nset); });        \
  }
#define VORAX_TAU_ROUTINE(symbol, procedure)                                                     \
  extern "C" __attribute__((visibility("default"))) void symbol(const int64_t* n, double* tau) { \
    static constexpr int kIndex = indexOf(#symbol);                                              \
    checked(kIndex, nullptr, n, tau,                                                             \
            [n, tau](void* real) { reinterpret_cast<TauRoutine>(real)(n, tau); });               \
  }
#include "exports/routines.def"
